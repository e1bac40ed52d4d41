#include "core/binary.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/integer_conversion.h"
#include "core/violation.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

using BinaryFunction = Value (*)(const Value&, const Value&);

// The `long long` round(x), keeping x's flag (undefined when out of range).
Value rounded(const Value& x) { return integerValue(std::round(x.toDouble()), x.undefined); }

double gap(const Value& a, const Value& b) { return a.toDouble() - b.toDouble(); }

Value difference(const Value& a, const Value& b) { return a - b; }
Value quotient(const Value& a, const Value& b) { return a / b; }

Value integerQuotient(const Value& a, const Value& b) {
    const Value q = a / b;
    return integerValue(std::trunc(q.toDouble()), q.undefined);
}

Value modulo(const Value& a, const Value& b) {
    const int undefined = a.undefined | b.undefined;
    if (std::fabs(b.toDouble()) < 1e-7) return Value(0LL, 1);
    if (a.isDouble() || b.isDouble()) return Value(std::fmod(a.toDouble(), b.toDouble()), undefined);
    const long long m = b.toInteger();
    // x % -1 is 0 for every x; computing it would trap for the smallest x.
    return Value(m == -1 ? 0LL : a.toInteger() % m, undefined);
}

Value power(const Value& a, const Value& b) { return a.pow(b); }

// The operation F applied to the operands rounded to integers (the right one
// only when LeftToo is false).
template <BinaryFunction F, bool LeftToo>
Value onRounded(const Value& a, const Value& b) {
    return F(LeftToo ? rounded(a) : a, rounded(b));
}

Value absoluteDifference(const Value& a, const Value& b) { return DataStructures::abs(a - b); }
Value squaredDifference(const Value& a, const Value& b) { return DataStructures::square(a - b); }

Value less(const Value& a, const Value& b) { return Value(a < b); }
Value lessOrEqual(const Value& a, const Value& b) { return Value(!(a > b)); }
Value greater(const Value& a, const Value& b) { return Value(a > b); }
Value greaterOrEqual(const Value& a, const Value& b) { return Value(!(a < b)); }
Value equal(const Value& a, const Value& b) { return Value(std::fabs(gap(a, b)) < 1e-8); }
Value notEqual(const Value& a, const Value& b) { return Value(std::fabs(gap(a, b)) >= 1e-8); }

// The gap of a constraint or bound side; a side that is no number (a
// sub-solver without solution) cannot hold, so its gap is the largest.
double measuredGap(const Value& a, const Value& b) {
    const double t = gap(a, b);
    return std::isnan(t) ? std::numeric_limits<double>::max() : t;
}

// Violation of t <= 0 for a gap t: exactly 0 when satisfied, at least 3 when not.
Value violationOfGap(double t) {
    if (t < 1e-7) return Value(0LL, 0);
    return Value(violationScore(t) * 0.0005 + 3.0, 0);
}

Value violationLeq(const Value& a, const Value& b) { return violationOfGap(measuredGap(a, b)); }
Value violationEq(const Value& a, const Value& b) { return violationOfGap(std::fabs(measuredGap(a, b))); }

// A gap that is no number fails the test too, as its side cannot hold.
Value violationNeq(const Value& a, const Value& b) { return Value(!(std::fabs(gap(a, b)) >= 1e-8) ? 3LL : 0LL, 0); }

Value boundScore(const Value& a, const Value& b) {
    const double t = measuredGap(a, b);
    if (t >= 0) return Value(violationScore(t) * 0.0005 + 1.0, 0);
    return Value(-0.0005 * belowBoundScore(-t), 0);
}

// Indexed by opcode.
constexpr BinaryFunction binaryTable[binaryOpcodeCount] = {
    difference,                          // 0
    quotient,                            // 1
    integerQuotient,                     // 2
    onRounded<integerQuotient, true>,    // 3
    modulo,                              // 4
    onRounded<modulo, true>,             // 5
    power,                               // 6
    onRounded<power, false>,             // 7
    absoluteDifference,                  // 8
    squaredDifference,                   // 9
    less,                                // 10
    lessOrEqual,                         // 11
    greater,                             // 12
    greaterOrEqual,                      // 13
    equal,                               // 14
    notEqual,                            // 15
    violationLeq,                        // 16
    violationNeq,                        // 17
    violationEq,                         // 18
    boundScore,                          // 19
};

using ColumnFunction = void (*)(const ColumnSource*, const ColumnChanges*, Value*, long);

// The column loop of opcode Op, its operation called directly.
template <int Op>
void columnOf(const ColumnSource* sources, const ColumnChanges* changes, Value* out, long width) {
    evaluateWhereChanged<2>(sources, changes, out, width,
                            [](const ColumnInputs& in) { return binaryTable[Op](in.current(0), in.current(1)); });
}

// The column loops of the opcodes Ops, in their order.
template <int... Ops>
constexpr std::array<ColumnFunction, sizeof...(Ops)> columnTableOf(std::integer_sequence<int, Ops...>) {
    return {columnOf<Ops>...};
}

// The column loops, indexed by opcode.
constexpr std::array<ColumnFunction, binaryOpcodeCount> columnTable =
        columnTableOf(std::make_integer_sequence<int, binaryOpcodeCount>{});

}  // namespace

bool isBinaryOpcode(int opcode) { return opcode >= 0 && opcode < binaryOpcodeCount; }

Value binaryOperation(int opcode, const Value& a, const Value& b) { return binaryTable[opcode](a, b); }

void binaryColumnOperation(int opcode, const ColumnSource* sources, const ColumnChanges* changes, Value* out,
                           long width) {
    columnTable[static_cast<std::size_t>(opcode)](sources, changes, out, width);
}

}  // namespace Vekton_Impl
