#pragma once

#include "core/operator_term.h"
#include "core/value.h"

namespace Vekton_Impl {

// Number of unary opcodes: 0 negation, 1 abs, 2 log, 3 exp, 4 min_0, 5 max_0,
// 6 ceil, 7 floor, 8 round, 9 trunc, 10 sin, 11 cos, 12 sqr, 13 sqrt, 14 not,
// 15 truth value, 16 norm_cdf, 17 probit.
constexpr int unaryOpcodeCount = 18;

// True for the opcodes of the table above.
bool isUnaryOpcode(int opcode);

// The result of a listed opcode applied to x; never throws, numeric failure
// gives a value marked undefined.
DataStructures::Value unaryOperation(int opcode, const DataStructures::Value& x);

// A term with one input and an opcode of the table above.
class Unary : public OperatorTerm {
public:
    // Over [input], registered with it; computes its first value.
    Unary(Env* env, int opcode, Term* input);
    // The operation's result in each slot where an input changed, the operation inline.
    void evaluateSlots(const SlotPass& pass) override;

protected:
    DataStructures::Value result() const override;
    DataStructures::Value result(const ColumnInputs& in) const override;

private:
    // The operation on the inputs as `in` reads them (TermInputs, ColumnInputs or SlotInputs).
    template <class Inputs>
    DataStructures::Value resultFrom(const Inputs& in) const;
};

}  // namespace Vekton_Impl
