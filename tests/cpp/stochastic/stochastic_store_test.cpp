/*
 * Checks how a stochastic environment keeps the value of a term for each future. A term gets one
 * store on first request, data terms on higher layers replay that store, and getValues evaluates
 * the futures when needed and reads the store back. The tests share a small model with one random
 * and one deterministic datum, so expected values are the random ones plus a constant. Control
 * depends on env.evaluated: while it is true, stored values are reused, except that a newly made
 * store must still be filled.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine_test;
using Vekton_Impl::MutableData;

// A stochastic environment of 4 futures and 2 scenario slots with one random
// datum r (1, 2, 3, 4) and x = r + a over a deterministic datum a.
class Stores : public testing::Test {
protected:
    // The future count, slot count and indices are set before the random datum is made, which
    // brings one value for each of the four futures.
    void SetUp() override {
        env.futureCount = 4;
        env.sampledCount = 2;
        env.sampleIndices = {0, 1};
        r = env.makeRealRandomData({1, 2, 3, 4});
        a = dataHandle(env, Value(10LL, 0));
        x = new InputSum(&env, {r->main, a->main});
    }

    Env env{true};
    TermWrapper* r = nullptr;
    TermWrapper* a = nullptr;
    InputSum* x = nullptr;
};

TEST_F(Stores, OneStorePerTermStartingAtASingleZero) {
    // The count is compared with its value before the call, because the random datum of SetUp may
    // already own a store.
    const std::size_t before = env.stochasticStores.size();
    const int index = env.stochasticStoreIndex(x);
    // A second request must find the existing store, so the size below grows by one and not two.
    EXPECT_EQ(env.stochasticStoreIndex(x), index);
    ASSERT_EQ(env.stochasticStores.size(), before + 1);
    const Vekton_Impl::FutureValues& store = env.stochasticStores[index];
    ASSERT_EQ(store.values.size(), 1u);
    EXPECT_EQ(store.values[0].content.which(), Value::integerKind);
    EXPECT_EQ(store.values[0].toInteger(), 0);
    EXPECT_EQ(store.layer, 1);
    EXPECT_TRUE(store.stochastic);
    // The term is listed under layer 0, while its store has layer 1, the first layer that can
    // replay it.
    EXPECT_EQ(env.storeFeeds[0], (std::vector<std::pair<Term*, int>>{{x, index}}));
}

TEST_F(Stores, OneReplayingDataTermPerLayerSharingTheStore) {
    // Layers 1 and 2 have to exist before replaying terms are requested on them.
    env.setLayerCount(3, env.futureCount);
    MutableData* one = env.stochasticStoreTerm(x, 1);
    EXPECT_EQ(env.stochasticStoreTerm(x, 1), one);
    MutableData* two = env.stochasticStoreTerm(x, 2);
    EXPECT_NE(two, one);
    EXPECT_FALSE(one->deterministic);
    EXPECT_EQ(one->layer, 1);
    EXPECT_EQ(two->layer, 2);
    // The replaying term starts with the value of the first future, 1 + 10.
    EXPECT_EQ(one->current.toDouble(), 11.0);
    const int store = env.storeIndexOfTerm.at(x);
    // A load pair holds the index of a data term and the index of a store. Both layers name the
    // same store, but each has its own data term.
    EXPECT_EQ(env.loadPairs[1].back().second, store);
    EXPECT_EQ(env.loadPairs[2].back().second, store);
    EXPECT_EQ(env.dataTerms[env.loadPairs[2].back().first], two);
    EXPECT_EQ(env.layerMessages[2].size(), 4u);
}

TEST_F(Stores, GetValuesEvaluatesEveryFutureOnceUntilAChange) {
    EXPECT_EQ(env.getValues(r->main), (std::vector<double>{1, 2, 3, 4}));
    // The request itself raised the layer count from 1 to 2, since the replayed values live on
    // layer 1.
    EXPECT_EQ(env.layerCount, 2);
    EXPECT_EQ(env.getValues(x), (std::vector<double>{11, 12, 13, 14}));

    // Without a change the stored values are read again as they are.
    datum(a)->setValue(Value(20LL, 0));
    // Setting the datum does not clear env.evaluated here, so the values from a = 10 are still
    // returned.
    EXPECT_EQ(env.getValues(x), (std::vector<double>{11, 12, 13, 14}));
    env.evaluated = false;  // as a move of a decision variable leaves it
    EXPECT_EQ(env.getValues(x), (std::vector<double>{21, 22, 23, 24}));
}

TEST_F(Stores, AStoreMadeAfterAnEvaluationIsFilledBeforeItIsRead) {
    env.propagate();
    ASSERT_TRUE(env.evaluated);
    // The new store holds a single zero while env.evaluated is already true. Trusting that flag
    // alone would return the zero instead of four values.
    env.stochasticStoreIndex(x);
    EXPECT_EQ(env.getValues(x), (std::vector<double>{11, 12, 13, 14}));
}

TEST_F(Stores, DeterministicTermsHaveNoStore) {
    struct Case {
        std::string text;
        void (*call)(Env&, Term*);
    };
    for (const Case& c : std::vector<Case>{
             {"Creating a Stochastic Store for a deterministic term!\n",
              [](Env& e, Term* t) { e.stochasticStoreIndex(t); }},
             {"Cannot return distribution for a deterministic term!\n", [](Env& e, Term* t) { e.getValues(t); }}}) {
        // FAIL is reached only if the call does not throw. The text is compared exactly, including
        // its final line break.
        try {
            c.call(env, a->main);
            FAIL() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        // The refusal must come before anything is registered: no term is mapped to a store and no
        // layer is added.
        EXPECT_TRUE(env.storeIndexOfTerm.empty());
        EXPECT_EQ(env.layerCount, 1);
    }
}

TEST(StoresOfOneFuture, KeepOneValue) {
    Env env(true);
    env.futureCount = 1;
    env.sampledCount = 1;
    env.sampleIndices = {0};
    TermWrapper* r = env.makeIntegerRandomData({7});
    // With a single future the store is not marked stochastic, and reading it must still give
    // exactly one value.
    EXPECT_FALSE(env.stochasticStores[0].stochastic);
    EXPECT_EQ(env.getValues(r->main), (std::vector<double>{7}));
    EXPECT_EQ(env.getValues(r->main).size(), 1u);
}

}  // namespace
