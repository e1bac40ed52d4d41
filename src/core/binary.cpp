/*
 * Computes a two-operand term through one template that reads terms, one future or one slot, while
 * blocks of futures with a listed opcode take a dedicated column loop.
 */
#include "core/binary.h"

namespace Vekton_Impl {

Binary::Binary(Env* e, int op, Term* left, Term* right) : OperatorTerm(e, {left, right}, op) {
    evaluate(true);
    previous = current;
}

template <class Inputs>
DataStructures::Value Binary::resultFrom(const Inputs& in) const {
    // An unlisted opcode, such as 20, keeps the current value; binaryOperation indexes its table
    // unchecked, so the test must come first.
    return isBinaryOpcode(opcode) ? binaryOperation(opcode, in.current(0), in.current(1)) : current;
}

void Binary::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                            long width) {
    if (isBinaryOpcode(opcode)) binaryColumnOperation(opcode, sources, changes, out, width);
    else OperatorTerm::evaluateColumn(sources, changes, out, width);
}

DataStructures::Value Binary::result() const { return resultFrom(TermInputs(inputs.data())); }

DataStructures::Value Binary::result(const ColumnInputs& in) const { return resultFrom(in); }

void Binary::evaluateSlots(const SlotPass& pass) {
    operateSlots(pass, [this](const SlotInputs& in) { return resultFrom(in); });
}

}  // namespace Vekton_Impl
