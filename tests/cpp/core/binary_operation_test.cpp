// The binary opcode table and the graded violation scores.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <cfloat>

#include "core/binary.h"
#include "core/violation.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;

// Stands for an operand that has no value to compare. It does not compare equal even to itself, so
// the table uses it only as input: NaN div 1 is expected to give the integer 0 with the undefined
// mark set.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One row of the tables below, shared by both fixtures. BinaryOperation hands the whole
// expectation to the matcher, while ViolationMeasure reads only its kind and number and demands an
// unmarked result whatever the operands carry.
struct BinaryCase {
    int opcode;
    Value a, b;
    ExpectedValue expected;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of BinaryCase; a failing row then shows its opcode and operands.
std::ostream& operator<<(std::ostream& os, const BinaryCase& c) {
    return os << "opcode " << c.opcode << " of " << c.a << ", " << c.b;
}

// Carries no state, so that the three tables instantiated on it can share the single test body and
// a new row needs no new code.
class BinaryOperation : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryOperation, GivesKindNumberAndFlag) {
    const BinaryCase& c = GetParam();
    EXPECT_TRUE(test_support::matches(Vekton_Impl::binaryOperation(c.opcode, c.a, c.b), c.expected));
}

// Lower case builds operands and upper case I, D and B build expectations. The second argument is
// the undefined mark, and the long long parameter lets rows reach LLONG_MIN.
Value i(long long x, int u = 0) { return Value(x, u); }
Value d(double x, int u = 0) { return Value(x, u); }

// Kinds matter as much as numbers here: 8 / 2 is the integer 4 but 7 / 2 is the double 3.5. A zero
// divisor acts like 1e-8, hence 1 / 0 gives 1e8 and 7 div 0 gives 700000000, both marked. Opcodes
// 3 and 5 round their operands first: 7.4 and 1.6 become 7 and 2, whose truncated quotient is 3.
// Opcode 8 is the absolute difference and opcode 9 the squared one, so 1 and 4 give 9.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, BinaryOperation,
    ::testing::Values(
        BinaryCase{0, i(1, 1), i(2), I(-1, 1)}, BinaryCase{0, d(1.5), i(2), D(-0.5)},
        BinaryCase{1, i(7), i(2), D(3.5)}, BinaryCase{1, i(8), i(2), I(4)},
        BinaryCase{1, i(1), i(0), D(1e8, 1)},
        // div truncates the quotient; a near-zero divisor stays undefined
        BinaryCase{2, i(7), i(2), I(3)}, BinaryCase{2, d(7.5), i(2), I(3)},
        BinaryCase{2, i(-7), i(2), I(-3)}, BinaryCase{2, i(7), i(0), I(700000000, 1)},
        BinaryCase{2, d(1e300), i(1), I(0, 1)}, BinaryCase{2, d(nan), i(1), I(0, 1)},
        BinaryCase{3, d(7.4), d(1.6), I(3)}, BinaryCase{3, d(7.4, 1), d(1.6), I(3, 1)},
        // modulo: truncating remainder for integers, fmod for doubles
        BinaryCase{4, i(-7), i(3), I(-1)}, BinaryCase{4, d(7.5), i(2), D(1.5)},
        BinaryCase{4, i(7), i(0), I(0, 1)}, BinaryCase{4, i(7), d(5e-8), I(0, 1)},
        BinaryCase{4, i(7, 1), i(3), I(1, 1)}, BinaryCase{4, i(LLONG_MIN), i(-1), I(0)},
        BinaryCase{5, d(7.4), d(2.6), I(1)}, BinaryCase{5, d(-9.6), d(3.2), I(-1)},
        BinaryCase{5, d(7.4), d(0.4), I(0, 1)},
        // power and power with the exponent rounded
        BinaryCase{6, i(2), i(-2), D(0.25)}, BinaryCase{6, i(-2), d(3.0), I(-8)},
        BinaryCase{6, i(-8), d(1.0 / 3), I(0, 1)}, BinaryCase{7, i(2), d(2.6), I(8)},
        BinaryCase{7, d(2.0), d(2.6), D(8.0)}, BinaryCase{7, i(-8), d(0.4), I(1)},
        BinaryCase{8, i(3), i(5), I(2)}, BinaryCase{8, d(3.0, 1), i(5), D(2.0, 1)},
        BinaryCase{9, d(1.5), i(3), D(2.25)}, BinaryCase{9, i(1), i(4), I(9)}));

