#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "core/future_values.h"
#include "engine/env.h"
#include "engine/index_sample.h"
#include "engine_fixture.h"

namespace {

using namespace engine_test;
using Vekton_Impl::MutableData;

// A stochastic environment of 40 futures, 5 scenario slots and two random
// data terms: one stochastic (future f holds 10 f) and one that is not (7).
class Resampling : public testing::Test {
protected:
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
            std::vector<MutableData*> copies;
            for (int slot = 0; slot < env.sampledCount; ++slot)
                copies.push_back(new MutableData(env.scenarioEnv.get(), 0, 0, Value()));
            env.randomDataCopies.push_back(copies);
        }
    }

    Env env{true};
};

TEST_F(Resampling, SlotsTakeAnIncreasingSampleAndReloadTheirRandomData) {
    Corrobane::seedRandom(4242);
    Vekton_Impl::IndexSample sample(40, 5);
    sample.draw();
    const auto after = Corrobane::randomEngine;

    Corrobane::seedRandom(4242);
    env.resampleFutures();
    EXPECT_EQ(env.sampleIndices, sample.chosen);
    EXPECT_EQ(Corrobane::randomEngine, after);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(env.randomDataCopies[0][slot]->current.toInteger(), 10LL * sample.chosen[slot]);
        EXPECT_EQ(env.randomDataCopies[1][slot]->current.toInteger(), 7);
    }
}

TEST(ResamplingDeterministic, OnlyTheSampleChanges) {
    Env env(false);
    env.futureCount = 1000;
    Corrobane::seedRandom(5);
    env.resampleFutures();
    EXPECT_EQ(env.sampleIndices.size(), 300u);
    EXPECT_TRUE(std::is_sorted(env.sampleIndices.begin(), env.sampleIndices.end()));
    EXPECT_NE(env.sampleIndices.back(), 299);
}

TEST(LayeredEvaluation, OneLayerIsOnePropagationOfTheMainModel) {
    Env env(true);
    TermWrapper* a = dataHandle(env, Value(1LL, 0));
    TermWrapper* sum = sumHandle(env, {a});
    env.allocateChangeStacks();
    for (bool sampled : {false, true}) {
        datum(a)->setValue(Value(sampled ? 5LL : 3LL, 0));
        datum(a, 1)->setValue(Value(9LL, 0));
        env.evaluated = false;
        env.evaluate(sampled);
        EXPECT_TRUE(env.evaluated);
        EXPECT_EQ(valueOf(sum), sampled ? 5 : 3);
        EXPECT_EQ(valueOf(sum, 1), 1);  // the scenario copy waits
    }
}

TEST(LayerMessages, QueuedForTheLayerAndTheCurrentFuture) {
    Env env(false);
    env.layerMessages.assign(2, std::vector<std::vector<Vekton_Impl::LayerMessage>>(3));
    env.currentFuture = 1;
    testing::internal::CaptureStdout();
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
