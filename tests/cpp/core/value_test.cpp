/*
 * Pins down the arithmetic, comparisons, conversions, packing and printing of a value that is a
 * bool, a 64-bit integer or a double and carries an undefined mark. Most checks are tables: a
 * parameterized test runs each row's operation and compares the result with the row's expectation,
 * for arithmetic through expectValue, which looks at kind, mark and number. Many rows sit just
 * inside or outside a tolerance around zero or one, and the width of that band differs between
 * operations, so a row's exact operand matters.
 */
#include "core/value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using DataStructures::Value;

namespace {

constexpr long long kMin = LLONG_MIN;
constexpr long long kMax = LLONG_MAX;

// The parameter type fixes the kind, so I(2) is an integer and D(3) a double however the literal
// is written. B takes no mark; undefinedTrue below sets it by hand.
Value I(long long x, int undefined = 0) { return Value(x, undefined); }
Value D(double x, int undefined = 0) { return Value(x, undefined); }
Value B(bool b) { return Value(b); }

// Expected kind, number and flag of a result.
struct Expect {
    Value::Kind kind;
    // Integers are held here as doubles too, exact up to 2^53. Larger ones compare after rounding:
    // kMax becomes 2^63, while kMin is a power of two and stays exact.
    double number;
    int undefined;
};

Expect Int(long long x, int undefined = 0) { return {Value::integerKind, static_cast<double>(x), undefined}; }
Expect Dbl(double x, int undefined = 0) { return {Value::doubleKind, x, undefined}; }

// A wrong kind ends only this helper, not the calling test, and skips the mark and number, which
// would mean little for another kind. The fatal assertion requires the void return type.
void expectValue(const Value& v, const Expect& e) {
    ASSERT_EQ(v.kind(), e.kind);
    EXPECT_EQ(v.undefined, e.undefined);
    // The allowance is relative: 2.5e-13 for an expected 0.25, 1e-4 for 1e8. For an expected 0.0
    // it is zero, so the result must be exactly zero.
    if (e.kind == Value::doubleKind) EXPECT_NEAR(v.toDouble(), e.number, 1e-12 * std::fabs(e.number));
    else EXPECT_EQ(v.toDouble(), e.number);
}

// div and divAssign are separate because they treat a divisor near zero differently; see the
// Division rows.
enum class Op { add, sub, mul, div, divAssign, pow };

Value apply(Op op, const Value& a, const Value& b) {
    // Compound division changes its left side, so it works on this copy of the const operand. The
    // return after the switch serves only a value outside the enumeration.
    Value r = a;
    switch (op) {
    case Op::add: return a + b;
    case Op::sub: return a - b;
    case Op::mul: return a * b;
    case Op::div: return a / b;
    case Op::divAssign: return r /= b;
    case Op::pow: return a.pow(b);
    }
    return r;
}

struct BinaryCase {
    const char* name;
    Op op;
    Value a;
    Value b;
    Expect expect;
};

class BinaryTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryTest, KindNumberAndFlag) {
    const BinaryCase& c = GetParam();
    expectValue(apply(c.op, c.a, c.b), c.expect);
}

// gtest builds the test's name from this, so each row's name must be unique within its table and
// hold only letters, digits or underscores.
std::string caseName(const ::testing::TestParamInfo<BinaryCase>& info) { return info.param.name; }

// One double operand makes the result a double; otherwise bools count as 0 or 1 and the result is
// an integer. A mark on either side carries over: 2 + 3 with the right side undefined gives 5,
// undefined.
INSTANTIATE_TEST_SUITE_P(Arithmetic, BinaryTest, ::testing::Values(
    BinaryCase{"IntPlusInt", Op::add, I(2), I(3), Int(5)},
    BinaryCase{"TruePlusTrue", Op::add, B(true), B(true), Int(2)},
    BinaryCase{"IntPlusDouble", Op::add, I(2), D(0.5), Dbl(2.5)},
    BinaryCase{"UndefinedRightPlus", Op::add, I(2), I(3, 1), Int(5, 1)},
    BinaryCase{"UndefinedLeftPlus", Op::add, D(2, 1), I(3), Dbl(5, 1)},
    BinaryCase{"IntMinusBool", Op::sub, I(3), B(true), Int(2)},
    BinaryCase{"IntMinusDouble", Op::sub, I(5), D(7.5), Dbl(-2.5)},
    BinaryCase{"UndefinedMinus", Op::sub, I(5, 1), I(1), Int(4, 1)},
    BinaryCase{"IntTimesInt", Op::mul, I(3), I(-4), Int(-12)},
    BinaryCase{"DoubleTimesBool", Op::mul, D(1.5), B(true), Dbl(1.5)},
    BinaryCase{"UndefinedTimes", Op::mul, I(3), D(2, 1), Dbl(6, 1)}), caseName);

