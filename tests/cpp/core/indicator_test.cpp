// The indicator term: its first value is the condition's answer, and each
// evaluation takes the value the last activate or deactivate announced.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/constant_data.h"
#include "core/indicator.h"
#include "core/mutable_data.h"
#include "core/unary.h"
#include "engine/env.h"
#include "structures/const_switch_conditional.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/interval_conditional.h"
#include "structures/switch_conditional.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::matches;
using Vekton_Impl::Boolean;

// A condition whose case k holds while its selector equals k; it records
// the rows and answers, and leaves the switching to the test.
class FixedCondition : public Vekton_Impl::SwitchConditional {
public:
    FixedCondition(Vekton_Impl::Env* env, Vekton_Impl::Term* selector) : SwitchConditional(env, {selector}) {}
    Value evaluate(bool) override {
        changedInputs.clear();
        return Value();
    }
    Value evaluateFull() override { return evaluate(true); }
    void refreshDependents() override {}
    void deactivateRow(int) override {}
    void activateRow(int) override {}
    bool addDependent(Vekton_Impl::DynamicCompositeTerm* dependent, int position, int caseIndex) override {
        rows.push_back({dependent, position});
        return inputs[0]->current.toDouble() == caseIndex;
    }
    std::vector<std::pair<Vekton_Impl::DynamicCompositeTerm*, int>> rows;
};

class Indicator : public ::testing::Test {
protected:
    void propagate() {
        env.allocateChangeStacks();
        env.propagate();
    }

    Vekton_Impl::Env env{false};
    Vekton_Impl::MutableData* selector = new Vekton_Impl::MutableData(&env, 0, 0, Value(2LL, 0));
    FixedCondition* condition = new FixedCondition(&env, selector);
};

TEST_F(Indicator, StartsWithTheConditionsAnswerAboveTheCondition) {
    auto* on = new Boolean(&env, condition, 2);
    auto* off = new Boolean(&env, condition, 1);
    EXPECT_TRUE(matches(on->current, B(true)));
    EXPECT_TRUE(matches(on->previous, B(true)));
    EXPECT_TRUE(matches(off->current, B(false)));
    ASSERT_EQ(condition->rows.size(), 2u);
    EXPECT_EQ(condition->rows[0].first, on);
    EXPECT_EQ(condition->rows[0].second, -1);
    EXPECT_EQ(on->depth, condition->depth + 1);
    EXPECT_EQ(env.compositeDepths[on->id], on->depth);
    EXPECT_TRUE(on->deterministic);
    condition->deterministic = false;
    EXPECT_FALSE((new Boolean(&env, condition, 0))->deterministic);
}

TEST_F(Indicator, FollowsTheMessagesAtItsNextEvaluation) {
    auto* flag = new Boolean(&env, condition, 1);
    auto* negated = new Vekton_Impl::Unary(&env, 14, flag);
    flag->activate(7);
    EXPECT_TRUE(matches(flag->current, B(false)));
    propagate();
    EXPECT_TRUE(matches(flag->current, B(true)));
    EXPECT_TRUE(matches(negated->current, B(false)));
    flag->deactivate(0);
    flag->activate(0);
    flag->deactivate(0);
    propagate();
    EXPECT_TRUE(matches(flag->current, B(false)));
    EXPECT_TRUE(matches(negated->current, B(true)));
}

// Without a message since it was built, an evaluation keeps the answer.
TEST_F(Indicator, KeepsItsValueWhenEvaluatedWithoutAMessage) {
    auto* flag = new Boolean(&env, condition, 2);
    EXPECT_TRUE(matches(flag->evaluateFull(), B(true)));
    EXPECT_TRUE(matches(flag->evaluate(true), B(true)));
}

