#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "structures/if_then_else.h"
#include "support/random_graph.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Env;
using Vekton_Impl::IfTerm;
using Vekton_Impl::MutableData;

struct Selection {
    const char* name;
    Value condition, then, otherwise;
    ExpectedValue expected;
    bool thenActive;
};

std::ostream& operator<<(std::ostream& os, const Selection& s) { return os << s.name; }

Value undefinedDouble(double x) { return Value(x, 1); }

class IfSelection : public ::testing::TestWithParam<Selection> {};

// The condition's truth picks the branch; the result copies the branch's
// kind and undefined flag, whatever the condition's flag.
TEST_P(IfSelection, CopiesTheBranchTheConditionChooses) {
    const Selection& s = GetParam();
    Env env(false);
    auto* c = new MutableData(&env, 0, 0, s.condition);
    auto* t = new MutableData(&env, 0, 0, s.then);
    auto* o = new MutableData(&env, 0, 0, s.otherwise);
    auto* term = new IfTerm(&env, {c, t, o});
    EXPECT_TRUE(matches(term->current, s.expected));
    EXPECT_TRUE(matches(term->previous, s.expected));
    EXPECT_EQ(term->thenActive, s.thenActive);
    EXPECT_EQ(t->dependents.count, s.thenActive ? 1 : 0);
    EXPECT_EQ(o->dependents.count, s.thenActive ? 0 : 1);
    EXPECT_EQ(c->dependents.count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IfSelection,
    ::testing::Values(
        Selection{"tinyDoubleIsFalse", Value(5e-9, 0), Value(1LL, 0), Value(2LL, 0), I(2), false},
        Selection{"smallDoubleIsTrue", Value(2e-8, 0), Value(1LL, 0), Value(2LL, 0), I(1), true},
        Selection{"negativeIntegerIsTrue", Value(-3LL, 0), Value(1LL, 0), Value(2LL, 0), I(1), true},
        Selection{"falseBool", Value(false), Value(1LL, 0), Value(true), B(true), false},
        Selection{"integerThen", Value(true), Value(7LL, 0), Value(2.5, 0), I(7), true},
        Selection{"doubleOtherwise", Value(0LL, 0), Value(7LL, 0), Value(2.5, 0), D(2.5), false},
        Selection{"undefinedChosen", Value(1LL, 0), undefinedDouble(4), Value(2LL, 0), D(4, 1), true},
        Selection{"undefinedNotChosen", Value(0LL, 0), undefinedDouble(4), Value(2LL, 0), I(2), false},
        Selection{"undefinedConditionSelectsByNumber", Value(1.0, 1), Value(3LL, 0), Value(2LL, 0), I(3), true}),
    [](const ::testing::TestParamInfo<Selection>& info) { return std::string(info.param.name); });

// The branch not in use never schedules the term; a flip of the condition
// moves the registration and copies the other branch in that evaluation.
TEST(IfTerm, ListensOnlyToTheBranchInUse) {
    Env env(false);
    auto* c = new MutableData(&env, 0, 0, Value(false));
    auto* t = new MutableData(&env, 0, 0, Value(1.5, 0));
    auto* o = new MutableData(&env, 0, 0, Value(-1.0, 0));
    auto* term = new IfTerm(&env, {c, t, o});
    env.allocateChangeStacks();

    t->setValue(Value(8.0, 0));
    EXPECT_EQ(env.waiting.size(), 0);
    env.propagate();
    EXPECT_TRUE(matches(term->current, D(-1)));

    c->setValue(Value(true));
    env.propagate();
    EXPECT_TRUE(matches(term->current, D(8)));
    EXPECT_TRUE(matches(term->previous, D(-1)));
    EXPECT_TRUE(term->thenActive);
    EXPECT_EQ(t->dependents.count, 1);
    EXPECT_EQ(o->dependents.count, 0);

    o->setValue(Value(5.0, 0));
    EXPECT_EQ(env.waiting.size(), 0);

    // A full evaluation is an incremental one: the condition keeps one registration.
    term->evaluateFull();
    term->evaluateFull();
    EXPECT_EQ(c->dependents.count, 1);
    c->setValue(Value(false));
    env.propagate();
    EXPECT_TRUE(matches(term->current, D(5)));
    EXPECT_EQ(t->dependents.count, 0);
    EXPECT_EQ(o->dependents.count, 1);
}

// A constant condition or branch keeps no dependents list; the term still
// reads it.
TEST(IfTerm, ReadsConstantsWithoutRegistering) {
    Env env(false);
    auto* c = new Vekton_Impl::ConstantData(&env, Value(1LL, 0));
    auto* t = new Vekton_Impl::ConstantData(&env, Value(4LL, 0));
    auto* o = new MutableData(&env, 0, 0, Value(2LL, 0));
    auto* term = new IfTerm(&env, {c, t, o});
    EXPECT_TRUE(matches(term->current, I(4)));
    EXPECT_EQ(term->dependentSlots, (std::vector<int>{0, 0, 0}));
}

class IfDifferential : public ::testing::TestWithParam<unsigned> {};

// Random graphs of if-then-else terms over leaves of mixed kinds agree with
// a rebuild after every propagation. (A leaf whose undefined mark flips
// without its number moving tells nobody, so marks are left to the table
// above.)
TEST_P(IfDifferential, MatchesScratchEvaluation) {
    testsupport::TermFamily family;
    family.name = "if-then-else";
    family.factories = {{"if", 3, 3, [](Env& env, const std::vector<Vekton_Impl::Term*>& in) -> Vekton_Impl::Term* {
                             return new IfTerm(&env, in);
                         }}};
    testsupport::checkIncrementalAgainstScratch(family, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, IfDifferential, ::testing::Range(1u, 21u));

}  // namespace