// Integers divide to an integer only when nothing remains: 8 / 2 is the integer 4, 7 / 2 the
// double 3.5. Plain division by a divisor near zero multiplies the dividend by 1e8 and marks it,
// so 3 / false is 3e8; 5e-8 is still guarded, 2e-7 is not. Compound division instead keeps its
// left side and marks it, within a narrower band: 6 /= 5e-9 stays 6, but 1 /= 5e-8 gives 2e7. kMin
// /= kMax leaves a remainder, so it becomes a double, which rounds to -1.0.
INSTANTIATE_TEST_SUITE_P(Division, BinaryTest, ::testing::Values(
    BinaryCase{"InexactIntegers", Op::div, I(7), I(2), Dbl(3.5)},
    BinaryCase{"ExactIntegers", Op::div, I(8), I(2), Int(4)},
    BinaryCase{"ExactNegative", Op::div, I(-9), I(3), Int(-3)},
    BinaryCase{"BoolByInt", Op::div, B(true), I(2), Dbl(0.5)},
    BinaryCase{"IntByDouble", Op::div, I(8), D(2.0), Dbl(4.0)},
    BinaryCase{"ByZero", Op::div, I(1), I(0), Dbl(1e8, 1)},
    BinaryCase{"ByFalse", Op::div, D(3), B(false), Dbl(3e8, 1)},
    BinaryCase{"ByDoubleWithinMargin", Op::div, I(1), D(5e-8), Dbl(1e8, 1)},
    BinaryCase{"ByDoubleOutsideMargin", Op::div, I(1), D(2e-7), Dbl(5e6)},
    BinaryCase{"UndefinedDividend", Op::div, I(8, 1), I(2), Int(4, 1)},
    BinaryCase{"UndefinedDivisor", Op::div, D(8), D(2, 1), Dbl(4, 1)},
    BinaryCase{"LargeIntegerDivisor", Op::div, I(kMax), I(kMax), Int(1)},
    BinaryCase{"CompoundInexact", Op::divAssign, I(7), I(2), Dbl(3.5)},
    BinaryCase{"CompoundExact", Op::divAssign, I(8), I(2), Int(4)},
    BinaryCase{"CompoundIntByDouble", Op::divAssign, I(8), D(2.0), Dbl(4.0)},
    BinaryCase{"CompoundKeepsContentNearZero", Op::divAssign, I(6), D(5e-9), Int(6, 1)},
    BinaryCase{"CompoundDividesOutsideTolerance", Op::divAssign, D(1), D(5e-8), Dbl(2e7)},
    BinaryCase{"CompoundUndefinedDivisor", Op::divAssign, I(6), I(3, 1), Int(2, 1)},
    BinaryCase{"CompoundUndefinedLeftStays", Op::divAssign, I(6, 1), I(3), Int(2, 1)},
    BinaryCase{"CompoundLargeIntegerDivisor", Op::divAssign, I(kMin), I(kMax), Dbl(-1.0)}), caseName);