// The interval form registers [low, high] as a row without a position,
// starts with the answer and is switched by the condition's evaluations.
TEST_F(Indicator, IntervalFormFollowsItsCondition) {
    auto* interval = new Vekton_Impl::IntervalConditional(&env, selector);
    auto* flag = new Boolean(&env, interval, Value(3.0, 0), Value(4.0, 0));
    EXPECT_TRUE(matches(flag->current, B(false)));
    ASSERT_EQ(interval->rows.size(), 1);
    EXPECT_EQ(interval->rows.dependent(0), flag);
    EXPECT_EQ(interval->rows.position(0), -1);
    EXPECT_EQ(flag->depth, interval->depth + 1);
    selector->deterministic = false;
    EXPECT_FALSE((new Boolean(&env, new Vekton_Impl::IntervalConditional(&env, selector), Value(0LL, 0),
                              Value(1LL, 0)))->deterministic);
    selector->setValue(Value(3.5, 0));
    propagate();
    EXPECT_TRUE(matches(flag->current, B(true)));
}

// An indicator on a real condition over one leaf x: a case holds while its
// value ties with the selector (within 1e-8 at registration), an interval
// while x lies in it with the margin 1e-7 of the Value comparisons; an
// interval empty beyond the margin registers nothing and stays false.
struct TieCase {
    const char* name;
    std::function<Boolean*(Vekton_Impl::Env&, Vekton_Impl::Term*)> make;
    double start;
    bool first;
    double moved;
    bool after;
};

void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

Boolean* onCase(Vekton_Impl::Env& env, Vekton_Impl::Term* x, double match) {
    auto* c = new Vekton_Impl::FullSwitchConditional(&env, {x, new Vekton_Impl::ConstantData(&env, Value(match, 0))});
    return new Boolean(&env, c, 0);
}

Boolean* onConstantCase(Vekton_Impl::Env& env, Vekton_Impl::Term* x, int caseIndex) {
    return new Boolean(&env, new Vekton_Impl::ConstSwitchConditional(&env, {x}, 3), caseIndex);
}

Boolean* inRange(Vekton_Impl::Env& env, Vekton_Impl::Term* x, double low, double high) {
    return new Boolean(&env, new Vekton_Impl::IntervalConditional(&env, x), Value(low, 0), Value(high, 0));
}

class TieAndRange : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieAndRange, DecideTheIndicator) {
    const TieCase& c = GetParam();
    Vekton_Impl::Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(c.start, 0));
    Boolean* flag = c.make(env, x);
    EXPECT_TRUE(matches(flag->current, B(c.first)));
    x->setValue(Value(c.moved, 0));
    env.allocateChangeStacks();
    env.propagate();
    EXPECT_TRUE(matches(flag->current, B(c.after)));
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, TieAndRange,
    ::testing::Values(
        TieCase{"CaseTiesWithin1em8", [](auto& e, auto* x) { return onCase(e, x, 2.0); }, 2.000000005, true, 3.0,
                false},
        TieCase{"CaseApartBy1em6", [](auto& e, auto* x) { return onCase(e, x, 2.0); }, 2.000001, false, 2.0, true},
        TieCase{"ConstantCase", [](auto& e, auto* x) { return onConstantCase(e, x, 1); }, 1.000000005, true, 2.0,
                false},
        TieCase{"ConstantCaseReached", [](auto& e, auto* x) { return onConstantCase(e, x, 2); }, 0.0, false, 2.0,
                true},
        TieCase{"InsideTheMargin", [](auto& e, auto* x) { return inRange(e, x, 2.0, 3.0); }, 3.00000005, true, 3.5,
                false},
        TieCase{"BeyondTheMargin", [](auto& e, auto* x) { return inRange(e, x, 2.0, 3.0); }, 1.9999998, false, 2.0,
                true},
        TieCase{"OnePointRange", [](auto& e, auto* x) { return inRange(e, x, 2.0, 2.0); }, 2.0, true, 2.5, false},
        TieCase{"EmptyRangeStaysFalse", [](auto& e, auto* x) { return inRange(e, x, 3.0, 2.0); }, 2.5, false, 3.0,
                false}),
    [](const ::testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

}  // namespace
