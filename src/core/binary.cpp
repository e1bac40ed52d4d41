#include "core/binary.h"

namespace Vekton_Impl {

Binary::Binary(Env* e, int op, Term* left, Term* right) : OperatorTerm(e, {left, right}, op) {
    evaluate(true);
    previous = current;
}

DataStructures::Value Binary::result() const {
    return isBinaryOpcode(opcode) ? binaryOperation(opcode, inputs[0]->current, inputs[1]->current) : current;
}

}  // namespace Vekton_Impl