INSTANTIATE_TEST_SUITE_P(Power, BinaryTest, ::testing::Values(
    BinaryCase{"IntegerBase", Op::pow, I(3), I(5), Int(243)},
    BinaryCase{"IntegerBaseNegativeExponent", Op::pow, I(2), I(-2), Dbl(0.25)},
    BinaryCase{"BoolBase", Op::pow, B(true), I(7), Int(1)},
    BinaryCase{"MinusOneEven", Op::pow, I(-1), I(-4), Int(1)},
    BinaryCase{"MinusOneOdd", Op::pow, I(-1), I(5), Int(-1)},
    BinaryCase{"MinusOneSmallestExponent", Op::pow, I(-1), I(kMin), Int(1)},
    BinaryCase{"ZeroToZero", Op::pow, I(0), I(0), Int(1)},
    BinaryCase{"ZeroToPositive", Op::pow, I(0), I(3), Int(0)},
    BinaryCase{"ZeroToNegativeInteger", Op::pow, I(0), I(-1), Int(0, 1)},
    BinaryCase{"DoubleZeroToNegativeInteger", Op::pow, D(0.0), I(-1), Int(0, 1)},
    BinaryCase{"NearZeroDoubleToNegativeInteger", Op::pow, D(5e-8), I(-1), Int(0, 1)},
    BinaryCase{"NearZeroDoubleToZero", Op::pow, D(5e-8), I(0), Int(1)},
    BinaryCase{"NearZeroDoubleToPositive", Op::pow, D(5e-8), I(2), Dbl(0.0)},
    BinaryCase{"DoubleBaseIntegerExponent", Op::pow, D(2.0), I(3), Dbl(8.0)},
    BinaryCase{"DoubleBaseNegativeInteger", Op::pow, D(-2.0), I(-1), Dbl(-0.5)},
    BinaryCase{"ZeroToNegativeDouble", Op::pow, D(0.0), D(-1.5), Dbl(0.0)},
    BinaryCase{"NearZeroToNegativeDouble", Op::pow, D(5e-9), D(-1.0), Dbl(0.0)},
    BinaryCase{"ZeroToZeroDouble", Op::pow, D(0.0), D(0.0), Dbl(1.0)},
    BinaryCase{"SmallBaseToNegativeDouble", Op::pow, D(5e-8), D(-1.0), Dbl(2e7)},
    BinaryCase{"PositiveBaseDoubleExponent", Op::pow, I(4), D(0.5), Dbl(2.0)},
    BinaryCase{"NegativeBaseFractional", Op::pow, I(-8), D(1.0 / 3), Int(0, 1)},
    BinaryCase{"NegativeBaseIntegralDouble", Op::pow, I(-2), D(3.0), Int(-8)},
    BinaryCase{"NegativeBaseNearlyIntegral", Op::pow, I(-2), D(3.0 + 5e-9), Int(-8)},
    BinaryCase{"NegativeDoubleBaseIntegralDouble", Op::pow, D(-2.0), D(2.0), Dbl(4.0)},
    BinaryCase{"NegativeBaseHugeEvenExponent", Op::pow, I(-1), D(1e20), Int(1)},
    BinaryCase{"NegativeDoubleBaseHugeExponent", Op::pow, D(-0.5), D(1e300), Dbl(0.0)},
    BinaryCase{"UndefinedExponent", Op::pow, I(2), I(3, 1), Int(8, 1)},
    BinaryCase{"UndefinedBase", Op::pow, D(4, 1), D(0.5), Dbl(2.0, 1)}), caseName);

// Integer arithmetic wraps in two's complement and never traps.
INSTANTIATE_TEST_SUITE_P(Wrapping, BinaryTest, ::testing::Values(
    BinaryCase{"SmallestByMinusOne", Op::div, I(kMin), I(-1), Int(kMin)},
    BinaryCase{"CompoundSmallestByMinusOne", Op::divAssign, I(kMin), I(-1), Int(kMin)},
    BinaryCase{"PlusOverflow", Op::add, I(kMax), I(1), Int(kMin)},
    BinaryCase{"MinusOverflow", Op::sub, I(kMin), I(1), Int(kMax)},
    BinaryCase{"TimesOverflow", Op::mul, I(kMax), I(2), Int(-2)},
    BinaryCase{"PowerToSign", Op::pow, I(2), I(63), Int(kMin)},
    BinaryCase{"PowerBeyond", Op::pow, I(2), I(64), Int(0)},
    BinaryCase{"NegativeBaseHugeExponent", Op::pow, I(-2), D(1e20), Int(0)}), caseName);

TEST(PowHelpers, RepeatedSquaring) {
    EXPECT_EQ(DataStructures::powInt(3, 5), 243);
    EXPECT_EQ(DataStructures::powInt(0, 0), 1);
    // 3^40 lies between 2^63 and 2^64, so the signed result wraps to 3^40 - 2^64, a negative
    // number. The cast from the unsigned literal gives the same bits.
    EXPECT_EQ(DataStructures::powInt(3, 40), static_cast<long long>(12157665459056928801ULL));
    EXPECT_EQ(DataStructures::powDouble(2, 10), 1024.0);
    EXPECT_EQ(DataStructures::powDouble(0, 0), 1.0);
}

