/*
 * Compares the random data factories of Env with samples drawn directly from Boost.Random, and
 * checks where the results are stored. The shared randomEngine is the state that links both sides:
 * a test seeds it, draws the expected samples, seeds it again and calls the factory, so the values
 * and the engine's final state must agree. Other tests cover parameters that leave one possible
 * value, refusals that must change neither environment nor engine, and a user sampler whose rows
 * become one random term per component. Environments need their future count, slot count and
 * sample indices set before a factory is called.
 */
#include <gtest/gtest.h>

#include <boost/random/binomial_distribution.hpp>
#include <boost/random/gamma_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/poisson_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/term_wrapper.h"
#include "api/user_callbacks.h"
#include "core/data_column.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "model_fixture.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;
using Corrobane::randomEngine;

// More futures than slots, so the full store and the sampled slots have different sizes and cannot
// be mistaken for each other.
constexpr int futures = 400;
constexpr int slots = 6;

// Has to run before a factory call, since the factories take the number of samples from
// futureCount. The three fields belong together: sampleIndices needs one entry per slot.
void sizeFutures(Env& env) {
    env.futureCount = futures;
    env.sampledCount = slots;
    env.sampleIndices.resize(slots);
}

// Expected samples, drawn here straight from Boost.Random.
double unit() { return boost::random::uniform_real_distribution<double>(0.0, 1.0)(randomEngine); }

// Calls draw once per future, in order, so element f belongs to future f. The order matters
// because each call advances an engine.
std::vector<double> draws(const std::function<double()>& draw) {
    std::vector<double> out;
    for (int f = 0; f < futures; ++f) out.push_back(draw());
    return out;
}

// The engine every local-engine operation builds from one seed draw.
boost::random::mt19937 seeded() {
    // Taking the seed advances the shared engine; the samples themselves then come from the
    // returned engine and leave the shared one alone. A factory that drew its samples from
    // randomEngine would therefore end in a different state.
    return boost::random::mt19937(static_cast<std::uint32_t>(Corrobane::drawRandomInt(0, 1000000)));
}

// Pairs a factory call with an independent calculation of its samples. Both functions must start
// from the same engine state, and expected must use up exactly the draws that make uses.
struct DrawCase {
    const char* name;
    std::function<TermWrapper*(Env&)> make;
    std::function<std::vector<double>()> expected;
    int kind;  // Value kind of every sample
};

