// The scenario aggregators in both environments: over the futures after a
// layered evaluation, over the scenario slots at once; refusals change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "engine/env.h"
#include "model_fixture.h"

namespace {

using DataStructures::Value;
using model_test::Snapshot;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

constexpr int futures = 400;
constexpr int slots = 6;

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

// Divides by n, the population form; the sample form in the cases below is derived from it.
double variance(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return s / static_cast<double>(v.size());
}

class ScenarioAggregation : public testing::Test {
protected:
    // The counts, the sample indices and the seed come before the random variable, whose values
    // are read back from the store right after it is made. Slot i is mapped to future i, so the
    // first six stored values are the ones the slots see.
    void SetUp() override {
        env.futureCount = futures;
        env.sampledCount = slots;
        env.sampleIndices.assign(slots, 0);
        for (int i = 0; i < slots; ++i) env.sampleIndices[i] = i;
        Corrobane::seedRandom(99);
        r = env.continuousUniform(0.5, 2.0);
        for (const Value& v : env.stochasticStores[0].values) all.push_back(v.toDouble());
        sampled.assign(all.begin(), all.begin() + slots);
    }
    // Both values of an aggregator: over the futures (after a layered
    // evaluation) and over the scenario slots.
    std::pair<double, double> both(TermWrapper* h) {
        EXPECT_TRUE(h->main->deterministic);
        EXPECT_EQ(h->scenarioTerms.size(), 1u);
        // The slot value is there as soon as the aggregator is built, whereas the value over the
        // futures is read only after the change stacks are allocated and evaluate has run.
        const double overSlots = h->scenarioTerms[0]->current.toDouble();
        env.allocateChangeStacks();
        env.evaluate(false);
        return {h->main->current.toDouble(), overSlots};
    }

    Env env{true};
    TermWrapper* r = nullptr;
    std::vector<double> all, sampled;
};

TEST_F(ScenarioAggregation, StatisticsAgreeInBothEnvironments) {
    struct Case {
        int code;
        std::function<double(const std::vector<double>&)> statistic;
    };
    // Each statistic is computed twice, from all 400 values and from the six sampled ones. The
    // sample variance rescales the population form by n / (n - 1), which is 6 / 5 over the slots
    // and 400 / 399 over the futures.
    const std::vector<Case> cases = {
        {Vekton::Mean, mean},
        {Vekton::Max, [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }},
        {Vekton::Min, [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }},
        {Vekton::Variance, variance},
        {Vekton::STDEV, [](const std::vector<double>& v) { return std::sqrt(variance(v)); }},
        {Vekton::Sample_Variance,
         [](const std::vector<double>& v) { return variance(v) * v.size() / (v.size() - 1.0); }},
    };
    for (const Case& c : cases) {
        const auto [overFutures, overSlots] = both(env.aggregateScenarios(r, c.code));
        EXPECT_NEAR(overFutures, c.statistic(all), 1e-12) << c.code;
        EXPECT_NEAR(overSlots, c.statistic(sampled), 1e-12) << c.code;
    }
}

TEST_F(ScenarioAggregation, QuantileAndTailMeanCountTheirOwnValues) {
    for (double ratio : {0.0, 0.5, 1.0}) {
        std::vector<double> ordered = sampled;
        std::sort(ordered.begin(), ordered.end());
        // The product is cut down to a whole number: ratios 0, 0.5 and 1 give k = 0, 3 and 6.
        const int k = static_cast<int>(slots * ratio);
        // The quantile is the value at index k, held to the last index: 0, 3 and 5.
        const int place = std::min(k, slots - 1);
        // The tail mean takes the smallest values up to index k, but at least two and at most all
        // six: 2, 4 and 6 values.
        const int count = std::min(std::max(k, 1), slots - 1) + 1;
        double tail = 0;
        for (int i = 0; i < count; ++i) tail += ordered[i];
        EXPECT_NEAR(env.aggregateQuantile(r, ratio, false)->scenarioTerms[0]->current.toDouble(), ordered[place],
                    1e-12);
        EXPECT_NEAR(env.aggregateCvar(r, ratio, false)->scenarioTerms[0]->current.toDouble(), tail / count, 1e-12);
    }
}

TEST_F(ScenarioAggregation, RelativeFrequencyOverTheSlotsIsADouble) {
    TermWrapper* share = env.aggregateRelativeFrequency(Value(1.0, 0), r, 1);
    double met = 0;
    // A comparison adds 1 when it is met, so met / slots is the share of slot values of at least
    // 1.0.
    for (double x : sampled) met += x >= 1.0;
    EXPECT_TRUE(share->scenarioTerms[0]->current.isDouble());
    EXPECT_NEAR(share->scenarioTerms[0]->current.toDouble(), met / slots, 1e-12);
}

TEST_F(ScenarioAggregation, RefusalsBuildNothing) {
    TermWrapper* constant = env.makeConstant(Value(1.0, 0));
    const Snapshot before(env);
    // Refused are a deterministic input, an aggregator code that is not accepted here, a random
    // value as the threshold, a ratio above 1 and a choice from an empty list.
    const std::vector<std::function<void()>> refused = {
        [&] { env.aggregateScenarios(constant, Vekton::Mean); },
        [&] { env.aggregateScenarios(r, Vekton::Sum); },
        [&] { env.aggregateScenarios(r, 17); },
        [&] { env.aggregateScenarios(r, -1); },
        [&] { env.aggregateRelativeFrequency(r, r, 0); },
        [&] { env.aggregateRelativeFrequency(Value(1LL, 0), constant, 0); },
        [&] { env.aggregateCvar(r, 1.5, false); },
        [&] { env.aggregateQuantile(constant, 0.5, false); },
        [&] { env.ithValue(0LL, {}, false); },
    };
    for (const auto& call : refused) {
        EXPECT_THROW(call(), std::runtime_error);
        EXPECT_TRUE(Snapshot(env) == before);
    }
}

}  // namespace
