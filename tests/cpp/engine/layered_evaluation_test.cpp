/*
 * Checks how Env draws the sampled futures, evaluates a model layer by layer and queues messages
 * for its layers. Two fixtures build small models by hand, with random data, stores and
 * transductors wired straight into Env's public fields, and the tests then call resampleFutures,
 * evaluate or addLayerMessage and read the terms and stores back. Terms have a main version and,
 * in a stochastic Env, a scenario copy, reached here with index 1. Models with terms call
 * allocateChangeStacks once their terms are built and before evaluate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "core/data_column.h"
#include "core/future_values.h"
#include "core/transductor.h"
#include "engine/env.h"
#include "engine/index_sample.h"
#include "engine_fixture.h"
#include "structures/condition_probe.h"

namespace {

using namespace engine_test;
using Vekton_Impl::MutableData;

// A stochastic environment of 40 futures, 5 scenario slots and two random
// data terms: one stochastic (future f holds 10 f) and one that is not (7).
class Resampling : public testing::Test {
protected:
    // Store 0 becomes the drawn data and store 1 the fixed data, and randomDataColumns follows the
    // same order, so one index serves both. The load pair takes dataTerms.size() before the data
    // term is constructed, because that is the index meant for the new term; swapping the two
    // statements would record a different one.
    void SetUp() override {
        env.futureCount = 40;
        env.sampledCount = 5;
        env.sampleIndices = {0, 1, 2, 3, 4};
        Vekton_Impl::FutureValues drawn;
        drawn.stochastic = true;
        for (int f = 0; f < env.futureCount; ++f) drawn.add(Value(10LL * f, 0));
        Vekton_Impl::FutureValues fixed;
        fixed.add(Value(7LL, 0));
        env.stochasticStores = {drawn, fixed};
        for (int store = 0; store < 2; ++store) {
            env.loadPairs[0].push_back({static_cast<int>(env.dataTerms.size()), store});
            new MutableData(&env, 0, 0, Value());
            env.randomDataColumns.push_back(new Vekton_Impl::DataColumn(
                    env.scenarioEnv.get(), std::vector<Value>(static_cast<std::size_t>(env.sampledCount), Value())));
        }
    }

    Env env{true};
};

// The expected sample is drawn first from the same seed. Comparing the engine state afterwards
// shows that resampleFutures makes the draws of one IndexSample and no others.
TEST_F(Resampling, SlotsTakeAnIncreasingSampleAndReloadTheirRandomData) {
    Corrobane::seedRandom(4242);
    Vekton_Impl::IndexSample sample(40, 5);
    sample.draw();
    const auto after = Corrobane::randomEngine;

    Corrobane::seedRandom(4242);
    env.resampleFutures();
    EXPECT_EQ(env.sampleIndices, sample.chosen);
    EXPECT_EQ(Corrobane::randomEngine, after);
    // Slot s must hold the value of the future it was given: if chosen[1] is 12, slot 1 reads 120
    // in the first column, and 7 in the second whatever the future.
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(env.randomDataColumns[0]->slots()->cell(slot).current.toInteger(), 10LL * sample.chosen[slot]);
        EXPECT_EQ(env.randomDataColumns[1]->slots()->cell(slot).current.toInteger(), 7);
    }
}

TEST(ResamplingDeterministic, OnlyTheSampleChanges) {
    Env env(false);
    env.futureCount = 1000;
    Corrobane::seedRandom(5);
    env.resampleFutures();
    EXPECT_EQ(env.sampleIndices.size(), 300u);
    EXPECT_TRUE(std::is_sorted(env.sampleIndices.begin(), env.sampleIndices.end()));
    // The plain run 0, 1, ..., 299 is sorted too and has the right size, but it ends in 299, so
    // another last index tells a drawn sample from it.
    EXPECT_NE(env.sampleIndices.back(), 299);
}

// With a single layer the sampled flag makes no difference: both passes update the main sum, to 3
// and then 5. The scenario copy of the sum keeps its initial 1 although its input was set to 9.
TEST(LayeredEvaluation, OneLayerIsOnePropagationOfTheMainModel) {
    Env env(true);
    TermWrapper* a = dataHandle(env, Value(1LL, 0));
    TermWrapper* sum = sumHandle(env, {a});
    env.allocateChangeStacks();
    for (bool sampled : {false, true}) {
        datum(a)->setValue(Value(sampled ? 5LL : 3LL, 0));
        datum(a, 1)->setValue(Value(9LL, 0));
        // Cleared by hand so that the check below proves this call set it, not the previous pass.
        env.evaluated = false;
        env.evaluate(sampled);
        EXPECT_TRUE(env.evaluated);
        EXPECT_EQ(valueOf(sum), sampled ? 5 : 3);
        EXPECT_EQ(valueOf(sum, 1), 1);  // the scenario copy waits
    }
}

// The mean of a store's values.
Value meanOf(const Vekton_Impl::FutureValues& store) {
    // The store must hold at least one value, since the sum is divided by its size.
    double sum = 0;
    for (const Value& v : store.values) sum += v.toDouble();
    return Value(sum / static_cast<double>(store.values.size()), 0);
}

// Random data r on layer 0, x = r + a, and on layer 1 the mean of x over the
// futures plus a plus r (read on the top layer in future 0).
class TwoLayers : public testing::Test {
protected:
    // The order matters: x must exist before its store can be requested, the transductor needs
    // that store's index, and top needs the transductor's output. Reading that output is what puts
    // top on layer 1.
    void SetUp() override {
        env.futureCount = 5;
        env.sampledCount = 2;
        env.sampleIndices = {0, 1};
        r = env.makeRealRandomData(samples);
        a = dataHandle(env, Value(10LL, 0));
        x = new InputSum(&env, {r->main, a->main});
        env.setLayerCount(2, env.futureCount);
        mean = new Vekton_Impl::ScenarioTransductor(&env, 1, env.stochasticStoreIndex(x), meanOf);
        env.scenarioTransductors[1].push_back(mean);
        top = new InputSum(&env, {mean->output, a->main, r->main});
        env.allocateChangeStacks();
    }

    // The top term computed directly from the samples and a.
    double direct(double added) const {
        double sum = 0;
        for (double s : samples) sum += s + added;
        // For a = 10 the samples sum to 6.75, so the mean of x is 11.35 and the result 11.35 + 10
        // + 1.5 = 22.85.
        return sum / static_cast<double>(samples.size()) + added + samples[0];
    }

    const std::vector<double> samples{1.5, -2, 4, 0.25, 3};
    Env env{true};
    TermWrapper* r = nullptr;
    TermWrapper* a = nullptr;
    InputSum* x = nullptr;
    Vekton_Impl::ScenarioTransductor* mean = nullptr;
    InputSum* top = nullptr;
};

// Two values of a are run so that the second pass starts from a filled store: it must be refilled
// with five values, not extended to ten. The stored sums are compared exactly because these
// samples plus 10 or 20 are exact in binary, while the mean is allowed rounding.
TEST_F(TwoLayers, EvaluateLayerByLayerOverTheFutures) {
    EXPECT_EQ(top->layer, 1);
    EXPECT_EQ(mean->output->current.toDouble(), 0.0);  // the store held its single 0
    for (long long added : {10LL, 20LL}) {
        datum(a)->setValue(Value(added, 0));
        const double before = top->current.toDouble();
        env.evaluate(true);  // the scenario environment only
        EXPECT_EQ(top->current.toDouble(), before);
        env.evaluate(false);
        EXPECT_DOUBLE_EQ(top->current.toDouble(), direct(static_cast<double>(added)));
        const auto& stored = env.stochasticStores[env.storeIndexOfTerm.at(x)].values;
        ASSERT_EQ(stored.size(), samples.size());
        for (std::size_t f = 0; f < samples.size(); ++f) EXPECT_EQ(stored[f].toDouble(), samples[f] + added);
    }
}

TEST_F(TwoLayers, TheTopLayerDeliversTheMessagesOfFutureZeroOnly) {
    auto* probe = new condition_test::Probe(&env, *top, 1);
    // The input number equals the future, so the probe's log tells which message arrived. The one
    // for future 2 must stay queued.
    for (int future : {0, 2}) {
        env.currentFuture = future;
        env.addLayerMessage(1, probe, future, true);
    }
    env.evaluate(false);
    EXPECT_EQ(probe->log, (std::vector<condition_test::Call>{{0, true}}));
    EXPECT_TRUE(env.layerMessages[1][0].empty());
    EXPECT_EQ(env.layerMessages[1][2].size(), 1u);
}

TEST(LayeredEvaluationSampled, WithoutScenarioEnvironmentLayerZeroRunsTheSampledFutures) {
    Env env(false);
    env.futureCount = 4;
    env.sampledCount = 2;
    // The order is deliberately not increasing: x's store is filled by sample position, so it
    // reads 300 for future 3 and then 100 for future 1.
    env.sampleIndices = {3, 1};
    Vekton_Impl::FutureValues drawn;
    drawn.stochastic = true;
    for (long long f = 0; f < 4; ++f) drawn.add(Value(100 * f, 0));
    env.stochasticStores.push_back(drawn);
    env.loadPairs[0].push_back({static_cast<int>(env.dataTerms.size()), 0});
    auto* r = new MutableData(&env, 0, 0, Value(0LL, 0));
    r->deterministic = false;
    auto* x = new InputSum(&env, {r});
    env.setLayerCount(2, env.futureCount);
    const int store = env.stochasticStoreIndex(x);
    env.allocateChangeStacks();
    env.evaluate(true);
    const auto& stored = env.stochasticStores[store].values;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].toInteger(), 300);
    EXPECT_EQ(stored[1].toInteger(), 100);
}

TEST(LayerMessages, QueuedForTheLayerAndTheCurrentFuture) {
    Env env(false);
    env.layerMessages.assign(2, std::vector<std::vector<Vekton_Impl::LayerMessage>>(3));
    env.currentFuture = 1;
    testing::internal::CaptureStdout();
    // A null term is enough because nothing is evaluated, so the messages are queued but not
    // delivered. Of the three calls just the one with input -1 prints a line; deactivating input 4
    // is silent.
    env.addLayerMessage(1, nullptr, 2, true);
    env.addLayerMessage(1, nullptr, -1, false);
    env.addLayerMessage(1, nullptr, 4, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "deactivate message to term 0 on layer 1\n");
    const auto& queued = env.layerMessages[1][1];
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].input, 2);
    EXPECT_TRUE(queued[0].activate);
    EXPECT_EQ(queued[1].input, -1);
    EXPECT_EQ(queued[2].input, 4);
    EXPECT_FALSE(queued[2].activate);
    EXPECT_TRUE(env.layerMessages[1][0].empty());
}

}  // namespace
