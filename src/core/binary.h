#pragma once

#include "core/operator_term.h"
#include "core/value.h"

namespace Vekton_Impl {

// Number of binary opcodes: 0 difference, 1 quotient, 2 div, 3 round_div,
// 4 modulo, 5 round_mod, 6 power, 7 power_round_exp, 8 abs of the difference,
// 9 eucl, 10 less, 11 less or equal, 12 greater, 13 greater or equal,
// 14 equal, 15 not equal, 16 violation of a <= b, 17 violation of a != b,
// 18 violation of a = b, 19 bound score of a <= b.
constexpr int binaryOpcodeCount = 20;

// True for the opcodes of the table above.
bool isBinaryOpcode(int opcode);

// The result of a listed opcode on (left a, right b); never throws, numeric
// failure gives a value marked undefined. Comparisons and violation measures
// are always defined.
DataStructures::Value binaryOperation(int opcode, const DataStructures::Value& a, const DataStructures::Value& b);

// out[k] := binaryOperation(opcode, input 0, input 1) in each future k of a
// block whose changes[k] lists a change, else out[k - 1]; the operation of a
// listed opcode is made inline in the loop.
void binaryColumnOperation(int opcode, const ColumnSource* sources, const ColumnChanges* changes,
                           DataStructures::Value* out, long width);

// A term over [left, right] with an opcode of the table above.
class Binary : public OperatorTerm {
public:
    // Over [left, right], registered with both; computes its first value.
    Binary(Env* env, int opcode, Term* left, Term* right);
    // The operation's result in each future of the block, the operation inline.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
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
