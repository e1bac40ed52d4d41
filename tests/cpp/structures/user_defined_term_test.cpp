/*
 * Checks which calls a UserDefinedTerm makes on its evaluator and what it keeps between
 * evaluations. A summing evaluator records each call with its inputs, old values and new values,
 * so a test can compare the whole sequence as well as the resulting sum. The term is evaluated
 * once while it is built, so tests about later evaluations clear the recorded calls first. After
 * that, setting inputs queues reports, and a propagation consumes them or, if the evaluator
 * throws, leaves them for the next one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "structures/user_defined_term.h"
#include "support/user_evaluators.h"

namespace {

using DataStructures::Value;
using testsupport::SumEvaluator;
using testsupport::UserCall;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;
using Vekton_Impl::UserDefinedTerm;

// n data inputs holding 1, 2, ..., n.
std::vector<MutableData*> dataInputs(Env& env, int n) {
    std::vector<MutableData*> inputs;
    // Input k starts at k + 1, so the old values expected below are one more than the input's
    // index unless it was set twice.
    for (int k = 0; k < n; ++k) inputs.push_back(new MutableData(&env, 0, 0, Value(static_cast<double>(k + 1), 0)));
    return inputs;
}

std::vector<Term*> asTerms(const std::vector<MutableData*>& data) { return {data.begin(), data.end()}; }

TEST(UserDefinedTerm, FirstEvaluationIsFullAndGivesADefinedDouble) {
    Env env(false);
    auto* integral = new MutableData(&env, 0, 0, Value(3LL, 0));
    auto* undefined = new MutableData(&env, 0, 0, Value(2.5, 1));
    auto* truth = new MutableData(&env, 0, 0, Value(true));
    SumEvaluator evaluator;
    // Construction alone triggers the evaluation; nothing propagates here. The integer 3, the 2.5
    // with undefined count 1 and true arrive as the doubles 3, 2.5 and 1, and the sum 6.5 gets
    // undefined count 0.
    auto* term = new UserDefinedTerm(&env, {integral, undefined, truth}, &evaluator);
    const std::vector<UserCall> expected = {{"incremental", {}, {}, {}}, {"evaluate", {}, {}, {3.0, 2.5, 1.0}}};
    EXPECT_EQ(evaluator.calls, expected);
    EXPECT_EQ(term->current.undefined, 0);
    EXPECT_TRUE(term->current.isDouble());
    EXPECT_EQ(term->current.toDouble(), 6.5);
    EXPECT_EQ(term->previous.toDouble(), 6.5);
}

struct Step {
    const char* name;
    int inputs;
    std::vector<std::pair<int, double>> settings;  // (input, new value), in order
    // What the evaluator answers when asked `incremental`; true still leads to a full call if too
    // many inputs are reported.
    bool incremental;
    UserCall expected;  // the call that answers the evaluation
};

std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.name; }

class UserDefinedTermStep : public ::testing::TestWithParam<Step> {};

// After the settings, one propagation asks `incremental`, then makes exactly
// the expected call; the value is the sum of the inputs either way.
TEST_P(UserDefinedTermStep, AnswersWithTheCallTheChangesAllow) {
    const Step& step = GetParam();
    Env env(false);
    std::vector<MutableData*> inputs = dataInputs(env, step.inputs);
    SumEvaluator evaluator;
    auto* term = new UserDefinedTerm(&env, asTerms(inputs), &evaluator);
    evaluator.answer = step.incremental;
    // Drops the calls made during construction, so only those of the propagation are compared.
    evaluator.calls.clear();
    for (const auto& [input, value] : step.settings) inputs[input]->setValue(Value(value, 0));
    env.propagate();
    const std::vector<UserCall> expected = {{"incremental", {}, {}, {}}, step.expected};
    EXPECT_EQ(evaluator.calls, expected);
    double sum = 0;
    for (MutableData* d : inputs) sum += d->current.toDouble();
    EXPECT_DOUBLE_EQ(term->current.toDouble(), sum);
}

// Three reports among nine inputs, or two among six, still go incremental, while four among nine
// go in full. In the twice-reported case input 2 goes 3, 5, 7: both entries carry the old value 5,
// from just before the last setting, and the final value 7.
INSTANTIATE_TEST_SUITE_P(
    Rule, UserDefinedTermStep,
    ::testing::Values(
        Step{"ThreeOfNineIncremental", 9, {{1, 20}, {4, 50}, {8, 90}}, true,
             {"inc_evaluate", {1, 4, 8}, {2, 5, 9}, {20, 50, 90}}},
        Step{"FourOfNineInFull", 9, {{1, 20}, {4, 50}, {8, 90}, {0, 10}}, true,
             {"evaluate", {}, {}, {10, 20, 3, 4, 50, 6, 7, 8, 90}}},
        Step{"OrderOfReportKept", 6, {{2, 5}, {0, 2}}, true, {"inc_evaluate", {2, 0}, {3, 1}, {5, 2}}},
        Step{"TwiceReportedTwiceListed", 9, {{2, 5}, {2, 7}}, true, {"inc_evaluate", {2, 2}, {5, 5}, {7, 7}}},
        Step{"DecliningEvaluatorGetsEverything", 9, {{3, 40}}, false,
             {"evaluate", {}, {}, {1, 2, 3, 40, 5, 6, 7, 8, 9}}}),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

// A raising evaluator leaves previous = current, current unchanged and the
// reported inputs kept; the term stays scheduled, so the next propagation
// retries it with the same reports.
TEST(UserDefinedTerm, RaisingEvaluatorKeepsItsReportsForTheRetry) {
    Env env(false);
    std::vector<MutableData*> inputs = dataInputs(env, 9);
    SumEvaluator evaluator;
    auto* term = new UserDefinedTerm(&env, asTerms(inputs), &evaluator);
    inputs[2]->setValue(Value(30.0, 0));
    // A marker no evaluation would give: finding 45 in `previous` afterwards shows that `current`
    // was copied there before the evaluator threw.
    term->previous = Value(-1.0, 0);
    evaluator.failing = true;
    EXPECT_THROW(env.propagate(), std::runtime_error);
    // Still the sum of 1 to 9, although input 2 already holds 30.
    EXPECT_EQ(term->current.toDouble(), 45.0);
    EXPECT_EQ(term->previous.toDouble(), 45.0);
    EXPECT_EQ(term->changedInputs, std::vector<int>{2});
    EXPECT_FALSE(env.evaluated);

    evaluator.failing = false;
    evaluator.calls.clear();
    // No input is set again, so the retry runs on the kept report alone: 45 - 3 + 30 = 72.
    env.propagate();
    const std::vector<UserCall> expected = {{"incremental", {}, {}, {}}, {"inc_evaluate", {2}, {3}, {30}}};
    EXPECT_EQ(evaluator.calls, expected);
    EXPECT_EQ(term->current.toDouble(), 72.0);
    EXPECT_TRUE(term->changedInputs.empty());
}

// The environment's refresh after a search recomputes the term in full.
TEST(UserDefinedTerm, RefreshEvaluatesInFull) {
    Env env(false);
    std::vector<MutableData*> inputs = dataInputs(env, 3);
    SumEvaluator evaluator;
    new UserDefinedTerm(&env, asTerms(inputs), &evaluator);
    evaluator.calls.clear();
    // No input has changed, so the recorded calls come from the refresh itself.
    env.refreshValues();
    const std::vector<UserCall> expected = {{"incremental", {}, {}, {}}, {"evaluate", {}, {}, {1, 2, 3}}};
    EXPECT_EQ(evaluator.calls, expected);
}

}  // namespace
