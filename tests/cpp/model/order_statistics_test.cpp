#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "model/model_fixture.h"
#include "stochastic/order_statistic.h"

namespace model_test {
namespace {

using DataStructures::Value;

// The selector input of an order statistic.
Term* selectorOf(Term* statistic) { return inputOf(statistic, 0); }

TEST(OrderStatisticFactory, OneSharedCopyOverDeterministicInputs) {
    Env env(true);
    std::vector<TermWrapper*> values;
    for (long long v : {5, 7, 6}) values.push_back(env.makeConstant(Value(v, 0)));
    const std::vector<TermWrapper*> made = env.ithValue(env.makeConstant(Value(1LL, 0)), values, false);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->main->current.toDouble(), 6.0);
    EXPECT_EQ(made[1]->main->current.toInteger(), 2);
    ASSERT_EQ(made[0]->scenarioTerms.size(), 1u);
    ASSERT_EQ(made[1]->scenarioTerms.size(), 1u);
    auto* copy = dynamic_cast<Vekton_Impl::IthValue*>(made[0]->scenarioTerms[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(made[1]->scenarioTerms[0], copy->position);
    EXPECT_EQ(copy->current.toDouble(), 6.0);
}

// One random value makes the statistic random: one copy per slot, copy j over
// the random value's copy j, every copy reading the one scenario constant
// that holds the constant index.
TEST(OrderStatisticFactory, ARandomValueGivesOneCopyPerSlotSharingTheConstantIndex) {
    Env env(true);
    const std::vector<TermWrapper*> values{env.makeConstant(Value(0.5, 0)), randomHandle(env, 10.0)};
    const std::vector<TermWrapper*> made = env.ithValue(1LL, values, true);
    EXPECT_FALSE(made[0]->main->deterministic);
    ASSERT_EQ(static_cast<int>(made[0]->scenarioTerms.size()), env.sampledCount);
    ASSERT_EQ(static_cast<int>(made[1]->scenarioTerms.size()), env.sampledCount);
    Term* sharedIndex = selectorOf(made[0]->scenarioTerms[0]);
    EXPECT_EQ(sharedIndex->env, env.scenarioEnv.get());
    for (int j : {0, 1, env.sampledCount - 1}) {
        Term* copy = made[0]->scenarioTerms[static_cast<std::size_t>(j)];
        EXPECT_EQ(selectorOf(copy), sharedIndex);
        // The second largest of 0.5 and 10 + j is 0.5, at position 0.
        EXPECT_EQ(copy->current.toDouble(), 0.5);
        EXPECT_EQ(made[1]->scenarioTerms[static_cast<std::size_t>(j)]->current.toInteger(), 0);
    }
}

TEST(OrderStatisticFactory, NothingIsMirroredWithoutAScenarioEnvironment) {
    Env env(false);
    const std::vector<TermWrapper*> made = env.ithValue(0LL, {env.makeConstant(Value(3LL, 0))}, false);
    EXPECT_TRUE(made[0]->scenarioTerms.empty());
    EXPECT_TRUE(made[1]->scenarioTerms.empty());
    EXPECT_EQ(made[0]->main->current.toDouble(), 3.0);
}

}  // namespace
}  // namespace model_test
