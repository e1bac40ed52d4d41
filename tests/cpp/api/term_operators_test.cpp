/*
 * Applies each overloaded operator to constant terms and checks the value and the kind of the term
 * it builds. The table holds one lambda per case, and a single parameterised test runs them all on
 * t = 7 and u = 2, mixing terms with int, long long, float and double scalars on either side. Two
 * edge tests follow: an empty operand quietly gives an empty result, while an operand whose
 * environment has ended makes the operator throw.
 */
#include "api/term_operators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/env.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/value.h"

namespace {

using Vekton::Term;

// One operator applied to t = 7 and u = 2, with the value and kind it must give.
struct OperatorCase {
    // Becomes part of the test's name, so it must stay unique once its spaces are replaced.
    std::string name;
    // Receives both operands; the cases with a scalar ignore the second.
    std::function<Term(const Term&, const Term&)> apply;
    // Comparisons are read as doubles too, so true is expected as 1 and false as 0.
    double value;
    DataStructures::Value::Kind kind;
};

constexpr auto integer = DataStructures::Value::integerKind;
constexpr auto real = DataStructures::Value::doubleKind;
constexpr auto boolean = DataStructures::Value::boolKind;

// Division depends on the values: 7 / 2 gives the double 3.5, but 14 / 7 stays the integer 2. The
// operator ^ is a power here (7 ^ 2 = 49, 2 ^ 7 = 128), yet it keeps the low precedence C++ gives
// it, so in a larger expression it needs parentheses.
const std::vector<OperatorCase> cases = {
    {"sum", [](const Term& t, const Term& u) { return t + u; }, 9, integer},
    {"sum with int", [](const Term& t, const Term&) { return t + 2; }, 9, integer},
    {"sum with float", [](const Term& t, const Term&) { return 2.5f + t; }, 9.5, real},
    {"difference from long long", [](const Term& t, const Term&) { return 10LL - t; }, 3, integer},
    {"difference by double", [](const Term& t, const Term&) { return t - 0.5; }, 6.5, real},
    {"product", [](const Term& t, const Term& u) { return t * u; }, 14, integer},
    {"product with double", [](const Term& t, const Term&) { return 0.5 * t; }, 3.5, real},
    {"inexact quotient", [](const Term& t, const Term& u) { return t / u; }, 3.5, real},
    {"exact quotient", [](const Term& t, const Term&) { return 14 / t; }, 2, integer},
    {"modulo", [](const Term& t, const Term&) { return t % 4; }, 3, integer},
    {"power", [](const Term& t, const Term& u) { return t ^ u; }, 49, integer},
    {"power of constant", [](const Term& t, const Term&) { return 2 ^ t; }, 128, integer},
    {"less or equal", [](const Term& t, const Term&) { return t <= 7; }, 1, boolean},
    {"less", [](const Term& t, const Term& u) { return t < u; }, 0, boolean},
    {"greater or equal", [](const Term& t, const Term&) { return 8.0 >= t; }, 1, boolean},
    {"greater", [](const Term& t, const Term& u) { return t > u; }, 1, boolean},
    {"equal", [](const Term& t, const Term&) { return 7LL == t; }, 1, boolean},
    {"not equal", [](const Term& t, const Term& u) { return t != u; }, 1, boolean},
};

class TermOperatorTest : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(TermOperatorTest, BuildsTermOfValueAndKind) {
    Vekton::Env env;
    const Term t = env.convert(7LL);
    const Term u = env.convert(2LL);
    const Term result = GetParam().apply(t, u);
    // Stops the test on an empty result, since the kind is read through this pointer below.
    ASSERT_NE(result.wrapper(), nullptr);
    EXPECT_EQ(result.get_value(), GetParam().value);
    // get_value() turns every kind into a double, so the kind has to be read from the main term
    // itself.
    EXPECT_EQ(result.wrapper()->main->current.kind(), GetParam().kind);
    env.end();
}

INSTANTIATE_TEST_SUITE_P(Symbols, TermOperatorTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<OperatorCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "sum with int" becomes "sum_with_int".
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST(TermOperatorEdgeTest, EmptyOperandGivesEmptyTerm) {
    Vekton::Env env;
    const Term t = env.convert(1LL);
    // Neither side may be empty: the four lines try an empty term on the left and on the right,
    // beside a scalar and beside a proper term.
    EXPECT_EQ((Term() + 1).wrapper(), nullptr);
    EXPECT_EQ((1.5 - Term()).wrapper(), nullptr);
    EXPECT_EQ((t * Term()).wrapper(), nullptr);
    EXPECT_EQ((Term() <= t).wrapper(), nullptr);
    env.end();
}

TEST(TermOperatorEdgeTest, OperandOfEndedEnvironmentIsRefused) {
    Vekton::Env env;
    const Term t = env.convert(1LL);
    env.end();
    // The lambdas run after end(), so the operator itself must notice the ended environment. They
    // cover two terms, a scalar on the right and a scalar on the left.
    for (const auto& apply : std::vector<std::function<Term()>>{[&] { return t + t; }, [&] { return t - 1; },
                                                                [&] { return 1.0 < t; }}) {
        try {
            apply();
            // Without this a call that does not throw would let the test pass.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Environment has been ended!\n");
        }
    }
}

}  // namespace