struct UnaryCase {
    const char* name;
    // A plain function pointer, so the library's functions and the small wrappers below share one
    // table.
    Value (*op)(const Value&);
    Value a;
    Expect expect;
};

class UnaryTest : public ::testing::TestWithParam<UnaryCase> {};

TEST_P(UnaryTest, KindNumberAndFlag) {
    const UnaryCase& c = GetParam();
    expectValue(c.op(c.a), c.expect);
}

std::string unaryName(const ::testing::TestParamInfo<UnaryCase>& info) { return info.param.name; }

// These four wrappers adapt operations that change their object to the table's signature, working
// on a copy because the row's operand is const.
Value preIncrement(const Value& a) { Value r = a; return ++r; }
Value preDecrement(const Value& a) { Value r = a; return --r; }
Value addThree(const Value& a) { Value r = a; r.addInt(3); return r; }
Value scaleHalf(const Value& a) { Value r = a; r.scale(0.5); return r; }

INSTANTIATE_TEST_SUITE_P(Unary, UnaryTest, ::testing::Values(
    UnaryCase{"AbsInt", DataStructures::abs, I(-3, 1), Int(3, 1)},
    UnaryCase{"AbsDouble", DataStructures::abs, D(-2.5), Dbl(2.5)},
    UnaryCase{"AbsBool", DataStructures::abs, B(true), Int(1)},
    UnaryCase{"AbsSmallest", DataStructures::abs, I(kMin), Int(kMin)},
    UnaryCase{"SquareInt", DataStructures::square, I(-3), Int(9)},
    UnaryCase{"SquareDouble", DataStructures::square, D(1.5, 1), Dbl(2.25, 1)},
    UnaryCase{"SquareOverflow", DataStructures::square, I(1LL << 32), Int(0)},
    UnaryCase{"NegateTrue", DataStructures::negate, B(true), Int(-1)},
    UnaryCase{"NegateFalse", DataStructures::negate, B(false), Int(0)},
    UnaryCase{"NegateDouble", DataStructures::negate, D(2.5, 1), Dbl(-2.5, 1)},
    UnaryCase{"NegateSmallest", DataStructures::negate, I(kMin), Int(kMin)},
    UnaryCase{"IncrementBool", DataStructures::increment, B(true), Int(2)},
    UnaryCase{"IncrementDouble", DataStructures::increment, D(0.5, 1), Dbl(1.5, 1)},
    UnaryCase{"IncrementLargest", DataStructures::increment, I(kMax), Int(kMin)},
    UnaryCase{"ReciprocalTwo", DataStructures::reciprocal, I(2), Dbl(0.5)},
    UnaryCase{"ReciprocalMinusOne", DataStructures::reciprocal, I(-1), Int(-1)},
    UnaryCase{"ReciprocalTrue", DataStructures::reciprocal, B(true), Int(1)},
    UnaryCase{"ReciprocalDoubleOne", DataStructures::reciprocal, D(1.0), Dbl(1.0)},
    UnaryCase{"ReciprocalZero", DataStructures::reciprocal, I(0), Dbl(1e8, 1)},
    UnaryCase{"ReciprocalNearZero", DataStructures::reciprocal, D(-5e-8), Dbl(1e8, 1)},
    UnaryCase{"ReciprocalKeepsFlag", DataStructures::reciprocal, D(4, 1), Dbl(0.25, 1)},
    UnaryCase{"PreIncrementTrue", preIncrement, B(true), Int(2)},
    UnaryCase{"PreIncrementFalse", preIncrement, B(false), Int(1)},
    UnaryCase{"PreDecrementTrue", preDecrement, B(true), Int(0)},
    UnaryCase{"PreDecrementFalse", preDecrement, B(false), Int(-1)},
    UnaryCase{"PreDecrementDouble", preDecrement, D(0.5, 1), Dbl(-0.5, 1)},
    UnaryCase{"PreDecrementSmallest", preDecrement, I(kMin), Int(kMax)},
    UnaryCase{"AddIntBool", addThree, B(true), Int(4)},
    UnaryCase{"AddIntDouble", addThree, D(0.5, 1), Dbl(3.5, 1)},
    UnaryCase{"ScaleInt", scaleHalf, I(3, 1), Dbl(1.5, 1)},
    UnaryCase{"ScaleBool", scaleHalf, B(true), Dbl(0.5)}), unaryName);

