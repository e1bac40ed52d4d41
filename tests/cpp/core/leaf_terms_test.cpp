/*
 * Checks how leaves of the term graph take a start value, round and repair it, and announce later
 * writes. The tests with a LoggingSum follow one path: build a leaf, put the sum on top, allocate
 * the change stacks, write the leaf and read env.waiting to see whether the sum was queued.
 * env.propagate() then carries a queued change upward. Refused ranges are checked by their message
 * and by what the environment still holds.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::VariableTerm;

TEST(VariableTerm, StartsAtItsLowerBoundRoundedIntoRangeForIntegralKinds) {
    struct Case {
        int kind;
        double lower, upper;
        double start, low, high;
        bool integral;
    };
    // Integral kinds shrink the bounds to the integers inside them, so [0.5, 3.2] becomes [1, 3].
    // The start is the rounded lower bound, moved up by one if it falls below the range: -2.5
    // rounds to -3 and is repaired to -2.
    const std::vector<Case> cases = {
        {Vekton_Impl::ordinalKind, 0.5, 3.2, 1, 1, 3, true},
        {Vekton_Impl::ordinalKind, 0.4, 3.2, 1, 1, 3, true},  // round(0.4) = 0, repaired up
        {Vekton_Impl::categoricalKind, -2.5, 4, -2, -2, 4, true},
        {Vekton_Impl::continuousKind, 0.5, 3.2, 0.5, 0.5, 3.2, false},
        {Vekton_Impl::weightKind, 0, 1, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        Env env(false);
        const VariableTerm& x = *new VariableTerm(&env, c.kind, c.lower, c.upper);
        EXPECT_EQ(x.current.toDouble(), c.start) << c.lower;
        EXPECT_EQ(x.current.isDouble(), !c.integral) << c.lower;
        // previous holds the lower bound as passed in, before rounding, so a new integral variable
        // can start with current 1 and previous 0.5.
        EXPECT_EQ(x.previous.toDouble(), c.lower);
        EXPECT_EQ(x.lowerBound, c.low);
        EXPECT_EQ(x.upperBound, c.high);
        EXPECT_EQ(x.depth, 0);
        EXPECT_EQ(x.layer, 0);
    }
}

TEST(VariableTerm, RefusedRangesLeaveTheEnvironmentUntouched) {
    const char* const noRange = "Decision variable declared with no range for making decisions\n";
    const char* const outside = "VariableTerm initialized with value outside of range!\n";
    struct Case {
        int kind;
        double lower, upper;
        const char* message;
    };
    // A range with a single admissible value is refused like an empty one: [0.5, 1.2] leaves only
    // the integer 1 and [2, 2] only one point.
    const std::vector<Case> cases = {
        {Vekton_Impl::ordinalKind, 0.5, 1.2, noRange},
        {Vekton_Impl::continuousKind, 2, 2, noRange},
        {Vekton_Impl::continuousKind, 3, 1, noRange},
        // Integral starts beyond the long long range saturate; the repair
        // step wraps instead of overflowing and the start is refused.
        {Vekton_Impl::ordinalKind, 1e19, 2e19, outside},
        {Vekton_Impl::categoricalKind, -3e19, -2e19, outside},
    };
    for (const Case& c : cases) {
        Env env(false);
        env.priorities.everyVariableListed = true;
        try {
            new VariableTerm(&env, c.kind, c.lower, c.upper);
            ADD_FAILURE() << "accepted [" << c.lower << ", " << c.upper << "]";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The constructor has to refuse before it registers the term: a throwing new expression
        // frees the storage, and an entry in variableTerms would then point at freed memory.
        EXPECT_TRUE(env.variableTerms.empty());
        EXPECT_TRUE(env.priorities.everyVariableListed);
    }
}

TEST(VariableTerm, AttachingInvalidatesThePerVariableTables) {
    Env env(false);
    env.priorities.everyVariableListed = true;
    auto* x = new VariableTerm(&env, Vekton_Impl::continuousKind, 0.0, 1.0);
    EXPECT_FALSE(env.priorities.everyVariableListed);
    EXPECT_EQ(env.variableTerms, (std::vector<VariableTerm*>{x}));
}

TEST(VariableTerm, SetValueRoundsIntegralKindsAndNotifiesOnlyOnChange) {
    struct Case {
        int kind;
        double x;
        double expected;
        bool isDouble;
    };
    const std::vector<Case> cases = {
        {Vekton_Impl::ordinalKind, 2.5, 3, false},
        {Vekton_Impl::ordinalKind, -2.5, -3, false},
        {Vekton_Impl::continuousKind, 2.5, 2.5, true},
    };
    for (const Case& c : cases) {
        Env env(false);
        auto* x = new VariableTerm(&env, c.kind, -10.0, 10.0);
        auto* sum = new testsupport::LoggingSum(&env, {x});
        env.allocateChangeStacks();
        x->current.undefined = 1;
        x->setValue(c.x);
        EXPECT_EQ(x->current.toDouble(), c.expected);
        EXPECT_EQ(x->current.isDouble(), c.isDouble);
        EXPECT_EQ(x->current.undefined, 0);
        // The start was -10, so this write is a change and queues the one dependent. The second
        // write rounds 2.5 to the 3 already held and queues nothing.
        EXPECT_EQ(env.waiting.size(), 1);
        env.propagate();
        EXPECT_EQ(sum->current.toDouble(), c.expected);
        x->setValue(c.x);  // the same value again
        EXPECT_EQ(env.waiting.size(), 0);
    }
}

TEST(VariableTerm, ResetValueTellsNobody) {
    Env env(false);
    auto* x = new VariableTerm(&env, Vekton_Impl::ordinalKind, 0.0, 10.0);
    new testsupport::LoggingSum(&env, {x});
    env.allocateChangeStacks();
    // current and previous both become the rounded 5, so no difference between them is left behind
    // as an unannounced change.
    x->resetValue(4.6);
    EXPECT_EQ(x->current.toDouble(), 5.0);
    EXPECT_FALSE(x->current.isDouble());
    EXPECT_EQ(x->previous.toDouble(), 5.0);
    EXPECT_EQ(env.waiting.size(), 0);
}

TEST(VariableTerm, InitialValueFormsRoundAndRepair) {
    Env env(false);
    auto* position = new VariableTerm(&env, 0.0, 4.0, 2);
    EXPECT_EQ(position->kind, Vekton_Impl::permutationKind);
    EXPECT_EQ(position->current.toInteger(), 2);
    auto* ordinal = new VariableTerm(&env, Vekton_Impl::ordinalKind, 0.0, 5.0, 5.4);
    EXPECT_EQ(ordinal->current.toInteger(), 5);
    auto* repaired = new VariableTerm(&env, Vekton_Impl::ordinalKind, 0.0, 5.0, 5.6);  // 6, repaired to 5
    EXPECT_EQ(repaired->current.toInteger(), 5);
    auto* weight = new VariableTerm(&env, Vekton_Impl::weightKind, 0.0, 1.0, 0.25);
    EXPECT_EQ(weight->current.toDouble(), 0.25);
    EXPECT_EQ(env.variableTerms.size(), 4u);
}

// The repair moves the rounded start by one step only: 7.4 rounds to 7, becomes 6, still exceeds
// 5, and the message prints that 6. This constructor form exits with code 231, whereas the form
// that starts at the lower bound throws a runtime_error.
TEST(VariableTermDeathTest, InitialValueOutsideTheRangeEndsTheProcess) {
    EXPECT_EXIT(
        {
            Env env(false);
            new VariableTerm(&env, Vekton_Impl::categoricalKind, 0.0, 5.0, 7.4);
        },
        ::testing::ExitedWithCode(231),
        "^VariableTerm initialized with value outside of range!\n value=6 \\(long_64\\) range is \\[0,5\\]\n$");
}

TEST(MutableData, SetValueWithinTheToleranceChangesTheValueButTellsNobody) {
    Env env(false);
    auto* d = new Vekton_Impl::MutableData(&env, 2, 1, Value(1.0, 0));
    EXPECT_EQ(d->depth, 2);
    EXPECT_EQ(d->layer, 1);
    new testsupport::LoggingSum(&env, {d});
    env.allocateChangeStacks();
    // A move of 5e-9 overwrites current but leaves previous at 1.0, so the two can differ with
    // nobody waiting.
    d->setValue(Value(1.0 + 5e-9, 0));
    EXPECT_EQ(d->current.toDouble(), 1.0 + 5e-9);
    EXPECT_EQ(d->previous.toDouble(), 1.0);
    EXPECT_EQ(env.waiting.size(), 0);
}

TEST(ReferenceTerm, RepointingElsewhereAlwaysReachesTheDependents) {
    Env env(false);
    auto* a = new Vekton_Impl::TermWrapper(&env);
    auto* b = new Vekton_Impl::TermWrapper(&env);
    auto* r = new Vekton_Impl::ReferenceTerm(&env, 3, 0, a);
    EXPECT_EQ(r->depth, 4);
    EXPECT_EQ(r->current.toInteger(), 0);
    auto* sum = new testsupport::LoggingSum(&env, {r});
    env.allocateChangeStacks();

    r->setTarget(a);  // the same target: nothing happens
    EXPECT_EQ(env.waiting.size(), 0);
    EXPECT_EQ(r->previousTarget, a);

    // Each step names a target other than the present one. current is 1 and previous 0 every time,
    // so the value is a change signal and not a count; if previous stayed at 1, the second
    // repointing would look like no change.
    Vekton_Impl::TermWrapper* targets[] = {b, a, b};
    for (Vekton_Impl::TermWrapper* t : targets) {
        testsupport::evaluationLog().clear();
        r->setTarget(t);
        EXPECT_EQ(r->target, t);
        EXPECT_EQ(r->current.toInteger(), 1);
        EXPECT_EQ(r->previous.toInteger(), 0);
        env.propagate();
        EXPECT_EQ(testsupport::evaluationLog().size(), 1u);
        EXPECT_EQ(testsupport::evaluationLog()[0], sum);
    }
    EXPECT_EQ(env.dataTerms.size(), 1u);
}

TEST(ZorbeVariable, SetsTheMainTermOrTheFirstScenarioCopy) {
    Env env(true);
    auto* h = new Vekton_Impl::TermWrapper(&env);
    auto* x = new VariableTerm(&env, Vekton_Impl::ordinalKind, 0.0, 10.0);
    auto* copy = new VariableTerm(env.scenarioEnv.get(), Vekton_Impl::ordinalKind, 0.0, 10.0);
    h->main = x;
    h->scenarioTerms = {copy};
    auto* record = new Vekton_Impl::ZorbeVariable(&env, h, Vekton_Impl::ordinalKind, 0, 10);
    env.searchVariables.push_back(record);
    EXPECT_EQ(record->env, &env);
    // The record writes through the handle: setValue reaches h->main, where 3.6 rounds to 4, and
    // setScenarioValue reaches scenarioTerms[0], where 2.2 rounds to 2.
    record->setValue(3.6);
    EXPECT_EQ(x->current.toInteger(), 4);
    record->setScenarioValue(2.2);
    EXPECT_EQ(copy->current.toInteger(), 2);
    EXPECT_EQ(env.wrappers.size(), 1u);  // the record is listed by its creator only
}

}  // namespace
