/*
 * Recomputes one operation from its inputs whenever a change is listed, for a single value or
 * across a block of futures.
 */
#include "core/operator_term.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// op as stored: -1 (no operation) for a code that does not fit.
std::int8_t storedOpcode(int op) {
    // A plain cast could wrap 300 to 44 and select another operation.
    return op >= INT8_MIN && op <= INT8_MAX ? static_cast<std::int8_t>(op) : std::int8_t{-1};
}

}  // namespace

OperatorTerm::OperatorTerm(Env* e, std::vector<Term*> in, int op)
    : CompositeTerm(e, std::move(in), Value(0LL, 0), true), opcode(storedOpcode(op)) {}

Value OperatorTerm::evaluate(bool full) {
    previous = current;
    // previous already equals current here, so dependents see no move and are not told.
    if (!full && changedInputs.empty()) return current;
    current = result();
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

void OperatorTerm::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out,
                                  long width) {
    const auto compute = [this](const ColumnInputs& in) { return result(in); };
    if (inputs.size() == 1) evaluateWhereChanged<1>(sources, changes, out, width, compute);
    else evaluateWhereChanged<2>(sources, changes, out, width, compute);
}

Value OperatorTerm::evaluateFull() {
    // A full evaluate stays silent, so the dependents are told once, below.
    evaluate(true);
    notifyDependents();
    return current;
}

}  // namespace Vekton_Impl