std::vector<DrawCase> drawCases() {
    using K = Value::Kind;
    // The expected side has to repeat the factory's arithmetic as well as its distribution,
    // because the samples are compared for exact equality. Bounds are applied by clamping, not by
    // drawing again, so the number of draws does not depend on the values.
    return {
        {"discreteUniform", [](Env& e) { return e.discreteUniform(-3, 300); },
         [] { return draws([] { return double(Corrobane::drawRandomInt(-3LL, 300LL)); }); }, K::integerKind},
        {"continuousUniform", [](Env& e) { return e.continuousUniform(2, 5); },
         [] {
             return draws([] { return boost::random::uniform_real_distribution<double>(2, 5)(randomEngine); });
         },
         K::doubleKind},
        {"continuousExponential", [](Env& e) { return e.continuousExponential(0.5, 1, 4); },
         [] {
             return draws([] {
                 // Inversion of the exponential distribution with rate 0.5, clamped to [1, 4]. For
                 // g = 0.2 the result is 1.609 / 0.5 = 3.22, which is kept; g = 0.9 gives 0.21 and
                 // is raised to 1; g = 0.1 gives 4.61 and is cut to 4. A g of 0 has no finite
                 // logarithm and takes the upper bound.
                 const double g = 1 - unit();
                 return g == 0 ? 4.0 : std::min(4.0, std::max(-std::log(g) / 0.5, 1.0));
             });
         },
         K::doubleKind},
        {"discreteExponential", [](Env& e) { return e.discreteExponential(0.7, 0.5, 6.5); },
         [] {
             return draws([] {
                 // The sample is rounded down first and clamped afterwards. The bounds 0.5 and 6.5
                 // act as the whole numbers inside them, 1 and 6. For g = 0.2 the quotient is 2.3,
                 // giving 2.
                 const double g = 1 - unit();
                 return g == 0 ? 6.0 : std::min(6.0, std::max(std::floor(-std::log(g) / 0.7), 1.0));
             });
         },
         K::integerKind},
        {"bernoulli", [](Env& e) { return e.bernoulli(0.3); },
         [] { return draws([] { return 0.3 > unit() ? 1.0 : 0.0; }); }, K::integerKind},
        {"binomial", [](Env& e) { return e.binomial(0.4, 12); },
         [] {
             // One engine serves all futures. It is created outside the inner lambda and captured
             // by reference, so that it moves on from one future to the next instead of repeating
             // the first sample.
             auto engine = seeded();
             boost::random::binomial_distribution<int> d(12, 0.4);
             return draws([&] { return double(d(engine)); });
         },
         K::integerKind},
        {"poisson", [](Env& e) { return e.poisson(3.5, 6.2); },
         [] {
             auto engine = seeded();
             boost::random::poisson_distribution<int> d(3.5);
             // The cap 6.2 works as 6, the largest whole number below it. The samples are whole
             // but are stored with the double kind.
             return draws([&] { return std::min(double(d(engine)), 6.0); });
         },
         K::doubleKind},
        {"boundedNormal", [](Env& e) { return e.normal(1, 2, -1, 3); },
         [] {
             auto engine = seeded();
             boost::random::normal_distribution<double> d(0, 1);
             // A standard normal draw is scaled by the deviation 2 and shifted by the mean 1
             // before clamping: a draw of 1.5 gives 4, which is cut to 3.
             return draws([&] { return std::min(std::max(1 + 2 * d(engine), -1.0), 3.0); });
         },
         K::doubleKind},
        {"normal", [](Env& e) { return e.normal(1, 2); },
         [] {
             auto engine = seeded();
             boost::random::normal_distribution<double> d(0, 1);
             return draws([&] { return 1 + 2 * d(engine); });
         },
         K::doubleKind},
        {"gamma", [](Env& e) { return e.gamma(2, 1.5, 5); },
         [] {
             auto engine = seeded();
             boost::random::gamma_distribution<double> d(2, 1);
             // The draw uses shape 2 and scale 1, and the scale 1.5 is multiplied in afterwards.
             // The result is then limited to [0, 5].
             return draws([&] { return std::min(std::max(1.5 * d(engine), 0.0), 5.0); });
         },
         K::doubleKind},
        {"categoricalIntegers",
         [](Env& e) { return e.categoricalDistribution(std::vector<double>{1, 0, 3}, std::vector<std::int64_t>{4, 5, 6}); },
         [] {
             return draws([] {
                 // Weights 1, 0, 3 have the cumulative shares 0.25, 0.25 and 1. A draw below 0.25
                 // gives 4 and any other gives 6; the value 5 has an empty interval and cannot
                 // occur.
                 const double u = unit();
                 return u < 0.25 ? 4.0 : (u < 0.25 ? 5.0 : 6.0);
             });
         },
         K::integerKind},
        {"categoricalBools",
         [](Env& e) { return e.categoricalDistribution(std::vector<std::int64_t>{2, 1}, std::vector<bool>{true, false}); },
         [] { return draws([] { return unit() < 2.0 / 3 ? 1.0 : 0.0; }); }, K::boolKind},
    };
}

class Draws : public testing::TestWithParam<DrawCase> {};

TEST_P(Draws, FollowTheEngineStateInFutureOrder) {
    const DrawCase& c = GetParam();
    Env env(true);
    sizeFutures(env);
    // The environment is built before seeding, so nothing its construction might draw can shift
    // the sequence.
    Corrobane::seedRandom(31337);
    const std::vector<double> expected = c.expected();
    // A copy of the engine state, used to check that the factory takes neither more nor fewer
    // draws than expected.
    const auto after = randomEngine;

    Corrobane::seedRandom(31337);
    TermWrapper* h = c.make(env);
    EXPECT_EQ(randomEngine, after) << "draws taken: not as expected";
    const Vekton_Impl::FutureValues& store = env.stochasticStores.back();
    ASSERT_EQ(store.values.size(), static_cast<std::size_t>(futures));
    for (int f = 0; f < futures; ++f) {
        // Exact equality is intended: both sides start from the same seed and must perform the
        // same operations.
        ASSERT_EQ(store.values[f].toDouble(), expected[f]) << "future " << f;
        ASSERT_EQ(store.values[f].content.which(), c.kind);
    }
    // The main term is random and starts with the sample of future 0. Each scenario term below is
    // fixed to one sample and therefore counts as deterministic.
    EXPECT_FALSE(h->main->deterministic);
    EXPECT_EQ(h->main->current.toDouble(), expected[0]);
    EXPECT_EQ(h->main->current.content.which(), c.kind);
    ASSERT_EQ(h->scenarioCount(), static_cast<std::size_t>(slots));
    EXPECT_EQ(static_cast<Vekton_Impl::Term*>(env.randomDataColumns.back()), h->column());
    // Slot i holds the sample of future i, readable both through the column and through a scenario
    // term.
    for (int i = 0; i < slots; ++i) {
        EXPECT_EQ(h->slotValue(i).toDouble(), expected[i]);
        EXPECT_EQ(h->slotValue(i).content.which(), c.kind);
        EXPECT_EQ(h->scenarioTerm(i)->current.toDouble(), expected[i]);
        EXPECT_TRUE(h->scenarioTerm(i)->deterministic);
    }
    // A load pair links a position in dataTerms to a position in stochasticStores. The new term
    // must be the first member and the newest store the second.
    ASSERT_EQ(env.loadPairs[0].size(), 1u);
    EXPECT_EQ(env.dataTerms[env.loadPairs[0][0].first], h->main);
    EXPECT_EQ(env.loadPairs[0][0].second, static_cast<int>(env.stochasticStores.size()) - 1);
    EXPECT_TRUE(env.storeIndexOfTerm.empty());
}

