// The unary opcode table: kinds of results, guarded cases, flags.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/unary.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct UnaryCase {
    int opcode;
    Value x;
    ExpectedValue expected;
};

std::ostream& operator<<(std::ostream& os, const UnaryCase& c) { return os << "opcode " << c.opcode << " of " << c.x; }

class UnaryOperation : public ::testing::TestWithParam<UnaryCase> {};

TEST_P(UnaryOperation, GivesKindNumberAndFlag) {
    const UnaryCase& c = GetParam();
    EXPECT_TRUE(test_support::matches(Vekton_Impl::unaryOperation(c.opcode, c.x), c.expected));
}

const double quantileAt1em6 = -4.753424308822899;

INSTANTIATE_TEST_SUITE_P(
    Table, UnaryOperation,
    ::testing::Values(
        // negation, abs, sqr keep the kind; a bool reads as an integer
        UnaryCase{0, Value(true), I(-1)}, UnaryCase{0, Value(2.5, 0), D(-2.5)},
        UnaryCase{0, Value(3LL, 1), I(-3, 1)}, UnaryCase{1, Value(-4LL, 0), I(4)},
        // ... and wrap in two's complement instead of trapping
        UnaryCase{0, Value(LLONG_MIN, 0), I(LLONG_MIN)}, UnaryCase{1, Value(LLONG_MIN, 0), I(LLONG_MIN)},
        UnaryCase{12, Value(4294967296LL, 0), I(0)},
        UnaryCase{1, Value(-2.5, 0), D(2.5)}, UnaryCase{12, Value(-3LL, 0), I(9)},
        UnaryCase{12, Value(1.5, 0), D(2.25)},
        // log guards arguments below 1e-7
        UnaryCase{2, Value(0LL, 0), D(-1e8, 1)}, UnaryCase{2, Value(5e-8, 0), D(-1e8, 1)},
        UnaryCase{2, Value(M_E, 0), D(1.0)}, UnaryCase{2, Value(1LL, 1), D(0.0, 1)},
        // exp, sin, cos are doubles carrying the input's flag
        UnaryCase{3, Value(0LL, 0), D(1.0)}, UnaryCase{3, Value(0LL, 1), D(1.0, 1)},
        UnaryCase{10, Value(0LL, 0), D(0.0)}, UnaryCase{11, Value(0LL, 0), D(1.0)},
        // min_0 and max_0 keep the kind
        UnaryCase{4, Value(3LL, 0), I(0)}, UnaryCase{4, Value(-2LL, 0), I(-2)},
        UnaryCase{4, Value(-2.5, 0), D(-2.5)}, UnaryCase{4, Value(0.5, 0), D(0.0)},
        UnaryCase{4, Value(true), I(0)}, UnaryCase{5, Value(-3LL, 0), I(0)},
        UnaryCase{5, Value(2.5, 0), D(2.5)}, UnaryCase{5, Value(-1e-9, 0), D(0.0)},
        UnaryCase{5, Value(true), I(1)},
        // ceil, floor, round (halves away from zero), trunc give integers
        UnaryCase{6, Value(2.1, 0), I(3)}, UnaryCase{7, Value(-2.1, 0), I(-3)},
        UnaryCase{8, Value(2.5, 0), I(3)}, UnaryCase{8, Value(-2.5, 0), I(-3)},
        UnaryCase{9, Value(-2.7, 0), I(-2)}, UnaryCase{9, Value(2.7, 1), I(2, 1)},
        // ... and never convert a non-finite or out-of-range double
        UnaryCase{6, Value(inf, 0), I(0, 1)}, UnaryCase{7, Value(nan, 0), I(0, 1)},
        UnaryCase{8, Value(1e19, 0), I(0, 1)}, UnaryCase{9, Value(-1e19, 0), I(0, 1)},
        UnaryCase{8, Value(-9.2e18, 0), I(-9200000000000000000LL)},
        // sqrt treats (-1e-7, 0) as 0 and guards below
        UnaryCase{13, Value(-5e-8, 0), D(0.0)}, UnaryCase{13, Value(-1e-6, 0), I(0, 1)},
        UnaryCase{13, Value(9LL, 0), D(3.0)},
        // not and truth value are defined bools with the tolerance 1e-8
        UnaryCase{14, Value(5e-9, 0), B(true)}, UnaryCase{14, Value(2LL, 1), B(false)},
        UnaryCase{15, Value(1e-8, 0), B(true)}, UnaryCase{15, Value(5e-9, 0), B(false)},
        UnaryCase{15, Value(0LL, 1), B(false)},
        // norm_cdf, including the infinities; NaN is undefined, not an exception
        UnaryCase{16, Value(0LL, 0), D(0.5)}, UnaryCase{16, Value(-inf, 0), D(0.0)},
        UnaryCase{16, Value(inf, 1), D(1.0, 1)}, UnaryCase{16, Value(nan, 0), D(nan, 1)},
        // probit clamps to [1e-6, 0.999999] and marks the clamped result
        UnaryCase{17, Value(0.5, 0), D(0.0)}, UnaryCase{17, Value(0LL, 0), D(quantileAt1em6, 1)},
        UnaryCase{17, Value(1LL, 0), D(4.7534243088170882, 1)}, UnaryCase{17, Value(nan, 0), D(nan, 1)}));

TEST(UnaryOpcodes, ExactlyTheEighteenAreListed) {
    EXPECT_FALSE(Vekton_Impl::isUnaryOpcode(-1));
    EXPECT_TRUE(Vekton_Impl::isUnaryOpcode(0));
    EXPECT_TRUE(Vekton_Impl::isUnaryOpcode(17));
    EXPECT_FALSE(Vekton_Impl::isUnaryOpcode(18));
}

}  // namespace
