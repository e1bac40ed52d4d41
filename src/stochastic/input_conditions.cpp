#include "stochastic/input_conditions.h"

#include <stdexcept>

namespace Vekton_Impl {

SwitchRows::SwitchRows(std::vector<SwitchConditional*> conditions, std::vector<int> cases)
    : RowsOf(std::move(conditions)), cases(std::move(cases)) {}

SwitchRows::SwitchRows(std::vector<SwitchConditional*> conditions, int caseIndex)
    : RowsOf(std::move(conditions)), cases(this->conditions.size(), caseIndex) {}

void SwitchRows::check() const {
    if (cases.size() != conditions.size()) {
        throw std::runtime_error("Conditional aggregator needs exactly one condition per term!\n");
    }
    for (int c : cases) {
        if (c < 0) {
            throw std::runtime_error(
                "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases "
                "for that condition!\n");
        }
    }
}

bool SwitchRows::tie(Collection* dependent, int i) const {
    return conditions[i]->addDependent(dependent, i, cases[i]);
}

}  // namespace Vekton_Impl
