/*
 * Sets up a composite without a value and lists result leaves for its subclasses.
 */
#include "core/function.h"

#include "core/composite_term.h"
#include "core/mutable_data.h"

namespace Vekton_Impl {

Function::Function(Env* env, std::vector<Term*> in) : Composite(env, std::move(in), DataStructures::Value(), true) {
    // Reads the member inputs, as the parameter has been moved from.
    deterministic = allDeterministic(inputs);
}

void Function::appendLeaves(const std::vector<MutableData*>& leaves, std::vector<Term*>& out) {
    out.insert(out.end(), leaves.begin(), leaves.end());
}

}  // namespace Vekton_Impl
