/*
 * Builds scalar products through the environment and checks their values and the number of
 * scenario copies. The handle list holds both vectors back to back, so its first half is
 * multiplied with its second half. Deterministic entries need one shared copy, a random entry
 * needs one per slot, and without a scenario environment there is none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/model_fixture.h"
#include "stochastic/scalar_product.h"

namespace model_test {
namespace {

using DataStructures::Value;

TEST(ScalarProductFactory, OneSharedCopyOverDeterministicInputs) {
    Env env(true);
    std::vector<TermWrapper*> handles;
    for (long long v : {1, 2, 3, 4, 5, 6}) handles.push_back(env.makeConstant(Value(v, 0)));
    TermWrapper* h = env.scalarProduct(handles);
    EXPECT_NE(dynamic_cast<Vekton_Impl::ScalarProduct*>(h->main), nullptr);
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_EQ(h->main->current.toInteger(), 32);
    ASSERT_EQ(h->scenarioTerms.size(), 1u);
    EXPECT_EQ(h->scenarioTerms[0]->current.toInteger(), 32);
    EXPECT_EQ(env.wrappers.back(), h);
}

TEST(ScalarProductFactory, OneCopyPerSlotOverARandomEntry) {
    Env env(true);
    TermWrapper* x = env.makeConstant(Value(2LL, 0));
    TermWrapper* y = randomHandle(env, 10.0);
    TermWrapper* h = env.scalarProduct({x, y});
    EXPECT_FALSE(h->main->deterministic);
    ASSERT_EQ(static_cast<int>(h->scenarioTerms.size()), env.sampledCount);
    // The random handle holds 10 + j in slot j, so slot 1 gives 2 * 11 = 22.
    for (int j : {0, 1, env.sampledCount - 1})
        EXPECT_EQ(h->scenarioTerms[static_cast<std::size_t>(j)]->current.toDouble(), 2.0 * (10.0 + j));
}

TEST(ScalarProductFactory, EmptyVectorsGiveAnInputlessTerm) {
    Env env(true);
    TermWrapper* h = env.scalarProduct({});
    EXPECT_EQ(h->main->current.toInteger(), 0);
    // Even an empty product gets its one shared copy.
    EXPECT_EQ(h->scenarioTerms.size(), 1u);
    // The input-less term works as an input of further terms.
    TermWrapper* s = env.aggregate(13, {h, env.makeConstant(Value(1LL, 0))});
    EXPECT_EQ(s->main->current.toInteger(), 1);
}

TEST(ScalarProductFactory, NothingIsMirroredWithoutAScenarioEnvironment) {
    Env env(false);
    TermWrapper* a = env.makeConstant(Value(1.5, 0));
    EXPECT_TRUE(env.scalarProduct({a, a})->scenarioTerms.empty());
}

}  // namespace
}  // namespace model_test
