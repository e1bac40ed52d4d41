/*
 * Snapshots the variables' values as doubles and tells whether an assignment still matches them.
 */
#include "engine/kept_evaluation.h"

#include "core/variable_term.h"

namespace Vekton_Impl {

void KeptEvaluation::keep(const std::vector<VariableTerm*>& assignment) {
    at.resize(assignment.size());
    for (std::size_t i = 0; i < assignment.size(); ++i) at[i] = assignment[i]->current.toDouble();
    kept = true;
}

bool KeptEvaluation::holds(const std::vector<VariableTerm*>& assignment) const {
    // The size check also keeps the loop's index within `at`.
    if (!kept || at.size() != assignment.size()) return false;
    // The comparison is exact, so a NaN never matches, even itself.
    for (std::size_t i = 0; i < assignment.size(); ++i)
        if (assignment[i]->current.toDouble() != at[i]) return false;
    return true;
}

}  // namespace Vekton_Impl