// Integer results wrap in two's complement; none traps.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, BinaryOperation,
    ::testing::Values(BinaryCase{0, i(LLONG_MIN), i(1), I(LLONG_MAX)}, BinaryCase{2, i(LLONG_MIN), i(-1), I(LLONG_MIN)},
                      BinaryCase{3, d(-9223372036854775808.0), d(-1.2), I(LLONG_MIN)},
                      BinaryCase{5, i(LLONG_MIN), d(-1.2), I(0)}, BinaryCase{6, i(3), i(41), I(-420491770248316829LL)},
                      BinaryCase{8, i(LLONG_MIN), i(0), I(LLONG_MIN)},
                      BinaryCase{9, i(4294967296LL), i(0), I(0)}));

// The orderings 10 to 13 allow a margin of 1e-7, so 1.0 is not less than 1.00000005, yet
// 1.00000005 counts as at most 1.0. Equality, 14 and 15, is tighter at 1e-8: a gap of 5e-9 is
// equal, 2e-8 is not. An operand's mark does not reach the boolean result.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, BinaryOperation,
    ::testing::Values(
        BinaryCase{10, d(1.0), d(1.00000005), B(false)}, BinaryCase{10, i(1), i(2), B(true)},
        BinaryCase{10, d(1.0, 1), d(2.0), B(true)}, BinaryCase{11, i(2), i(2), B(true)},
        BinaryCase{11, d(1.00000005), d(1.0), B(true)}, BinaryCase{12, i(3), i(2), B(true)},
        BinaryCase{12, d(1.00000005), d(1.0), B(false)}, BinaryCase{13, d(1.0), d(1.00000005), B(true)},
        BinaryCase{13, i(1), i(2), B(false)}, BinaryCase{14, d(1.0), d(1.000000005), B(true)},
        BinaryCase{14, d(1.0), d(1.00000002), B(false)}, BinaryCase{15, d(1.0), d(1.000000005), B(false)},
        BinaryCase{15, Value(true), i(2, 1), B(true)}));

class ViolationMeasure : public ::testing::TestWithParam<BinaryCase> {};

// The scores are exact: f(t) times 0.0005, then 3 (or 1) added, as doubles;
// a satisfied relation scores the integer 0 and the inequality 3 or 0.
TEST_P(ViolationMeasure, ScoresExactly) {
    const BinaryCase& c = GetParam();
    const Value v = Vekton_Impl::binaryOperation(c.opcode, c.a, c.b);
    EXPECT_EQ(v.kind(), c.expected.kind);
    EXPECT_EQ(v.undefined, 0);
    EXPECT_EQ(v.toDouble(), c.expected.number);
}

