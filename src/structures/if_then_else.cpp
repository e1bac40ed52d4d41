#include "structures/if_then_else.h"

#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

constexpr int conditionInput = 0;
constexpr int thenInput = 1;
constexpr int otherwiseInput = 2;

}  // namespace

IfTerm::IfTerm(Env* e, std::vector<Term*> in) : CompositeTerm(e, std::move(in), Value(0LL, 0), false) {
    evaluate(true);
    previous = current;
}

Value IfTerm::evaluate(bool full) {
    previous = current;
    const bool truth = inputs[conditionInput]->current.toBool();
    if (full) {
        joinInput(conditionInput);
        thenActive = truth;
        joinInput(truth ? thenInput : otherwiseInput);
    } else if (truth != thenActive) {
        leaveInput(thenActive ? thenInput : otherwiseInput);
        joinInput(truth ? thenInput : otherwiseInput);
        thenActive = truth;
    }
    current = inputs[truth ? thenInput : otherwiseInput]->current;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value IfTerm::evaluateFull() { return evaluate(false); }

void IfTerm::refresh() { evaluate(false); }

}  // namespace Vekton_Impl
