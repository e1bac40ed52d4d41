/*
 * Evaluates a one-input operator term; terms, columns and slots are all read through resultFrom,
 * so they share one operation.
 */
#include "core/unary.h"

namespace Vekton_Impl {

Unary::Unary(Env* e, int op, Term* input) : OperatorTerm(e, {input}, op) {
    evaluate(true);
    // No move is pending after construction.
    previous = current;
}

template <class Inputs>
DataStructures::Value Unary::resultFrom(const Inputs& in) const {
    // An unlisted opcode keeps the current value and never indexes the table.
    return isUnaryOpcode(opcode) ? unaryOperation(opcode, in.current(0)) : current;
}

DataStructures::Value Unary::result() const { return resultFrom(TermInputs(inputs.data())); }

DataStructures::Value Unary::result(const ColumnInputs& in) const { return resultFrom(in); }

void Unary::evaluateSlots(const SlotPass& pass) {
    operateSlots(pass, [this](const SlotInputs& in) { return resultFrom(in); });
}

}  // namespace Vekton_Impl