// The mark given at construction must survive all three assign calls, then vanish at the first set
// call.
TEST(ValueSetters, SetClearsFlagAssignKeepsIt) {
    Value v(1LL, 1);
    v.assignDouble(2.5);
    expectValue(v, Dbl(2.5, 1));
    v.assignInteger(4);
    expectValue(v, Int(4, 1));
    v.assignBool(true);
    EXPECT_EQ(v.kind(), Value::boolKind);
    EXPECT_EQ(v.undefined, 1);
    v.setDouble(2.5);
    expectValue(v, Dbl(2.5));
    // Raised again before each remaining setter; otherwise the mark cleared by the previous one
    // would hide a setter that leaves it alone.
    v.undefined = 1;
    v.setInteger(7);
    expectValue(v, Int(7));
    v.undefined = 1;
    v.setBool(false);
    EXPECT_EQ(v.kind(), Value::boolKind);
    EXPECT_EQ(v.undefined, 0);
}

TEST(ValueConstruction, KindsAndFlags) {
    expectValue(Value(), Int(0));
    expectValue(Value(7, 1), Int(7, 1));
    expectValue(Value(0.25f), Dbl(0.25));
    EXPECT_EQ(Value(true).kind(), Value::boolKind);
}

// Only the first addend is undefined, and the later defined operands must not clear the mark. The
// number runs 0, 2, 5, 4.0, 8.0 and turns double at the subtraction.
TEST(ValueCompound, AccumulatorStaysUndefined) {
    Value sum(0LL, 0);
    sum += I(2, 1);
    sum += I(3);
    sum -= D(1.0);
    sum *= I(2);
    expectValue(sum, Dbl(8.0, 1));
}

TEST(ValueConversion, ToIntegerOfDoubleThrows) {
    EXPECT_EQ(B(true).toInteger(), 1);
    EXPECT_EQ(I(-5).toInteger(), -5);
    // Even a whole double is refused rather than converted, so callers must check the kind first.
    EXPECT_THROW(D(1.0).toInteger(), boost::bad_get);
}

// The content is compared as bytes because == cannot do it: -0.0 equals 0.0, and NaN does not
// equal itself. The case marked 7 shows that the mark comes back as its own number, not reduced to
// 1.
TEST(PackedValue, ReadsBackKindBitsAndFlag) {
    const std::vector<Value> cases = {
        B(true), B(false), I(kMin, 1), I(kMax), D(-0.0), D(std::nan(""), 1), D(DBL_MAX), I(3, 7),
    };
    for (const Value& v : cases) {
        DataStructures::PackedValue p;
        p = v;
        const Value back = p;
        EXPECT_EQ(back.kind(), v.kind());
        EXPECT_EQ(back.undefined, v.undefined);
        EXPECT_EQ(std::memcmp(back.content.bytes, v.content.bytes, sizeof v.content.bytes), 0);
    }
}

TEST(ValueTolerance, IsExactlyOneHundredMillionth) { EXPECT_EQ(DataStructures::valueTolerance, 1e-8); }

struct TruthCase {
    const char* name;
    Value v;
    bool toBool;
    bool isPositive;
    bool lessThanOne;
};

class TruthTest : public ::testing::TestWithParam<TruthCase> {};

TEST_P(TruthTest, Predicates) {
    const TruthCase& c = GetParam();
    EXPECT_EQ(c.v.toBool(), c.toBool);
    EXPECT_EQ(c.v.isPositive(), c.isPositive);
    EXPECT_EQ(c.v.lessThanOne(), c.lessThanOne);
}

std::string truthName(const ::testing::TestParamInfo<TruthCase>& info) { return info.param.name; }

// Each predicate has its own threshold. toBool looks at the magnitude and turns true at 1e-8
// exactly, for either sign. isPositive wants a clearer distance from zero: 5e-8 fails, 2e-7
// passes. lessThanOne keeps a similar distance from one, so 1 - 5e-8 does not count as less. The
// bool true is not positive, although the integer 1 is.
INSTANTIATE_TEST_SUITE_P(Truth, TruthTest, ::testing::Values(
    TruthCase{"DoubleBelowTolerance", D(5e-9), false, false, true},
    TruthCase{"DoubleAtTolerance", D(1e-8), true, false, true},
    TruthCase{"NegativeDoubleAtTolerance", D(-1e-8), true, false, true},
    TruthCase{"DoubleBelowMargin", D(5e-8), true, false, true},
    TruthCase{"DoubleAboveMargin", D(2e-7), true, true, true},
    TruthCase{"DoubleJustBelowOne", D(1 - 5e-8), true, true, false},
    TruthCase{"DoubleOne", D(1.0), true, true, false},
    TruthCase{"IntZero", I(0), false, false, true},
    TruthCase{"IntOne", I(1), true, true, false},
    TruthCase{"IntNegative", I(-2), true, false, true},
    TruthCase{"True", B(true), true, false, false},
    TruthCase{"False", B(false), false, false, true}), truthName);

