#include "core/unary.h"

namespace Vekton_Impl {

Unary::Unary(Env* e, int op, Term* input) : OperatorTerm(e, {input}, op) {
    evaluate(true);
    previous = current;
}

DataStructures::Value Unary::result() const {
    return isUnaryOpcode(opcode) ? unaryOperation(opcode, inputs[0]->current) : current;
}

}  // namespace Vekton_Impl
