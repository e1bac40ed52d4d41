/*
 * Tests aggregates whose inputs count only while a condition holds, either a case of a switch
 * condition or an interval around a watched term. Each test builds a Model, calls aggregateIf with
 * conditions given per term or with one case or interval for all, and then moves a variable or
 * inspects the scenario copies. Further tests switch inputs directly to separate pending changes
 * from the value, and check that refused calls leave the environments and the conditions' rows
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/composite.h"
#include "core/composite_term.h"
#include "core/variable_term.h"
#include "engine/support_contact.h"
#include "model/model_fixture.h"
#include "structures/condition_wrapper.h"
#include "structures/interval_conditional.h"
#include "structures/switch_conditional.h"
#include "support/value_expect.h"

namespace model_test {
namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;
using test_support::matches;
using Vekton_Impl::IntervalConditionWrapper;
using Vekton_Impl::SwitchConditionWrapper;

// Constants 2, 4 and 6, a switch condition whose selector (an ordinal
// variable at 0) selects case 0 of the constant cases 0, 1, 2, and an
// interval condition on a continuous variable at 0.
struct Model {
    // The flag decides whether aggregates get scenario copies: with false their scenarioTerms stay
    // empty.
    explicit Model(bool stochastic) : env(stochastic) {
        for (long long v : {2LL, 4LL, 6LL}) terms.push_back(env.makeConstant(Value(v, 0)));
        selector = env.makeVariable(1, 0, 3, false, 0);
        // The selector has to come first, as switchCondition takes the handles after it as the
        // cases.
        std::vector<TermWrapper*> cases{selector};
        for (long long c : {0LL, 1LL, 2LL}) cases.push_back(env.makeConstant(Value(c, 0)));
        switchCondition = env.switchCondition(cases);
        watched = env.makeVariable(0, 0, 10, false, 0);
        intervalCondition = env.intervalCondition(watched);
    }
    // The braces reach the vector's count constructor, because 3 cannot become a pointer. The
    // result is the same condition three times, one entry for each of the three terms.
    std::vector<SwitchConditionWrapper*> switches() const { return {3, switchCondition}; }
    std::vector<IntervalConditionWrapper*> intervals() const { return {3, intervalCondition}; }
    // Sets a variable and propagates.
    void move(TermWrapper* variable, double x) {
        env.allocateChangeStacks();
        // The cast is unchecked, so the handle must come from makeVariable, as selector and
        // watched do.
        static_cast<Vekton_Impl::VariableTerm*>(variable->main)->setValue(x);
        env.propagate();
    }

    Env env;
    std::vector<TermWrapper*> terms;
    TermWrapper* selector;
    SwitchConditionWrapper* switchCondition;
    TermWrapper* watched;
    IntervalConditionWrapper* intervalCondition;
};

struct KindCase {
    const char* name;
    int kind;
    // The kind of number matters along with its size: Sum of the integers gives the integer 12,
    // Mean the double 4.0.
    ExpectedValue expected;  // over 2, 4 and 6
};

class EveryForm : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryForm, BuildsTheKindsTermWhenEveryConditionHolds) {
    const KindCase& c = GetParam();
    Model m(false);
    // In each form all three inputs count. The selector is 0, which matches case 0, and the
    // watched term is 0, which lies on a bound of [0, 0], [-1, 0] and [0, 1], so bounds belong to
    // their interval.
    const std::vector<TermWrapper*> built{
        m.env.aggregate(c.kind, m.terms),
        m.env.aggregateIf(c.kind, m.terms, m.switches(), std::vector<int>{0, 0, 0}),
        m.env.aggregateIf(c.kind, m.terms, m.switches(), 0),
        m.env.aggregateIf(c.kind, m.terms, m.intervals(), std::vector<double>{0, -1, 0}, std::vector<double>{0, 0, 1}),
        m.env.aggregateIf(c.kind, m.terms, m.intervals(), -1.0, 1.0)};
    for (TermWrapper* h : built) {
        EXPECT_TRUE(matches(h->main->current, c.expected));
        EXPECT_TRUE(h->scenarioTerms.empty());
    }
}

// A condition's switch moves what a kind holds pending, never its value:
// the value moves where the term is evaluated, which a switch that turned
// an input schedules. The blocks of futures take a switched term's value
// in each future from its evaluations there, so a value moved by a switch
// alone would be lost to them.
TEST_P(EveryForm, ASwitchMovesTheValueOnlyWhereTheTermIsEvaluated) {
    Model m(false);
    TermWrapper* built = m.env.aggregateIf(GetParam().kind, m.terms, m.intervals(), -1.0, 1.0);
    // Gives access to activate, deactivate and switchWith. The unchecked cast relies on
    // aggregateIf building a DynamicCompositeTerm for each kind in the table.
    auto* term = static_cast<Vekton_Impl::DynamicCompositeTerm*>(built->main);
    m.env.allocateChangeStacks();
    struct Switch {
        const char* name;
        std::function<void()> call;
        bool turns;  // it turns an input
    };
    // The rows build on each other and must keep their order: the second finds input 1 off because
    // the first turned it off, and the fourth turns it back on.
    const Switch switches[] = {
        {"input 1 off", [&] { term->deactivate(1); }, true},
        {"input 1 off again", [&] { term->deactivate(1); }, false},
        {"input 2 on, which is on", [&] { term->activate(2); }, false},
        {"input 1 on", [&] { term->activate(1); }, true},
        {"input 0 off, scheduling nothing", [&] { term->switchWith(0, false, m.terms[0]->main->current, true); }, false},
        {"input 0 on, scheduling nothing", [&] { term->switchWith(0, true, m.terms[0]->main->current, true); }, false}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // A copy of the value, taken after the previous row's propagation, since that propagation
        // may have moved it.
        const Value before = term->current;
        s.call();
        EXPECT_TRUE(test_support::sameBits(before, term->current));
        // The last two rows do switch input 0, but their final argument true keeps the term from
        // being scheduled, so they expect nothing waiting.
        EXPECT_EQ(!m.env.waiting.empty(), s.turns);
        // Empties the waiting terms, without which the next row would see what this one scheduled.
        m.env.propagate();
    }
}

// For 2, 4 and 6 the sum is 12, the sum of squares 56 and the product 48. Variance is 56/3 - 16,
// about 2.67, while Sample_Variance divides the squared deviations 4 + 0 + 4 by 2 and gives 4.
// ArgMax and ArgMin give positions counted from 0. Multiplying by 1.0 / 3 can round differently
// from dividing by 3, so the expressions are not interchangeable.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryForm,
    ::testing::Values(KindCase{"And", Vekton::And, B(true)}, KindCase{"Max", Vekton::Max, I(6)},
                      KindCase{"Mean", Vekton::Mean, D(4.0)}, KindCase{"Min", Vekton::Min, I(2)},
                      KindCase{"Norm_1", Vekton::Norm_1, I(12)},
                      KindCase{"Average_Absolute_Value", Vekton::Average_Absolute_Value, D(4.0)},
                      KindCase{"Norm_2", Vekton::Norm_2, D(std::sqrt(56.0))},
                      KindCase{"RMSV", Vekton::RMSV, D(std::sqrt(56.0 / 3))}, KindCase{"Or", Vekton::Or, B(true)},
                      KindCase{"Product", Vekton::Product, I(48)},
                      KindCase{"Sample_Variance", Vekton::Sample_Variance, D(4.0)},
                      KindCase{"Geometric_Mean", Vekton::Geometric_Mean, D(std::exp(std::log(48.0) / 3))},
                      KindCase{"STDEV", Vekton::STDEV, D(std::sqrt(56.0 * (1.0 / 3) - 16))},
                      KindCase{"Sum", Vekton::Sum, I(12)},
                      KindCase{"Variance", Vekton::Variance, D(56.0 * (1.0 / 3) - 16)},
                      KindCase{"ArgMax", Vekton::ArgMax, I(2)}, KindCase{"ArgMin", Vekton::ArgMin, I(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AggregateIf, InputsCountWhileTheirCasesHold) {
    Model m(false);
    // At selector 0 the first and third terms count, 2 + 6 = 8; at selector 1 only the second
    // does, which gives 4.
    TermWrapper* sum = m.env.aggregateIf(Vekton::Sum, m.terms, m.switches(), std::vector<int>{0, 1, 0});
    // All three terms hang on case 1, so at first none counts and the mean is the integer 0, not a
    // division by zero. At selector 1 it becomes 12 / 3 = 4.0.
    TermWrapper* mean = m.env.aggregateIf(Vekton::Mean, m.terms, m.switches(), 1);
    EXPECT_TRUE(matches(sum->main->current, I(8)));
    EXPECT_TRUE(matches(mean->main->current, I(0)));
    m.move(m.selector, 1);
    EXPECT_TRUE(matches(sum->main->current, I(4)));
    EXPECT_TRUE(matches(mean->main->current, D(4.0)));
}

TEST(AggregateIf, InputsCountWhileTheWatchedTermLiesInTheirIntervals) {
    Model m(false);
    // The intervals are [0, 1], [1, 2] and [-1, 0]. At 0 the first and third hold, 2 + 6 = 8; at
    // 1.5 only the second does, giving 4.
    TermWrapper* sum = m.env.aggregateIf(Vekton::Sum, m.terms, m.intervals(), std::vector<double>{0, 1, -1},
                                         std::vector<double>{1, 2, 0});
    // With the lower bound above the upper one, no value fits. The loop below tries both bounds
    // and a point between them.
    TermWrapper* never = m.env.aggregateIf(Vekton::Sum, m.terms, m.intervals(), 1.0, 0.0);
    EXPECT_TRUE(matches(sum->main->current, I(8)));
    m.move(m.watched, 1.5);
    EXPECT_TRUE(matches(sum->main->current, I(4)));
    for (double x : {0.0, 0.5, 1.0}) {
        m.move(m.watched, x);
        EXPECT_TRUE(matches(never->main->current, I(0)));
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(Model&)> call;
    std::string message;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LeavesBothEnvironmentsAndTheConditionsAsTheyWere) {
    const RefusalCase& c = GetParam();
    // A stochastic model, so that the comparison covers the scenario environment as well.
    Model m(true);
    const Snapshot before(m.env);
    // The rows are where a condition keeps its dependents; a refused aggregate left there would
    // still be reached by later switches.
    const int switchRows = m.switchCondition->condition->rows.size();
    const int intervalRows = m.intervalCondition->condition->rows.size();
    try {
        c.call(m);
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(Snapshot(m.env) == before);
    EXPECT_EQ(m.switchCondition->condition->rows.size(), switchRows);
    EXPECT_EQ(m.intervalCondition->condition->rows.size(), intervalRows);
}

// One text serves for too few cases, too few conditions and too few bounds.
const std::string countMismatch = "Conditional aggregator needs exactly one condition per term!\n";
// Used for a case past the end, such as 3 where the cases are 0 to 2, and for a negative one.
const std::string caseBeyond =
    "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for that "
    "condition!\n";

INSTANTIATE_TEST_SUITE_P(
    Calls, Refusal,
    ::testing::Values(
        RefusalCase{"CaseBeyondTheCases",
                    [](Model& m) { m.env.aggregateIf(Vekton::Sum, m.terms, m.switches(), std::vector<int>{0, 3, 0}); },
                    caseBeyond},
        RefusalCase{"NegativeCase", [](Model& m) { m.env.aggregateIf(Vekton::Max, m.terms, m.switches(), -1); },
                    caseBeyond},
        RefusalCase{"FewerCasesThanTerms",
                    [](Model& m) { m.env.aggregateIf(Vekton::Mean, m.terms, m.switches(), std::vector<int>{0, 0}); },
                    countMismatch},
        RefusalCase{"FewerConditionsThanTerms",
                    [](Model& m) { m.env.aggregateIf(Vekton::Mean, m.terms, {m.switchCondition}, 0); },
                    countMismatch},
        RefusalCase{"FewerBoundsThanTerms",
                    [](Model& m) {
                        // Three lower bounds match the three terms; the single upper bound alone
                        // causes the refusal, so both lists are counted.
                        m.env.aggregateIf(Vekton::Variance, m.terms, m.intervals(), std::vector<double>{0, 0, 0},
                                          std::vector<double>{1});
                    },
                    countMismatch},
        RefusalCase{"UnknownKind", [](Model& m) { m.env.aggregateIf(17, m.terms, m.intervals(), 0.0, 1.0); },
                    "Internal Error! Please report Error Number 120 to " + std::string(Vekton_Impl::supportContact)}),
    [](const auto& info) { return std::string(info.param.name); });

// Even in a stochastic environment a single copy is enough when neither terms nor conditions are
// random.
TEST(AggregateIfCopies, OneForDeterministicTermsAndConditions) {
    Model m(true);
    TermWrapper* h = m.env.aggregateIf(Vekton::Sum, m.terms, m.switches(), 0);
    ASSERT_EQ(h->scenarioTerms.size(), 1u);
    EXPECT_TRUE(matches(h->scenarioTerms[0]->current, I(12)));
}

TEST(AggregateIfCopies, OnePerSlotForARandomTerm) {
    Model m(true);
    // Lowered before the random handle is made, so that the handle's slots and the sum's copies
    // agree on 4.
    m.env.sampledCount = 4;
    m.terms[1] = randomHandle(m.env, 10);
    TermWrapper* h = m.env.aggregateIf(Vekton::Sum, m.terms, m.switches(), 0);
    ASSERT_EQ(h->scenarioCount(), 4u);
    // The random handle replaces the constant 4 and holds 10 + j in slot j, so the sum there is 2
    // + (10 + j) + 6 = 18 + j. The condition is deterministic and holds in every slot.
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(matches(h->slotValue(static_cast<std::uint64_t>(j)), D(18.0 + j)));
}

TEST(AggregateIfCopies, CopyJTakesConditionCopyJ) {
    Model m(true);
    m.env.sampledCount = 4;
    IntervalConditionWrapper* random = m.env.intervalCondition(randomHandle(m.env, 0));
    TermWrapper* h = m.env.aggregateIf(Vekton::Sum, m.terms, {random, random, random}, 0.0, 1.5);
    // The terms are constants, so the randomness comes from the condition alone and still makes
    // the sum stochastic.
    EXPECT_FALSE(h->main->deterministic);
    ASSERT_EQ(h->scenarioCount(), 4u);
    // Slot j watches the value j. The interval [0, 1.5] holds 0 and 1, where all terms count, but
    // not 2 and 3, where none does.
    const std::vector<long long> sums{12, 12, 0, 0};
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(matches(h->slotValue(static_cast<std::uint64_t>(j)), I(sums[j])));
}

}  // namespace
}  // namespace model_test
