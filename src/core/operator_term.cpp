#include "core/operator_term.h"

namespace Vekton_Impl {

using DataStructures::Value;

OperatorTerm::OperatorTerm(Env* e, std::vector<Term*> in, int op)
    : CompositeTerm(e, std::move(in), Value(0LL, 0), true), opcode(op) {}

Value OperatorTerm::evaluate(bool full) {
    previous = current;
    if (!full && changedInputs.empty()) return current;
    current = result();
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value OperatorTerm::evaluateFull() {
    evaluate(true);
    notifyDependents();
    return current;
}

}  // namespace Vekton_Impl
