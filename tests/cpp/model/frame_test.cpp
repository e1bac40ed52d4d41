/*
 * Checks which scenario copies the environment's factories attach to a handle: none without a
 * scenario environment, one shared copy over deterministic inputs, one column of slots once an
 * input is random. Each test builds its own Env, calls a factory and compares the handle's main
 * term with scenarioTerms, column() and slotValue(). Registry sizes taken before a call show what
 * that call registered. Where a test sets sampledCount, it does so before randomHandle, which
 * reads it to decide how many copies to make.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "api/aggregator_type.h"
#include "core/constant_data.h"
#include "model/model_fixture.h"

namespace model_test {
namespace {

using DataStructures::Value;

struct ConstantCase {
    // Becomes part of the generated test's name, so it must be unique in the suite and hold only
    // letters, digits or underscores.
    const char* name;
    Value value;
};

class MakeConstant : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(MakeConstant, KeepsKindAndFlagInBothEnvironments) {
    const Value& v = GetParam().value;
    for (bool stochastic : {false, true}) {
        Env env(stochastic);
        // Sizes are compared with this starting point, so the test holds whatever a new Env has
        // already registered.
        const Registries before(env);
        TermWrapper* h = env.makeConstant(v);
        EXPECT_EQ(env.wrappers.size(), before.wrappers + 1);
        EXPECT_EQ(env.wrappers.back(), h);
        EXPECT_EQ(env.dataTerms.size(), before.dataTerms + 1);
        if (stochastic) {
            // An absolute count works here because the scenario environment is new in this pass:
            // the constant's copy is its one datum.
            EXPECT_EQ(env.scenarioEnv->dataTerms.size(), 1u);
        }
        // Stops the test before h->main is dereferenced below; a null main fails here too.
        ASSERT_NE(dynamic_cast<Vekton_Impl::ConstantData*>(h->main), nullptr);
        EXPECT_EQ(h->main->env, &env);
        EXPECT_EQ(h->main->current.kind(), v.kind());
        EXPECT_EQ(h->main->current.toDouble(), v.toDouble());
        // Compared apart from the number, so the case holding 1e8 with flag 1 must keep both.
        EXPECT_EQ(h->main->current.undefined, v.undefined);
        if (!stochastic) {
            EXPECT_TRUE(h->scenarioTerms.empty());
            continue;
        }
        ASSERT_EQ(h->scenarioTerms.size(), 1u);
        Term* copy = h->scenarioTerms[0];
        EXPECT_EQ(copy->env, env.scenarioEnv.get());
        EXPECT_EQ(copy->current.kind(), v.kind());
        EXPECT_EQ(copy->current.toDouble(), v.toDouble());
        EXPECT_EQ(copy->current.undefined, v.undefined);
        // Slot 299 lies far past the single entry of scenarioTerms, so the lookup must fall back
        // to the shared copy instead of indexing the vector.
        EXPECT_EQ(h->scenarioTerm(299), copy);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, MakeConstant,
                         ::testing::Values(ConstantCase{"bool", Value(true)}, ConstantCase{"integer", Value(7LL, 0)},
                                           ConstantCase{"double", Value(2.5, 0)},
                                           ConstantCase{"undefined", Value(1e8, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The inputs rule: one shared copy over deterministic inputs; as soon as one
// input is random, one column of slots (these kinds have a slot form)
// registered with the shared copy of the other input and with each slot's
// copy of the random input, in slot order.
struct InputsRuleCase {
    const char* name;
    // A plain function pointer, so the lambdas given below must capture nothing.
    TermWrapper* (*make)(Env&, TermWrapper*, TermWrapper*);
};

class InputsRule : public ::testing::TestWithParam<InputsRuleCase> {};

TEST_P(InputsRule, CopiesFollowTheInputs) {
    Env env(true);
    env.sampledCount = 5;
    TermWrapper* a = env.makeConstant(Value(1LL, 0));
    // The variable counts as a deterministic input, which keeps det on the one-copy side of the
    // rule.
    TermWrapper* b = env.makeVariable(0, 0, 10, true, 2.0);

    TermWrapper* det = GetParam().make(env, a, b);
    EXPECT_TRUE(det->main->deterministic);
    ASSERT_EQ(det->scenarioTerms.size(), 1u);
    // The copy must read its inputs' scenario copies; wired to their main terms, it would follow
    // the wrong environment.
    EXPECT_EQ(inputOf(det->scenarioTerms[0], 0), a->scenarioTerms[0]);
    EXPECT_EQ(inputOf(det->scenarioTerms[0], 1), b->scenarioTerms[0]);
    EXPECT_EQ(det->scenarioTerms[0]->current.toDouble(), det->main->current.toDouble());

    TermWrapper* r = randomHandle(env, 10);
    TermWrapper* mixed = GetParam().make(env, a, r);
    EXPECT_FALSE(mixed->main->deterministic);
    // Still one entry despite five slots, because the column stands for them all.
    EXPECT_EQ(mixed->scenarioTerms.size(), 1u);
    ASSERT_NE(mixed->column(), nullptr);
    EXPECT_EQ(mixed->column()->env, env.scenarioEnv.get());
    EXPECT_EQ(inputOf(mixed->column(), 0), a->scenarioTerms[0]);
    // Input 0 is the shared copy of a, so slot j sits at input 1 + j: slot 4 is input 5.
    for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(inputOf(mixed->column(), 1 + j), r->scenarioTerms[j]);
}

INSTANTIATE_TEST_SUITE_P(
    Factories, InputsRule,
    ::testing::Values(InputsRuleCase{"Aggregate",
                                     [](Env& env, TermWrapper* a, TermWrapper* b) {
                                         return env.aggregate(Vekton::Sum, {a, b});
                                     }},
                      InputsRuleCase{"Relation",
                                     [](Env& env, TermWrapper* a, TermWrapper* b) { return env.makeRelation(1, a, b); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frame, RandomCopiesCarryTheirOwnValues) {
    Env env(true);
    env.sampledCount = 3;
    TermWrapper* r = randomHandle(env, 10);
    TermWrapper* s = env.aggregate(Vekton::Sum, {env.makeConstant(Value(1LL, 0)), r});
    // Copy j of r holds 10 + j and the constant adds 1, so slot 2 gives 13.
    for (std::uint64_t j = 0; j < 3; ++j) EXPECT_EQ(s->slotValue(j).toDouble(), 11.0 + static_cast<double>(j));
}

TEST(Frame, EmptyInputListGivesOneCopy) {
    Env env(true);
    // With no inputs none is random, so the deterministic side applies and the sum is 0.
    TermWrapper* h = env.aggregate(Vekton::Sum, {});
    ASSERT_EQ(h->scenarioTerms.size(), 1u);
    EXPECT_EQ(h->main->current.toDouble(), 0.0);
}

TEST(Frame, NothingIsMirroredWithoutScenarioEnvironment) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 1, false, 0);
    TermWrapper* c = env.makeConstant(Value(1LL, 0));
    TermWrapper* s = env.aggregate(Vekton::Sum, {x, c});
    TermWrapper* rel = env.makeRelation(0, x, c);
    // x and c have no copies themselves, so the factories behind s and rel must cope with inputs
    // whose scenarioTerms are empty.
    for (TermWrapper* h : {x, c, s, rel}) EXPECT_TRUE(h->scenarioTerms.empty());
}

// A handle made with fewer slots than a later factory builds cannot feed the
// extra slots; the refused factory leaves both environments as they were.
TEST(Frame, CopyCountMismatchIsRefusedAndLeavesNothing) {
    Env env(true);
    env.sampledCount = 150;
    TermWrapper* r = randomHandle(env, 0);
    // Raising the count adds nothing to r, which keeps the 150 copies it was built with.
    env.sampledCount = 300;
    // Taken after r exists, so only what the refused factory leaves behind could make a
    // difference.
    const Snapshot before(env);
    testing::internal::CaptureStdout();
    try {
        env.aggregate(Vekton::Sum, {r});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // Searching from position 0 for a match at 0 tests the prefix alone; the rest of the
        // message may vary.
        EXPECT_EQ(std::string(e.what()).rfind("Vekton Internal Error! Please report 501 to ", 0), 0u) << e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "150 <> 150\n");
    EXPECT_TRUE(Snapshot(env) == before);
}

}  // namespace
}  // namespace model_test
