/*
 * Checks the environment's aggregation members from the outside, by building terms from constants
 * or random inputs and reading the value held by the resulting main term. It also covers refusals,
 * which come in two forms: exceptions for empty terms and unknown kinds, and process exit for
 * mixed environments or mismatched sizes. Each test ends its environment itself, after the last
 * read of its terms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "api/api_support.h"
#include "stochastic/scalar_product.h"

namespace api_test {
namespace {

using Vekton::Term;

// Each named member builds its aggregator's kind over the terms.
TEST(Aggregations, NamedMembersFixTheirKind)
{
    Vekton::Env env;
    const std::vector<Term> terms{env.convert(2LL), env.convert(-4LL), env.convert(8LL)};
    // Positions count from 0. The deviations from the mean 2 are 0, -6 and 6, so their squares sum
    // to 72: divided by 3 that is 24, and by 2 for the sample variance 36. The product is
    // negative, and the geometric mean is expected to be 0, not NaN.
    const std::vector<std::pair<Term, double>> cases{
        {env.sum(terms), 6},           {env.prod(terms), -64},       {env.min(terms), -4},
        {env.argmin(terms), 1},        {env.max(terms), 8},          {env.argmax(terms), 2},
        {env.and_(terms), 1},          {env.or_(terms), 1},          {env.norm1(terms), 14},
        {env.mean(terms), 2},          {env.average_absolute_value(terms), 14.0 / 3},
        {env.variance(terms), 24},     {env.sample_variance(terms), 36},
        {env.geometric_mean(terms), 0}, {env.norm2(terms), std::sqrt(84.0)}};
    for (const auto& [term, expected] : cases) EXPECT_DOUBLE_EQ(valueOf(term).toDouble(), expected);
    env.end();
}

TEST(Aggregations, EmptyListsGiveConstantsAndEndedEnvironmentsTheEmptyTerm)
{
    Vekton::Env env;
    EXPECT_EQ(valueOf(env.sum({})).toInteger(), 0);
    EXPECT_EQ(valueOf(env.min({})).toDouble(), 1e20);
    EXPECT_EQ(valueOf(env.argmax({})).undefined, 1);
    EXPECT_TRUE(valueOf(env.and_(std::vector<Term>{})).toBool());
    const Term x = env.convert(1LL);
    EXPECT_EQ(errorOf([&] { env.sum({x, Term()}); }), "Term is empty!\n");
    env.end();
    // After end, building a term gives an empty handle and does not throw, so callers have to test
    // the handle.
    EXPECT_EQ(env.sum({x}).wrapper(), nullptr);
    EXPECT_EQ(env.scalar_product({x}, {x}).wrapper(), nullptr);
}

TEST(Aggregations, CodesOutsideTheKindsAreRefusedBeforeAHandleIsMade)
{
    Vekton::Env env;
    const Term x = env.convert(1LL);
    const std::vector<Vekton::SwitchCondition> c{env.switch_condition(x, 2)};
    // Counted after x and the condition exist, so any growth would come from a refused call. The
    // empty list is tried as well because it otherwise gives a constant, and the kind must be
    // checked before that shortcut.
    const std::size_t handles = env.impl()->wrappers.size();
    for (int code : {17, -1}) {
        const auto kind = static_cast<Vekton::AggregatorType>(code);
        for (const std::vector<Term>& terms : {std::vector<Term>{x}, std::vector<Term>{}}) {
            for (const std::string& error : {errorOf([&] { env.aggregate(kind, terms); }),
                                             errorOf([&] { env.aggregate_if(kind, terms, c, 0); })})
                EXPECT_EQ(error.rfind("Internal Error! Please report Error Number 120 to ", 0), 0u) << error;
        }
    }
    EXPECT_EQ(env.impl()->wrappers.size(), handles);
    EXPECT_EQ(errorOf([&] { env.aggregate_if(Vekton::Sum, {x}, {Vekton::SwitchCondition()}, 0); }),
              "aggregate_if: Condition is empty!\n");
    env.end();
}

TEST(Aggregations, ScalarProductPairsTheListsInOrder)
{
    Vekton::Env env;
    // 1 * 3 + 2 * 0.5 = 4, whereas pairing the second list backwards would give 6.5.
    const Term p = env.scalar_product({env.convert(1LL), env.convert(2LL)}, {env.convert(3LL), env.convert(0.5)});
    EXPECT_NE(dynamic_cast<Vekton_Impl::ScalarProduct*>(mainOf(p)), nullptr);
    EXPECT_EQ(valueOf(p).toDouble(), 4.0);
    env.end();
}

TEST(Aggregations, MatrixMultiplicationBuildsOneScalarProductPerEntry)
{
    Vekton::Env env;
    std::vector<std::vector<Term>> a(2), b(3);
    for (long long v : {1, 2, 3}) a[0].push_back(env.convert(v));
    for (long long v : {4, 5, 6}) a[1].push_back(env.convert(v));
    // Row i of b is 1, i, so column 0 of the product holds the row sums of a, 6 and 15, and column
    // 1 weights by 0, 1, 2: 2 * 1 + 3 * 2 = 8 and 5 * 1 + 6 * 2 = 17.
    for (int i = 0; i < 3; ++i) b[static_cast<std::size_t>(i)] = {env.convert(1LL), env.convert(static_cast<long long>(i))};
    const auto c = env.matrix_multiplication(a, b);
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(c[0].size(), 2u);
    EXPECT_EQ(valueOf(c[0][0]).toInteger(), 6);
    EXPECT_EQ(valueOf(c[0][1]).toInteger(), 8);
    EXPECT_EQ(valueOf(c[1][0]).toInteger(), 15);
    EXPECT_EQ(valueOf(c[1][1]).toInteger(), 17);
    const auto t = env.matrix_transpose(a);
    // Compares handles, not values: transposing rearranges the same terms and builds no new ones.
    EXPECT_EQ(t[2][1].wrapper(), a[1][2].wrapper());
    env.end();
}

// A conditioned aggregation over random inputs whose conditions read a
// scenario aggregator lies a layer above its inputs. The search's sample,
// here every future, and the full evaluation give the mean over it one value.
TEST(Aggregations, ConditionAboveTheInputsSampleAgreesWithTheFullEvaluation)
{
    Vekton::Env env(true);
    env.set_stochastic_parameters(50, 0);
    const Term level = env.aggregate_mean(env.discrete_uniform(0, 3));
    env.evaluate();
    // The level has to be evaluated before the cases are built, since its rounded value selects
    // which conditions hold. Rounding moves it by at most 0.5, so the interval from held - 1 to
    // held + 1 is sure to contain it.
    const int held = static_cast<int>(std::lround(valueOf(level).toDouble()));
    std::vector<Term> inputs;
    std::vector<Vekton::SwitchCondition> switches;
    std::vector<Vekton::IntervalCondition> intervals;
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(env.normal(10.0 * i, 1.0));
        switches.push_back(env.switch_condition(env.round(level), 4));
        intervals.push_back(env.interval_condition(level));
    }
    const std::vector<std::pair<const char*, Term>> cases{
        {"sum over a switch case", env.sum_if(inputs, switches, held)},
        {"mean over an interval", env.mean_if(inputs, intervals, held - 1.0, held + 1.0)},
        {"maximum over switch cases", env.max_if(inputs, switches, std::vector<int>{held, 0, held})},
    };
    std::vector<Term> means;
    for (const auto& c : cases) means.push_back(env.aggregate_mean(c.second));
    env.evaluate();
    // The futures are drawn again before the sampling evaluation, which has to run before the
    // scenario copies are read below. The full result is read from the main term, the sampled one
    // from its first scenario copy.
    env.impl()->resampleFutures();
    env.impl()->evaluate(true);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const double full = valueOf(means[k]).toDouble();
        const double sampled = means[k].wrapper()->scenarioTerms[0]->current.toDouble();
        EXPECT_NEAR(sampled, full, 1e-9 * std::fabs(full)) << cases[k].first;
    }
    env.end();
}

// EXPECT_EXIT runs its statement in a child process, so the exit with code 231 does not end the
// test, and both environments can still be ended normally here.
TEST(AggregationsDeath, TermsOfAnotherEnvironmentEndTheProcess)
{
    Vekton::Env env, other;
    const Term x = env.convert(1LL), foreign = other.convert(2LL);
    EXPECT_EXIT(env.sum({x, foreign}), ::testing::ExitedWithCode(231),
                "Aggregate operator on terms that do not share the same environment!\n");
    EXPECT_EXIT(env.scalar_product({x}, {x, x}), ::testing::ExitedWithCode(231),
                "ScalProd operator on vectors that do not match in size!\n");
    EXPECT_EXIT(env.scalar_product({foreign}, {x}), ::testing::ExitedWithCode(231),
                "ScalProd operator on terms that do not share the same environment!\n");
    env.end();
    other.end();
}

}  // namespace
}  // namespace api_test
