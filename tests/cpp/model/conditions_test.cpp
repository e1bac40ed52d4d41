#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/future_values.h"
#include "core/indicator.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "engine/build_scope.h"
#include "model/model_fixture.h"
#include "structures/condition_wrapper.h"
#include "structures/const_switch_conditional.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/interval_conditional.h"
#include "stochastic/input_conditions.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::IntervalConditional;
using Vekton_Impl::IntervalConditionWrapper;
using Vekton_Impl::SwitchConditional;
using Vekton_Impl::SwitchConditionWrapper;

enum class Chosen { constant, mapInt, integer, full };

struct ChoiceCase {
    const char* name;
    // Makes the handles [selector, matches...] in env.
    std::function<std::vector<TermWrapper*>(Env&)> handles;
    Chosen chosen;
    int size;  // cases of the constant class, value-array size of the array class
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

TermWrapper* ordinal(Env& env, double low, double high) { return env.makeVariable(1, low, high, false, 0); }

std::vector<TermWrapper*> withConstants(Env& env, TermWrapper* selector, const std::vector<Value>& matches) {
    std::vector<TermWrapper*> handles{selector};
    for (const Value& v : matches) handles.push_back(env.makeConstant(v));
    return handles;
}

std::vector<Value> integers(std::vector<long long> xs) {
    std::vector<Value> values;
    for (long long x : xs) values.push_back(Value(x, 0));
    return values;
}

class SwitchChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The class follows from what the terms are; the condition is over all
// terms, or over the selector alone for the constant class.
TEST_P(SwitchChoice, PicksTheCheapestClassTheTermsAllow) {
    const ChoiceCase& c = GetParam();
    Env env(false);
    const std::vector<TermWrapper*> handles = c.handles(env);
    Vekton_Impl::SwitchConditionWrapper* w = env.switchCondition(handles);
    SwitchConditional* s = w->condition;
    EXPECT_EQ(s->inputs[0], handles[0]->main);
    switch (c.chosen) {
    case Chosen::constant:
        ASSERT_NE(dynamic_cast<Vekton_Impl::ConstSwitchConditional*>(s), nullptr);
        EXPECT_EQ(s->inputs.size(), 1u);
        EXPECT_EQ(s->caseCount, c.size);
        return;
    case Chosen::mapInt: {
        auto* m = dynamic_cast<Vekton_Impl::MapIntSwitchConditional*>(s);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->values.valueGroup.size(), static_cast<std::size_t>(c.size));
        break;
    }
    case Chosen::integer: ASSERT_NE(dynamic_cast<Vekton_Impl::IntSwitchConditional*>(s), nullptr); break;
    case Chosen::full: ASSERT_NE(dynamic_cast<Vekton_Impl::FullSwitchConditional*>(s), nullptr); break;
    }
    EXPECT_EQ(s->inputs.size(), handles.size());
    EXPECT_EQ(s->caseCount, static_cast<int>(handles.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchChoice,
    ::testing::Values(
        ChoiceCase{"MatchesAreTheCaseNumbers",
                   [](Env& e) { return withConstants(e, ordinal(e, 0, 5), integers({0, 1, 2, 3, 4, 5})); },
                   Chosen::constant, 6},
        ChoiceCase{"ConstantSelector",
                   [](Env& e) { return withConstants(e, e.makeConstant(Value(4LL, 0)), integers({0, 1, 2})); },
                   Chosen::constant, 3},
        ChoiceCase{"NearlyIntegralMatch",
                   [](Env& e) {
                       return withConstants(e, ordinal(e, 0, 3), {Value(0LL, 0), Value(true), Value(2 + 5e-9, 0)});
                   },
                   Chosen::constant, 3},
        ChoiceCase{"MatchesOutOfOrder", [](Env& e) { return withConstants(e, ordinal(e, 0, 5), integers({3, 1})); },
                   Chosen::mapInt, 7},
        ChoiceCase{"VariableMatch",
                   [](Env& e) {
                       return std::vector<TermWrapper*>{ordinal(e, 0, 5), e.makeVariable(2, 0, 10000, false, 0)};
                   },
                   Chosen::mapInt, 10002},
        ChoiceCase{"ConstantSelectorAboveMatches",
                   [](Env& e) { return withConstants(e, e.makeConstant(Value(9LL, 0)), integers({1, 7})); },
                   Chosen::mapInt, 10},
        ChoiceCase{"SelectorBeyondTheArray",
                   [](Env& e) { return withConstants(e, ordinal(e, 0, 20000), integers({0, 1})); }, Chosen::integer, 0},
        ChoiceCase{"NegativeMatch", [](Env& e) { return withConstants(e, ordinal(e, 0, 5), integers({-1, 2})); },
                   Chosen::integer, 0},
        ChoiceCase{"FractionalMatch",
                   [](Env& e) { return withConstants(e, ordinal(e, 0, 5), {Value(0LL, 0), Value(2.5, 0)}); },
                   Chosen::full, 0},
        ChoiceCase{"MatchBeyond32Bits", [](Env& e) { return withConstants(e, ordinal(e, 0, 5), {Value(3e9, 0)}); },
                   Chosen::full, 0},
        ChoiceCase{"ContinuousSelector",
                   [](Env& e) { return withConstants(e, e.makeVariable(0, 0, 5, false, 0), integers({0, 1})); },
                   Chosen::full, 0},
        ChoiceCase{"ComputedSelector",
                   [](Env& e) {
                       TermWrapper* sum = e.aggregate(Vekton::Sum, {ordinal(e, 0, 2), ordinal(e, 0, 2)});
                       return withConstants(e, sum, integers({0, 1}));
                   },
                   Chosen::full, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Indicators on every case of a condition made by the factory follow an
// ordinal selector: exactly the case equal to it holds after each move.
TEST(SwitchCondition, IndicatorsFollowTheSelector) {
    const std::vector<std::vector<long long>> matchLists{{0, 1, 2, 3}, {3, 1, 3, 0}, {-4, 2, 1, 3}};
    for (const std::vector<long long>& matches : matchLists) {
        Env env(false);
        TermWrapper* selector = ordinal(env, 0, 3);
        Vekton_Impl::SwitchConditionWrapper* w = env.switchCondition(withConstants(env, selector, integers(matches)));
        std::vector<Vekton_Impl::Boolean*> flags;
        for (int k = 0; k < 4; ++k) flags.push_back(new Vekton_Impl::Boolean(&env, w->condition, k));
        env.allocateChangeStacks();
        auto* x = dynamic_cast<Vekton_Impl::VariableTerm*>(selector->main);
        for (double v : {0.0, 3.0, 1.0, 2.0, 3.0, 0.0}) {
            x->setValue(v);
            env.propagate();
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(flags[k]->current.toBool(), matches[k] == static_cast<long long>(v)) << v << " case " << k;
        }
    }
}

// In a stochastic environment a condition over a random input gets one copy
// per slot over the slot's terms, one of deterministic inputs a single copy;
// every copy is of the class chosen for the main terms.
TEST(SwitchCondition, CopiesFollowTheInputs) {
    Env env(true);
    Vekton_Impl::SwitchConditionWrapper* fixed =
        env.switchCondition(withConstants(env, ordinal(env, 0, 5), integers({3, 1})));
    ASSERT_EQ(fixed->scenarioConditions.size(), 1u);
    EXPECT_NE(dynamic_cast<Vekton_Impl::MapIntSwitchConditional*>(fixed->scenarioConditions[0]), nullptr);
    EXPECT_EQ(fixed->scenarioConditions[0]->env, env.scenarioEnv.get());
    EXPECT_EQ(env.wrappers.back(), fixed);

    TermWrapper* random = randomHandle(env, 1.0);
    Vekton_Impl::SwitchConditionWrapper* w = env.switchCondition(withConstants(env, random, integers({0, 1})));
    ASSERT_EQ(w->scenarioConditions.size(), static_cast<std::size_t>(env.sampledCount));
    for (std::size_t j : {std::size_t{0}, std::size_t{7}}) {
        EXPECT_NE(dynamic_cast<Vekton_Impl::FullSwitchConditional*>(w->scenarioConditions[j]), nullptr);
        EXPECT_EQ(w->scenarioConditions[j]->inputs[0], random->scenarioTerms[j]);
    }
    EXPECT_FALSE(w->condition->deterministic);
}

// Copies that do not match the slots are refused with the internal error,
// and nothing of the call stays behind.
TEST(SwitchCondition, MismatchedCopiesLeaveNothingBehind) {
    Env env(true);
    TermWrapper* random = randomHandle(env, 1.0);
    random->scenarioTerms.resize(2);
    const std::vector<TermWrapper*> handles = withConstants(env, random, integers({0}));
    const Snapshot before(env);
    testing::internal::CaptureStdout();
    try {
        env.switchCondition(handles);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Vekton Internal Error! Please report 501 to ", 0), 0u) << e.what();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Snapshot(env) == before);
}

// An indicator on a case beyond the cases is refused with the condition's
// text, and neither the indicator nor a row stays.
TEST(SwitchCondition, IndicatorOnAMissingCaseLeavesNothingBehind) {
    Env env(false);
    Vekton_Impl::SwitchConditionWrapper* w =
        env.switchCondition(withConstants(env, ordinal(env, 0, 5), integers({0, 1})));
    const Registries before(env);
    for (int k : {2, -1}) {
        try {
            Vekton_Impl::build<Vekton_Impl::Boolean>(env, w->condition, k);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "Conditional aggregator tied to a case of a switch condition that exceeds the number of "
                         "cases for that condition!\n");
        }
    }
    EXPECT_TRUE(Registries(env) == before);
    EXPECT_EQ(w->condition->rows.size(), 0);
}

// A condition without matches, or even without a selector, has no cases:
// every indicator on it is refused and its evaluations touch nothing.
TEST(SwitchCondition, NoMatchesNoCases) {
    Env env(false);
    const std::vector<std::vector<TermWrapper*>> handleLists{{}, {ordinal(env, 0, 3)}};
    for (const std::vector<TermWrapper*>& handles : handleLists) {
        SwitchConditional* s = env.switchCondition(handles)->condition;
        EXPECT_EQ(s->caseCount, 0);
        EXPECT_THROW(Vekton_Impl::build<Vekton_Impl::Boolean>(env, s, 0), std::runtime_error);
        s->evaluate(false);
        s->evaluateFull();
    }
}

// An interval condition over a deterministic term has one copy, over a
// random term one per slot; indicators on it get one copy per condition copy.
TEST(IntervalCondition, CopiesAndIndicatorsFollowTheTerm) {
    Env env(true);
    TermWrapper* fixed = env.makeConstant(Value(2.5, 0));
    Vekton_Impl::IntervalConditionWrapper* one = env.intervalCondition(fixed);
    EXPECT_EQ(env.wrappers.back(), one);
    ASSERT_EQ(one->scenarioConditions.size(), 1u);
    EXPECT_EQ(one->scenarioConditions[0]->inputs[0], fixed->scenarioTerms[0]);
    TermWrapper* in = env.bool_(one, 2, 3);
    TermWrapper* out = env.bool_(one, 3, 4);
    EXPECT_TRUE(in->main->current.toBool());
    EXPECT_FALSE(out->main->current.toBool());
    ASSERT_EQ(in->scenarioTerms.size(), 1u);
    EXPECT_TRUE(in->scenarioTerms[0]->current.toBool());
    EXPECT_TRUE(in->main->deterministic);

    TermWrapper* random = randomHandle(env, 0.0);
    Vekton_Impl::IntervalConditionWrapper* many = env.intervalCondition(random);
    ASSERT_EQ(many->scenarioConditions.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(many->scenarioConditions[5]->inputs[0], random->scenarioTerms[5]);
    TermWrapper* flag = env.bool_(many, 4.5, 6.5);
    ASSERT_EQ(flag->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_FALSE(flag->main->current.toBool());
    EXPECT_FALSE(flag->main->deterministic);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(flag->scenarioTerms[j]->current.toBool(), j == 5 || j == 6) << j;
}

// The copies of a condition in the slots share their rows' bounds: a build
// that fails after a row in every copy takes the row back from each copy and
// its bounds once, and the rows before it keep following each slot's term.
TEST(IntervalCondition, FailedBuildTakesItsRowBackFromEveryCopy) {
    Env env(true);
    TermWrapper* random = randomHandle(env, 0.0);
    IntervalConditionWrapper* w = env.intervalCondition(random);
    TermWrapper* flag = env.bool_(w, 4.5, 6.5);
    {
        Vekton_Impl::BuildScope scope(*env.scenarioEnv);
        for (std::size_t j = 0; j < w->scenarioConditions.size(); ++j)
            w->scenarioConditions[j]->addDependent(static_cast<Vekton_Impl::Boolean*>(flag->scenarioTerms[j]), 1,
                                                   Value(0.0, 0), Value(1.0, 0));
    }
    for (IntervalConditional* copy : w->scenarioConditions) {
        EXPECT_EQ(copy->rows.size(), 1);
        EXPECT_EQ(copy->bounds, w->scenarioConditions[0]->bounds);
    }
    EXPECT_EQ(w->scenarioConditions[0]->bounds->low.size(), 1u);
    env.scenarioEnv->refreshValues();
    for (int j = 0; j < 8; ++j) EXPECT_EQ(flag->scenarioTerms[j]->current.toBool(), j == 5 || j == 6) << j;
}

// Without a scenario environment there are no copies; the indicator follows
// the term as it moves.
TEST(IntervalCondition, IndicatorFollowsTheTerm) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, false, 0);
    Vekton_Impl::IntervalConditionWrapper* w = env.intervalCondition(x);
    EXPECT_TRUE(w->scenarioConditions.empty());
    TermWrapper* flag = env.bool_(w, 2, 3);
    EXPECT_TRUE(flag->scenarioTerms.empty());
    env.allocateChangeStacks();
    auto* v = dynamic_cast<Vekton_Impl::VariableTerm*>(x->main);
    for (double value : {2.5, 4.0, 1.0, 3.0, 3.5, 2.0}) {
        v->setValue(value);
        env.propagate();
        EXPECT_EQ(flag->main->current.toBool(), value >= 2 && value <= 3) << value;
    }
}

// A count of cases makes one integer constant per case, each with one
// scenario copy: the constants 0 .. n-1 name their cases directly.
TEST(SwitchCondition, CountOfCasesMakesIntegerConstants) {
    for (int count : {3, 0, -2}) {
        Env env(true);
        TermWrapper* x = ordinal(env, 0, 5);
        const std::size_t handlesBefore = env.wrappers.size();
        SwitchConditionWrapper* w = env.switchCondition(x, count);
        const int made = count > 0 ? count : 0;
        ASSERT_EQ(env.wrappers.size(), handlesBefore + static_cast<std::size_t>(made) + 1);
        for (int k = 0; k < made; ++k) {
            auto* constant = static_cast<TermWrapper*>(env.wrappers[handlesBefore + static_cast<std::size_t>(k)]);
            EXPECT_EQ(constant->main->current.toInteger(), k);
            EXPECT_EQ(constant->scenarioTerms.size(), 1u);
        }
        EXPECT_EQ(w->condition->caseCount, made);
        EXPECT_NE(dynamic_cast<Vekton_Impl::ConstSwitchConditional*>(w->condition), nullptr) << count;
        EXPECT_EQ(w->condition->inputs.size(), 1u);
    }
}

// The indicator factory over a switch condition makes one indicator per
// condition copy; one on a missing case (beyond the cases, or negative)
// leaves both environments as they were.
TEST(SwitchCondition, IndicatorFactoryCopiesOrLeavesNothing) {
    Env env(true);
    SwitchConditionWrapper* w = env.switchCondition(randomHandle(env, 1.0), 3);
    TermWrapper* flag = env.bool_(w, 1);
    ASSERT_EQ(flag->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_TRUE(flag->main->current.toBool());
    EXPECT_FALSE(flag->main->deterministic);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(flag->scenarioTerms[j]->current.toBool(), j == 0) << j;
    const Snapshot before(env);
    for (int k : {3, -1}) EXPECT_THROW(env.bool_(w, k), std::runtime_error) << k;
    EXPECT_TRUE(Snapshot(env) == before);
    EXPECT_EQ(w->condition->rows.size(), 1);
    for (SwitchConditional* copy : w->scenarioConditions) EXPECT_EQ(copy->rows.size(), 1);
}

// The mean of a store's values.
Value meanOf(const Vekton_Impl::FutureValues& store) {
    double sum = 0;
    for (const Value& v : store.values) sum += v.toDouble();
    return Value(sum / static_cast<double>(store.values.size()), 0);
}

// Conditions on random data r (layer 0) decide, future by future, whether
// the mean of r (layer 1) counts in conditioned sums on layer 1. Their
// switches reach the sums as layer messages, delivered when layer 1
// evaluates that future, so the sums' values per future, reduced on layer 2,
// equal a direct count over the samples, evaluation after evaluation.
TEST(ConditionsOnRandomData, DriveDependentsOnTheNextLayerThroughMessages) {
    Env env(true);
    env.futureCount = 6;
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
    const std::vector<std::int64_t> samples{1, 0, 1, 2, 1, 0};
    TermWrapper* r = env.makeIntegerRandomData(samples);
    SwitchConditionWrapper* cases = env.switchCondition(r, 3);
    IntervalConditionWrapper* window = env.intervalCondition(r);
    env.setLayerCount(3, env.futureCount);
    auto* mean = new Vekton_Impl::ScenarioTransductor(&env, 1, env.stochasticStoreIndex(r->main), meanOf);
    env.scenarioTransductors[1].push_back(mean);
    Term* onCase = env.makeAggregateIf(Vekton::Sum, &env, {mean->output},
                                       Vekton_Impl::SwitchRows({cases->condition}, 1));
    Term* inWindow = env.makeAggregateIf(Vekton::Sum, &env, {mean->output},
                                         Vekton_Impl::IntervalRows({window->condition}, 0.5, 2.5));
    ASSERT_EQ(onCase->layer, 1);
    ASSERT_EQ(inWindow->layer, 1);
    std::vector<Vekton_Impl::ScenarioTransductor*> reduced;
    for (Term* t : {onCase, inWindow}) {
        reduced.push_back(new Vekton_Impl::ScenarioTransductor(&env, 2, env.stochasticStoreIndex(t), meanOf));
        env.scenarioTransductors[2].push_back(reduced.back());
    }
    env.allocateChangeStacks();

    const double m = 5.0 / 6;  // the mean of the samples
    for (int evaluation = 0; evaluation < 2; ++evaluation) {
        testing::internal::CaptureStdout();
        env.evaluate(false);
        const std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_NE(trace.find("deactivate message to term "), std::string::npos);
        const auto& perFuture = env.stochasticStores[static_cast<std::size_t>(env.storeIndexOfTerm.at(onCase))].values;
        const auto& inside = env.stochasticStores[static_cast<std::size_t>(env.storeIndexOfTerm.at(inWindow))].values;
        ASSERT_EQ(perFuture.size(), samples.size());
        for (std::size_t f = 0; f < samples.size(); ++f) {
            EXPECT_DOUBLE_EQ(perFuture[f].toDouble(), samples[f] == 1 ? m : 0.0) << f;
            EXPECT_DOUBLE_EQ(inside[f].toDouble(), samples[f] >= 1 ? m : 0.0) << f;
            EXPECT_TRUE(env.layerMessages[1][f].empty()) << f;
        }
        EXPECT_DOUBLE_EQ(reduced[0]->output->current.toDouble(), m * 3 / 6);
        EXPECT_DOUBLE_EQ(reduced[1]->output->current.toDouble(), m * 4 / 6);
    }
}

}  // namespace
}  // namespace model_test
