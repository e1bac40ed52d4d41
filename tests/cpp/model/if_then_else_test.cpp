#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/aggregator_type.h"
#include "model/model_fixture.h"
#include "structures/if_then_else.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::IfTerm;

// One shared copy over deterministic handles; a column of slots with a
// random branch, where the deterministic condition's one copy serves every slot.
TEST(IfFactory, MirrorsByTheInputsRule) {
    Env env(true);
    TermWrapper* c = env.makeConstant(Value(true));
    TermWrapper* t = env.makeConstant(Value(2LL, 0));
    TermWrapper* o = env.makeVariable(0, 0, 10, true, 3);

    TermWrapper* fixed = env.if_({c, t, o});
    ASSERT_NE(dynamic_cast<IfTerm*>(fixed->main), nullptr);
    EXPECT_EQ(inputOf(fixed->main, 0), c->main);
    EXPECT_EQ(inputOf(fixed->main, 2), o->main);
    EXPECT_EQ(fixed->main->current.toDouble(), 2);
    ASSERT_EQ(fixed->scenarioTerms.size(), 1u);
    EXPECT_EQ(inputOf(fixed->scenarioTerms[0], 2), o->scenarioTerms[0]);

    TermWrapper* random = randomHandle(env, 1.0);
    TermWrapper* varying = env.if_({c, random, o});
    EXPECT_FALSE(varying->main->deterministic);
    // One column of slots over the condition's and the other branch's one
    // copy, and each slot's copy of the random branch in between.
    const auto slots = static_cast<std::size_t>(env.sampledCount);
    ASSERT_NE(varying->column(), nullptr);
    EXPECT_EQ(varying->scenarioTerms.size(), 1u);
    ASSERT_EQ(varying->scenarioCount(), slots);
    EXPECT_EQ(inputOf(varying->column(), 0), c->scenarioTerms[0]);
    EXPECT_EQ(inputOf(varying->column(), 1 + slots), o->scenarioTerms[0]);
    for (std::size_t j : {std::size_t{0}, std::size_t{7}, slots - 1}) {
        EXPECT_EQ(inputOf(varying->column(), 1 + j), random->scenarioTerms[j]);
        EXPECT_EQ(varying->slotValue(j).toDouble(), 1.0 + static_cast<double>(j));
    }
}

// A choice by a comparison of random data between their product with a
// variable and the variable, summed and averaged over the slots: every
// slot's value lies in columns, and no term stands for a single slot.
TEST(IfFactory, OverColumnsOfSlotsMakesNoTermForASingleSlot) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    GTEST_SKIP() << "the checks make copies over terms standing for single slots";
#endif
    Env env(true);
    TermWrapper* r = env.continuousUniform(0, 1);
    TermWrapper* x = env.makeVariable(0, 0, 10, true, 3);
    TermWrapper* high = TermWrapper::makeBinaryConstRight(12, r, Value(0.75, 0));
    TermWrapper* scaled = TermWrapper::makeAggregate(1, x, r);
    const std::size_t standing = env.scenarioEnv->dataTerms.size();
    TermWrapper* choice = env.if_({high, scaled, x});
    env.aggregateScenarios(env.aggregate(Vekton::Sum, {choice, high}), Vekton::Mean);
    ASSERT_NE(choice->column(), nullptr);
    EXPECT_EQ(env.scenarioEnv->dataTerms.size(), standing);
    for (int j = 0; j < env.sampledCount; ++j) {
        const auto slot = static_cast<std::uint64_t>(j);
        const TermWrapper* chosen = high->slotValue(slot).toBool() ? scaled : x;
        EXPECT_EQ(choice->slotValue(slot).toDouble(), chosen->slotValue(slot).toDouble()) << "slot " << j;
    }
}

TEST(IfFactory, WithoutScenarioEnvironmentMakesNoCopies) {
    Env env(false);
    TermWrapper* c = env.makeVariable(1, 0, 1, false, 0);
    TermWrapper* h = env.if_({c, env.makeConstant(Value(1.5, 0)), env.makeConstant(Value(-1LL, 0))});
    EXPECT_EQ(h->main->current.toDouble(), -1);
    EXPECT_TRUE(h->scenarioTerms.empty());
}

}  // namespace
}  // namespace model_test