// A row with both answers false states that the two values tie.
struct OrderCase {
    const char* name;
    Value a;
    Value b;
    bool less;
    bool greater;
};

class OrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, ComparisonsWithMargin) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a > c.b, c.greater);
}

std::string orderName(const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; }

// A double on either side brings in the margin: a difference of 5e-8 ties, 2e-7 orders. Two
// integers compare exactly, and kMax - 1 against kMax shows they cannot go through double, where
// both round to 2^63.
INSTANTIATE_TEST_SUITE_P(Order, OrderTest, ::testing::Values(
    OrderCase{"WithinMargin", D(1.0), D(1.00000005), false, false},
    OrderCase{"BeyondMargin", D(1.0), D(1.0000002), true, false},
    OrderCase{"DoubleAndInt", I(2), D(2.00000005), false, false},
    OrderCase{"IntegersExact", I(1), I(2), true, false},
    OrderCase{"LargeIntegersExact", I(kMax - 1), I(kMax), true, false},
    OrderCase{"BoolAndInt", B(true), I(0), false, true},
    OrderCase{"Equal", I(3), I(3), false, false}), orderName);

// The margin applies to these too, also when the value is an integer and only the argument is a
// double.
TEST(ValueOrder, GreaterThanLessThanUseMargin) {
    EXPECT_FALSE(D(1.00000005).greaterThan(1.0));
    EXPECT_TRUE(D(1.0000002).greaterThan(1.0));
    EXPECT_FALSE(I(1).lessThan(1.00000005));
    EXPECT_TRUE(I(1).lessThan(1.0000002));
}

struct PrintCase {
    const char* name;
    Value v;
    const char* text;
    // Printing leaves the stream's precision changed. A fresh stream starts at 6, so both 9 and 30
    // come from the printing itself.
    std::streamsize precisionAfter;
};

Value undefinedTrue() {
    Value v(true);
    v.undefined = 1;
    return v;
}

class PrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintTest, TextAndPrecision) {
    const PrintCase& c = GetParam();
    // A new stream for each row, since the precision left by one print would carry over to the
    // next check.
    std::ostringstream os;
    os << c.v;
    EXPECT_EQ(os.str(), c.text);
    EXPECT_EQ(os.precision(), c.precisionAfter);
}

std::string printName(const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; }

// Doubles show six decimals, rounded, so -0.1234567 prints as -0.123457. The undefined mark
// follows the kind with no space between, and a defined false ends in two spaces, which the
// comparison includes.
INSTANTIATE_TEST_SUITE_P(Printing, PrintTest, ::testing::Values(
    PrintCase{"Double", D(3), "3.000000 (double)", 9},
    PrintCase{"UndefinedDouble", D(2.5, 1), "2.500000 (double)undefined", 9},
    PrintCase{"NegativeDouble", D(-0.1234567), "-0.123457 (double)", 9},
    PrintCase{"Integer", I(-42), "-42 (long_64)", 9},
    PrintCase{"UndefinedInteger", I(4, 1), "4 (long_64)undefined", 9},
    PrintCase{"True", B(true), "true (bool)", 30},
    PrintCase{"False", B(false), "false (bool)  ", 30},
    PrintCase{"UndefinedTrue", undefinedTrue(), "true (bool)undefined", 30}), printName);

// DBL_MAX has 309 digits before the point. With the sign, the point, six decimals and the kind (17
// characters), the text must be 326 long, so output cut to a shorter buffer would fail.
TEST(ValuePrinting, LargestDoubleIsWrittenWhole) {
    std::ostringstream os;
    os << D(-DBL_MAX);
    EXPECT_EQ(os.str().size(), std::string("-.000000 (double)").size() + 309);
}

}  // namespace