INSTANTIATE_TEST_SUITE_P(
    ViolationMeasures, ViolationMeasure,
    ::testing::Values(
        // a <= b: exactly 0 within 1e-7, else 3 + 0.0005 f(t)
        BinaryCase{16, i(5), i(5), I(0)}, BinaryCase{16, d(5.00000005), i(5), I(0)},
        BinaryCase{16, i(4), i(5), I(0)}, BinaryCase{16, i(6), i(5), D(3.0505)},
        BinaryCase{16, d(7.25), i(5), D(3.0755)}, BinaryCase{16, i(6, 1), i(5), D(3.0505)},
        BinaryCase{16, i(5, 1), i(6, 1), I(0)},
        // a != b scores the integer 3 when equal within 1e-8
        BinaryCase{17, i(2), d(2.000000001), I(3)}, BinaryCase{17, i(2), i(3), I(0)},
        // a = b measures |a - b| from either side
        BinaryCase{18, i(5), i(6), D(3.0505)}, BinaryCase{18, i(6), i(5), D(3.0505)},
        BinaryCase{18, d(5.00000005), i(5), I(0)},
        // bound score: at least 1.0005 at or above, negative below
        BinaryCase{19, i(5), i(5), D(1.0005)}, BinaryCase{19, i(4), i(5), D(-0.05)},
        BinaryCase{19, d(5.0, 1), i(3), D(1.0 + 0.0005 * (100.0 * std::sqrt(2.0) + 1.0))},
        BinaryCase{19, d(-1e300), i(0), D(-0.9)},
        // one score from each piece of f and g
        BinaryCase{16, i(9), i(5), D(3.0 + 0.0005 * 152.75)}, BinaryCase{18, d(18.25), i(0), D(3.0 + 0.0005 * 185.0)},
        BinaryCase{16, d(110.25), i(0), D(3.0 + 0.0005 * (std::log(2.0) + 1158.0))},
        BinaryCase{19, i(0), i(4), D(-0.0005 * 151.75)}, BinaryCase{19, i(0), d(18.25), D(-0.0005 * 184.0)},
        BinaryCase{19, i(0), d(110.25), D(-0.0005 * (std::log(2.0) + 1157.0))},
        // a side that is no number (an LP without solution) holds no relation:
        // the largest violation, and the worst bound score
        BinaryCase{16, d(std::nan(""), 1), i(5), D(3.0 + 0.0005 * (std::log(DBL_MAX - 108.25) + 1158.0))},
        BinaryCase{16, i(5), d(std::nan(""), 1), D(3.0 + 0.0005 * (std::log(DBL_MAX - 108.25) + 1158.0))},
        BinaryCase{18, d(std::nan(""), 1), i(5), D(3.0 + 0.0005 * (std::log(DBL_MAX - 108.25) + 1158.0))},
        BinaryCase{17, d(std::nan(""), 1), i(5), I(3)},
        BinaryCase{19, d(std::nan(""), 1), i(5), D(1.0 + 0.0005 * (std::log(DBL_MAX - 108.25) + 1158.0))},
        BinaryCase{19, i(5), d(std::nan(""), 1), D(1.0 + 0.0005 * (std::log(DBL_MAX - 108.25) + 1158.0))}));

struct ScoreCase {
    double t;
    // Expected violationScore(t), which starts at 1 and not at 0 for a zero distance; that is why
    // meeting the bound exactly scores 1.0005.
    double f;
    // Expected belowBoundScore(t): f(t) - 1 in these rows until it is capped at 1800.
    double g;
};

class GradedScores : public ::testing::TestWithParam<ScoreCase> {};

// Each piece of f and g, and the continuity of f at its breakpoints.
TEST_P(GradedScores, FollowThePieces) {
    const ScoreCase& c = GetParam();
    // Unlike the exact comparison above, this one tolerates a few units in the last place.
    EXPECT_DOUBLE_EQ(Vekton_Impl::violationScore(c.t), c.f);
    EXPECT_DOUBLE_EQ(Vekton_Impl::belowBoundScore(c.t), c.g);
}

// Up to 2.25 the rows follow f = 100 * sqrt(t) + 1, and from there to 9.25 they rise by one per
// unit of t. From 109.25 on f is log(t - 108.25) + 1158, where the logarithm starts at 0. At 1e300
// f is about 1849, so f - 1 would pass 1800 and g shows its cap.
INSTANTIATE_TEST_SUITE_P(Pieces, GradedScores,
                         ::testing::Values(ScoreCase{0.0, 1.0, 0.0}, ScoreCase{1.0, 101.0, 100.0},
                                           ScoreCase{2.25, 151.0, 150.0}, ScoreCase{4.0, 152.75, 151.75},
                                           ScoreCase{9.25, 158.0, 157.0}, ScoreCase{18.25, 185.0, 184.0},
                                           ScoreCase{109.25, 1158.0, 1157.0},
                                           ScoreCase{110.25, std::log(2.0) + 1158.0, std::log(2.0) + 1157.0},
                                           ScoreCase{1e300, std::log(1e300) + 1158.0, 1800.0}));

// Probes the edges of the range, -1, 19 and 20; the tables above hold at least one row for each
// opcode from 0 to 19.
TEST(BinaryOpcodes, ExactlyTheTwentyAreListed) {
    EXPECT_FALSE(Vekton_Impl::isBinaryOpcode(-1));
    EXPECT_TRUE(Vekton_Impl::isBinaryOpcode(19));
    EXPECT_FALSE(Vekton_Impl::isBinaryOpcode(20));
}

}  // namespace
