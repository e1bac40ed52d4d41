/*
 * Computes a term's value by calling a user evaluator, either with the reported changes or with
 * every input, then clears the change list and notifies dependents.
 */
#include "structures/user_defined_term.h"

#include <utility>

// The evaluator's interface belongs to the public API, which user code implements.
#include "api/user_callbacks.h"
#include "core/user_inputs.h"

namespace Vekton_Impl {

using DataStructures::Value;

UserDefinedTerm::UserDefinedTerm(Env* e, std::vector<Term*> in, Vekton::UserEvalTerm* ev)
    : CompositeTerm(e, std::move(in), Value(0LL, 0), true), evaluator(ev) {
    // Makes the first evaluation full; copying current afterwards keeps the initial placeholder 0
    // from showing as the previous value.
    evaluate(true);
    previous = current;
}

Value UserDefinedTerm::evaluate(bool full) {
    const UserCall call(env);
    if (!answersIncrementally(*evaluator, *this, full)) return evaluateFull();
    previous = current;
    InputChanges changes = inputChanges(*this);
    current = userResult(evaluator->inc_evaluate(std::move(changes.positions), std::move(changes.previous),
                                                 std::move(changes.current)));
    // Cleared only once the evaluator has returned, so a throw keeps the reported changes for the
    // next evaluation.
    changedInputs.clear();
    notifyDependents();
    return current;
}

Value UserDefinedTerm::evaluateFull() {
    const UserCall call(env);
    previous = current;
    current = userResult(evaluator->evaluate(inputValues(*this)));
    changedInputs.clear();
    notifyDependents();
    return current;
}

}  // namespace Vekton_Impl
