/*
 * Checks convex combinations: weights in [0, 1] that sum to 1 and are computed from search
 * variables. Small cases pin down the forms with one, two and more weights, a replayed random
 * engine predicts the random starts, and seeded moves compare the propagated weights with a plain
 * recomputation. A test that moves variables builds the combination first, then allocates the
 * change stacks, sets values and propagates before it reads the weights. The last group feeds in
 * bad weights or sizes and expects exact output, an exact message and unchanged environment
 * counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/random/uniform_real_distribution.hpp>

#include "ZORBELIB/random.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "structures/convex_combination.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::I;
using test_support::matches;
using Vekton_Impl::ConvexCombination;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

VariableTerm* variableOf(TermWrapper* h) { return dynamic_cast<VariableTerm*>(h->main); }

// Reads the weights as they stand, so after setValue a propagate has to come first.
std::vector<double> weightValues(const ConvexCombination& c) {
    std::vector<double> w;
    for (TermWrapper* h : c.weights) w.push_back(h->main->current.toDouble());
    return w;
}

// The weights a from-scratch reading of the variables gives.
std::vector<double> expectedWeights(const std::vector<double>& g) {
    std::vector<double> x;
    double sum = 0;
    for (double v : g) {
        // The cut lies at 9.9e-6, so 1e-5 itself is kept while 1e-6 and negative values become 0.
        x.push_back(v < 1e-5 - 1e-7 ? 0 : v);
        sum += x.back();
    }
    // A kept entry is at least 9.9e-6, well above 1.1e-7, so the 1/n branch is taken just when
    // every entry was dropped: three entries of 1e-6 give 1/3 each.
    for (double& v : x) v = sum > 1e-8 + 1e-7 ? v / sum : 1.0 / static_cast<double>(g.size());
    return x;
}

TEST(ConvexCombination, OneWeightIsTheIntegerOne) {
    Env env(false);
    auto& c = *new ConvexCombination(&env, std::vector<double>{1.0});
    ASSERT_EQ(c.weights.size(), 1u);
    EXPECT_TRUE(matches(c.weights[0]->main->current, I(1)));
    EXPECT_TRUE(c.variables.empty());
    EXPECT_TRUE(c.thresholdedWeights.empty());
}

// Two weights are x and 1 - x over one continuous variable starting at the
// first weight; a sum within 0.001 of 1 is accepted.
TEST(ConvexCombination, TwoWeightsAreXAndOneMinusX) {
    Env env(false);
    // The sum 1.0005 passes, and the second weight becomes 1 - 0.3 = 0.7; had 0.7005 been kept,
    // the exact sum check below would fail.
    auto& c = *new ConvexCombination(&env, {0.3, 0.7005});
    ASSERT_EQ(c.variables.size(), 1u);
    VariableTerm* x = variableOf(c.variables[0]);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, Vekton_Impl::continuousKind);
    EXPECT_EQ(c.weights[0], c.variables[0]);
    EXPECT_DOUBLE_EQ(x->current.toDouble(), 0.3);
    EXPECT_EQ(weightValues(c)[0] + weightValues(c)[1], 1.0);
    EXPECT_EQ(env.searchVariables.size(), 1u);
}

// A variable below the threshold counts as zero; all of them below it make
// every weight 1/n.
TEST(ConvexCombination, ThresholdsSmallWeights) {
    Env env(false);
    auto& c = *new ConvexCombination(&env, {0.5, 0.5, 0.000001});
    EXPECT_EQ(weightValues(c), (std::vector<double>{0.5, 0.5, 0.0}));
    ASSERT_EQ(c.variables.size(), 3u);
    EXPECT_EQ(c.thresholdedWeights.size(), 3u);
    EXPECT_EQ(env.searchVariables.back()->type, 4);
    EXPECT_EQ(env.searchVariables.back()->group, 3);
    EXPECT_EQ(env.searchVariables.back()->member, 2);
    env.allocateChangeStacks();
    for (TermWrapper* v : c.variables) variableOf(v)->setValue(1e-6);
    env.propagate();
    for (double w : weightValues(c)) EXPECT_DOUBLE_EQ(w, 1.0 / 3);
}

// The size form starts each variable at the next uniform draw of the
// process's engine.
TEST(ConvexCombination, RandomStartsComeFromTheEngine) {
    Env env(false);
    // The copy is taken before construction, so it replays the very draws the constructor is about
    // to take.
    Corrobane::RandomEngine copy = Corrobane::randomEngine;
    boost::random::uniform_real_distribution<double> uniform(0.0, 1.0);
    auto& c = *new ConvexCombination(&env, 4);
    ASSERT_EQ(c.variables.size(), 4u);
    for (TermWrapper* v : c.variables) EXPECT_EQ(v->main->current.toDouble(), uniform(copy));
    // Equal engine states show that nothing was drawn beyond the four starts; an extra draw at the
    // end would pass the value checks above but fail here.
    EXPECT_TRUE(Corrobane::randomEngine == copy);
    auto& two = *new ConvexCombination(&env, 2);
    EXPECT_EQ(two.variables[0]->main->current.toDouble(), uniform(copy));
}

class ConvexDifferential : public ::testing::TestWithParam<unsigned> {};

// Under random moves of the weight variables the weights equal their
// from-scratch reading, stay in [0, 1] and sum to 1. A quotient that moves
// by less than the change tolerance (1e-8) tells nobody, so a weight may
// lag its reading by that much.
TEST_P(ConvexDifferential, WeightsFollowTheVariables) {
    const unsigned seed = GetParam();
    std::mt19937 rng(seed);
    Env env(false);
    // n runs from 3 to 7, which keeps clear of the special forms for one and two weights.
    const int n = 3 + static_cast<int>(rng() % 5);
    auto& c = *new ConvexCombination(&env, n);
    env.allocateChangeStacks();
    std::vector<double> g(static_cast<std::size_t>(n));
    for (int round = 0; round < 40; ++round) {
        const int moves = 1 + static_cast<int>(rng() % 3);
        for (int m = 0; m < moves; ++m) {
            const std::size_t i = rng() % static_cast<unsigned>(n);
            // About a quarter of the moves pick 0, 1e-5 or 2e-5 to cross the threshold back and
            // forth; the rest land on thousandths from 0 to 1.
            const double x = rng() % 4 == 0 ? (rng() % 3) * 1e-5 : (rng() % 1001) / 1000.0;
            variableOf(c.variables[i])->setValue(x);
        }
        env.propagate();
        for (int i = 0; i < n; ++i) g[i] = c.variables[i]->main->current.toDouble();
        const std::vector<double> expected = expectedWeights(g);
        const std::vector<double> actual = weightValues(c);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-8) << "seed " << seed << " round " << round << " weight " << i;
            EXPECT_GE(actual[i], 0) << "seed " << seed;
            sum += actual[i];
        }
        // Each weight may lag by 1e-8, so the allowance grows with n, up to 7e-8 for seven
        // weights.
        EXPECT_NEAR(sum, 1.0, 1e-8 * n) << "seed " << seed << " round " << round;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConvexDifferential, ::testing::Range(1u, 11u));

struct Refusal {
    const char* name;
    std::vector<double> weights;
    int size;  // used when weights is empty
    const char* printed;
    const char* message;
};

// These texts are compared character for character, spelling and final newline included, so they
// have to change together with the messages ConvexCombination throws.
const char* outside =
    "Initialization of convex combination fails as initialization vector contains values outisde of [0,1]!\n";
const char* notOne = "Initialization of convex combination fails as initialization vector does not sum to 1!\n";
const char* tooSmall = "Initialization of convex combination fails as its size is below 1!\n";

class ConvexRefusal : public ::testing::TestWithParam<Refusal> {};

// Refusals print what they found and register nothing.
TEST_P(ConvexRefusal, PrintsAndRegistersNothing) {
    const Refusal& r = GetParam();
    Env env(false);
    const std::size_t wrappers = env.wrappers.size();
    const std::size_t composites = env.composites.size();
    ::testing::internal::CaptureStdout();
    try {
        if (r.weights.empty()) new ConvexCombination(&env, r.size);
        else new ConvexCombination(&env, r.weights);
        ::testing::internal::GetCapturedStdout();
        FAIL() << "not refused";
    } catch (const std::runtime_error& e) {
        // The capture is ended on this path too, since googletest allows one stdout capture at a
        // time.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed);
        EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_EQ(env.wrappers.size(), wrappers);
    EXPECT_EQ(env.composites.size(), composites);
}

// NaN fails every ordered comparison, so a range check of the form v < 0 || v > 1 would let it
// through.
const double nan = std::numeric_limits<double>::quiet_NaN();

// {1.2, -0.2} and {0.5, -0.5, 1.0} both sum to 1, so only the range check can refuse them, and the
// value printed is the first one outside. 0.5 + 0.49 misses 1 by 0.01, ten times the accepted
// 0.001.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvexRefusal,
    ::testing::Values(Refusal{"firstOutside", {1.2, -0.2}, 0, "convex init val -> 1.2\n", outside},
                      Refusal{"negative", {0.5, -0.5, 1.0}, 0, "convex init val -> -0.5\n", outside},
                      Refusal{"notANumber", {nan, 1.0}, 0, "convex init val -> nan\n", outside},
                      Refusal{"sumShort", {0.5, 0.49}, 0, "convex init sum -> 0.99\n", notOne},
                      Refusal{"singleShort", std::vector<double>{0.5}, 0, "convex init sum -> 0.5\n", notOne},
                      Refusal{"zeroSize", {}, 0, "", tooSmall}, Refusal{"negativeSize", {}, -3, "", tooSmall}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