INSTANTIATE_TEST_SUITE_P(RandomData, Draws, testing::ValuesIn(drawCases()),
                         [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Parameters that leave a single possible result must still fill the store with one sample per
// future. These calls are accepted, unlike the refusals tested further down.
TEST(RandomData, DegenerateParametersGiveOneValueInEveryFuture) {
    struct Case {
        const char* name;
        std::function<TermWrapper*(Env&)> make;
        double value;
    };
    const double big = static_cast<double>(LLONG_MAX);
    // Inverted bounds are accepted. The integer uniform 7 to 3 gives its first bound, while the
    // exponential with bounds 9 and 4 gives 4, because the upper bound is applied last. In the
    // final case both bounds exceed the 64-bit range, so the result stops at the largest integer.
    for (const Case& c : std::vector<Case>{
             {"one-point uniform", [](Env& e) { return e.discreteUniform(5, 5); }, 5},
             {"inverted uniform", [](Env& e) { return e.discreteUniform(7, 3); }, 7},
             {"one-point real uniform", [](Env& e) { return e.continuousUniform(2, 2); }, 2},
             {"certain failure", [](Env& e) { return e.bernoulli(0); }, 0},
             {"certain success", [](Env& e) { return e.bernoulli(1); }, 1},
             {"inverted exponential", [](Env& e) { return e.continuousExponential(1, 9, 4); }, 4},
             {"one weighted value", [](Env& e) {
                  // Only the third weight is positive, so the third value is drawn whatever the
                  // engine delivers.
                  return e.categoricalDistribution(std::vector<std::int64_t>{0, 0, 5}, std::vector<double>{1, 2, 3});
              }, 3},
             {"gamma capped at 0", [](Env& e) { return e.gamma(2, 1, 0); }, 0},
             {"discrete exponential beyond 64 bits", [](Env& e) { return e.discreteExponential(1, 1e19, 2e19); }, big},
         }) {
        Env env(true);
        sizeFutures(env);
        c.make(env);
        for (const Value& v : env.stochasticStores.back().values) ASSERT_EQ(v.toDouble(), c.value) << c.name;
    }
}

TEST(RandomData, EqualWeightsShareTheFutures) {
    Env env(true);
    sizeFutures(env);
    env.categoricalDistribution(std::vector<double>{1, 1}, std::vector<std::int64_t>{0, 1});
    int ones = 0;
    for (const Value& v : env.stochasticStores.back().values) ones += static_cast<int>(v.toInteger());
    // The values are 0 and 1, so their sum counts the ones. Between 150 and 250 are accepted; the
    // standard deviation is 10 for 400 futures, so this allows five deviations either way. The
    // test sets no seed and needs that margin.
    EXPECT_NEAR(ones, futures / 2, futures / 8);
}

TEST(RandomData, OneFutureKeepsSampleZero) {
    Env env(true);
    env.futureCount = 1;
    env.sampledCount = 1;
    env.sampleIndices = {0};
    TermWrapper* h = env.continuousUniform(0, 1);
    const Vekton_Impl::FutureValues& store = env.stochasticStores.back();
    // With a single future there is nothing to vary, so the store is not marked stochastic
    // although it came from a distribution. The main term and slot 0 both show its one sample.
    EXPECT_FALSE(store.stochastic);
    ASSERT_EQ(store.values.size(), 1u);
    EXPECT_EQ(h->main->current.toDouble(), store.values[0].toDouble());
    EXPECT_EQ(h->slotValue(0).toDouble(), store.values[0].toDouble());
}

// Parameters must be checked before the first draw and before anything is registered. A refused
// call then leaves later random sequences unchanged.
TEST(RandomData, RefusalsLeaveEnvironmentAndEngineAsTheyWere) {
    struct Case {
        std::function<void(Env&)> make;
        std::string text;
    };
    // NaN makes ordered comparisons false, so a test such as "below zero" does not catch it;
    // several cases pass it for that reason.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string categorical = "Creating categorical distribution: ";
    const std::string normal = "Creating normal distribution: Standard deviation must not be negative!\n";
    const std::string binomial =
        "Creating binomial distribution: Probability must be in [0,1] and the number of trials in [0,2147483646]!\n";
    const std::string gamma = "Error when creating gamma distribution!\ngamma - shape and scale parameters must be positive!\n";
    const std::string poisson = "Creating Poisson distribution: Mean must be positive and below 2147483647!\n";
    // The cases include values just past a limit: 2147483647 trials where 2147483646 is the
    // maximum, and 399 samples for 400 futures. Zero is allowed as a single weight, but a list of
    // zeros has no sum to divide by.
    const std::vector<Case> cases{
        {[](Env& e) { e.continuousExponential(1e-9, 0, 1); },
         "Creating continuous expnential distribution: Parameter lamba is too small\n"},
        {[](Env& e) { e.discreteExponential(0, 0, 1); },
         "Creating discrete expnential distribution: Parameter lamba is too small\n"},
        {[](Env& e) { e.bernoulli(1.5); }, "Creating Bernoulli distribution: Probability must be in [0,1]!\n"},
        {[](Env& e) { e.gamma(0, 1, 5); }, gamma},
        {[nan](Env& e) { e.gamma(nan, 1, 5); }, gamma},
        {[](Env& e) { e.categoricalDistribution(std::vector<double>{}, std::vector<double>{}); },
         categorical + "Vector of weights is empty!\n"},
        {[](Env& e) { e.categoricalDistribution(std::vector<double>{1, 2}, std::vector<double>{1, 2, 3}); },
         categorical + "Vectors of weights and values cannot be of different dimensions!\n"},
        {[](Env& e) {
             e.categoricalDistribution(std::vector<std::int64_t>{0, -1}, std::vector<std::int64_t>{1, 2});
         },
         "All weights must be greater or equal zero when creating a categorical distribution!\n"},
        {[](Env& e) { e.categoricalDistribution(std::vector<double>{0, 0}, std::vector<bool>{true, false}); },
         "Weights too small when creating categorical distribution!\n"},
        {[](Env& e) { e.binomial(1.5, 3); }, binomial},
        {[](Env& e) { e.binomial(0.5, -1); }, binomial},
        {[](Env& e) { e.binomial(0.5, 1LL << 40); }, binomial},
        {[](Env& e) { e.binomial(0.5, 2147483647); }, binomial},
        {[nan](Env& e) { e.continuousUniform(nan, 1); },
         "Creating continuous uniform distribution: Bounds must be finite numbers!\n"},
        {[](Env& e) { e.continuousUniform(0, std::numeric_limits<double>::infinity()); },
         "Creating continuous uniform distribution: Bounds must be finite numbers!\n"},
        {[nan](Env& e) { e.categoricalDistribution(std::vector<double>{1, nan}, std::vector<std::int64_t>{1, 2}); },
         "All weights must be finite numbers when creating a categorical distribution!\n"},
        {[](Env& e) {
             // An infinite weight has to be refused because shares cannot be formed by dividing by
             // an infinite sum.
             e.categoricalDistribution(std::vector<double>{std::numeric_limits<double>::infinity(), 0},
                                       std::vector<double>{1, 2});
         },
         "All weights must be finite numbers when creating a categorical distribution!\n"},
        {[](Env& e) { e.poisson(0, 10); }, poisson},
        {[nan](Env& e) { e.poisson(nan, 10); }, poisson},
        {[](Env& e) { e.normal(0, -1, -5, 5); }, normal},
        {[nan](Env& e) { e.normal(0, nan); }, normal},
        {[](Env& e) { e.discreteUniform(0, 1LL << 32); },
         "Creating discrete uniform distribution: Bounds must lie in [-2147483648,2147483647]!\n"},
        {[](Env& e) { e.makeRealRandomData(std::vector<double>(futures - 1, 1.0)); },
         "Random data needs one sample per future!\n"},
    };
    // One environment serves all cases, so something left behind by a refusal would also fail the
    // emptiness checks of the cases after it.
    Env env(true);
    sizeFutures(env);
    for (const Case& c : cases) {
        const model_test::Snapshot before(env);
        const auto engine = randomEngine;
        try {
            c.make(env);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_TRUE(model_test::Snapshot(env) == before) << c.text;
        EXPECT_EQ(randomEngine, engine) << c.text;
        EXPECT_TRUE(env.stochasticStores.empty());
        EXPECT_TRUE(env.loadPairs[0].empty());
        EXPECT_TRUE(env.randomDataColumns.empty());
    }
}

// Here the order is the reverse of a parameter refusal: the samples are drawn first and the
// missing scenario environment is noticed afterwards. The engine has moved on, but no term or
// store is registered.
TEST(RandomData, ANonStochasticEnvironmentRefusesAfterTheDraws) {
    Env env(false);
    env.futureCount = 10;
    const auto engine = randomEngine;
    try {
        env.bernoulli(0.5);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Creating random data for non-stochastic environment!\n");
    }
    EXPECT_NE(randomEngine, engine);
    EXPECT_TRUE(env.dataTerms.empty());
    EXPECT_TRUE(env.stochasticStores.empty());
}

// Hands out fixed rows, or throws when it has none.
class FixedRows : public Vekton::UserVectorDistribution {
public:
    explicit FixedRows(std::vector<std::vector<double>> r) : rows(std::move(r)) {}
    std::vector<std::vector<double>> sample_n(int count) override {
        // Records the request and then returns the rows whatever their number, so tests can supply
        // too many or too few.
        asked = count;
        if (rows.empty()) throw std::runtime_error("sampler failed");
        return rows;
    }
    std::vector<std::vector<double>> rows;
    int asked = 0;
};

TEST(UserVectorDistribution, EachComponentBecomesRandomData) {
    Env env(true);
    env.futureCount = 3;
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
    // The first row sets the number of components to two. The 99 in the third row and the whole
    // fourth row are surplus and are ignored. The sampler lives on the stack, so the environment
    // must not take ownership of it.
    FixedRows sampler({{1, 10}, {2, 20}, {3, 30, 99}, {4, 40}});
    const std::vector<TermWrapper*> handles = env.userVectorDistribution(&sampler);
    EXPECT_EQ(sampler.asked, 3);
    ASSERT_EQ(handles.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        // Component 0 holds 1, 2, 3 over the futures and component 1 holds 10, 20, 30; slot 1
        // therefore shows 2 or 20.
        const double scale = k == 0 ? 1 : 10;
        EXPECT_EQ(env.getValues(handles[k]->main), (std::vector<double>{scale, 2 * scale, 3 * scale}));
        EXPECT_EQ(handles[k]->slotValue(1).toDouble(), 2 * scale);
    }
}

TEST(UserVectorDistribution, RefusesIncompleteRowsAndPassesSamplerErrorsThrough) {
    struct Case {
        std::vector<std::vector<double>> rows;
        std::string text;
    };
    const std::string incomplete =
        "Error in user_vector_distribution! sample_n must return one sample per future, each as long as the first!\n";
    Env env(true);
    env.futureCount = 3;
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
    // The first case has two rows for three futures, the second has a row shorter than the first
    // one. The empty list makes the sampler throw, and its message must arrive unchanged.
    for (const Case& c : std::vector<Case>{{{{1, 2}, {3, 4}}, incomplete},
                                           {{{1, 2}, {3}, {5, 6}}, incomplete},
                                           {{}, "sampler failed"}}) {
        const model_test::Snapshot before(env);
        FixedRows sampler(c.rows);
        try {
            env.userVectorDistribution(&sampler);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        // Rows are checked before the first component is registered, so no partial set of
        // components remains.
        EXPECT_TRUE(model_test::Snapshot(env) == before);
        EXPECT_TRUE(env.stochasticStores.empty());
    }
}

TEST(UserVectorDistribution, NoComponentsMakeNothingEvenWithoutScenarioEnvironment) {
    Env env(false);
    env.futureCount = 2;
    // Two rows satisfy the two futures, but they hold no components. No random data is created, so
    // the refusal for a missing scenario environment does not arise.
    FixedRows sampler({{}, {}});
    EXPECT_TRUE(env.userVectorDistribution(&sampler).empty());
}

}  // namespace
