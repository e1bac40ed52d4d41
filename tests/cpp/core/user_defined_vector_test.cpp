/*
 * Drives a vector term with a scripted evaluator and checks which evaluator calls it makes and
 * what lands in its output terms. Building the term already queries the evaluator, so each test
 * that cares about the first outputs scripts them before construction. Later answers are scripted
 * next, an input is changed with setValue, and env.propagate() carries the change through the
 * vector to its outputs. Answers that do not fit must end in a runtime_error with the outputs
 * unchanged.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/mutable_data.h"
#include "core/user_defined_vector.h"
#include "engine/env.h"
#include "support/user_evaluators.h"

namespace {

using DataStructures::Value;
using testsupport::ScriptedVector;
using testsupport::UserCall;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;
using Vekton_Impl::UserDefinedVector;

std::vector<double> outputValues(const UserDefinedVector& vector) {
    std::vector<double> values;
    for (const MutableData* output : vector.outputs) values.push_back(output->current.toDouble());
    return values;
}

TEST(UserDefinedVector, BuildsOutputsAboveItselfAndRecomputesThem) {
    Env env(false);
    auto* x = new MutableData(&env, 0, 0, Value(1.0, 0));
    auto* y = new MutableData(&env, 0, 0, Value(2LL, 0));
    ScriptedVector evaluator;
    evaluator.values = {10, 20};
    // Construction asks once whether the evaluator is incremental, then recomputes from both
    // inputs. The integer 2 reaches the evaluator as a plain number beside 1.0, giving {1, 2}.
    auto* vector = new UserDefinedVector(&env, {x, y}, &evaluator, 3);
    const std::vector<UserCall> expected = {{"incremental", {}, {}, {}}, {"recompute", {}, {}, {1, 2}}};
    EXPECT_EQ(evaluator.calls, expected);
    ASSERT_EQ(vector->outputs.size(), 3u);
    // An output past the result keeps its first value.
    EXPECT_EQ(outputValues(*vector), (std::vector<double>{10, 20, 0}));
    for (const MutableData* output : vector->outputs) {
        EXPECT_GT(output->depth, vector->depth);
        EXPECT_TRUE(output->deterministic);
    }
}

TEST(UserDefinedVector, OutputsOfRandomInputsAreNotDeterministic) {
    Env env(false);
    auto* r = new MutableData(&env, 0, 0, Value(1.0, 0));
    // Cleared before the vector is built, since the outputs are checked with no propagation in
    // between.
    r->deterministic = false;
    ScriptedVector evaluator;
    auto* vector = new UserDefinedVector(&env, {r}, &evaluator, 2);
    for (const MutableData* output : vector->outputs) EXPECT_FALSE(output->deterministic);
}

struct Result {
    const char* name;
    std::vector<double> values;                               // recompute's answer
    std::pair<std::vector<int>, std::vector<double>> changes;  // inc_recompute's answer
    std::vector<double> expected;                              // outputs afterwards
    std::string error;                                         // refusal text, empty when accepted
};

std::ostream& operator<<(std::ostream& os, const Result& r) { return os << r.name; }

class UserDefinedVectorResult : public ::testing::TestWithParam<Result> {};

// One changed input of three goes to inc_recompute (a full evaluation would
// take recompute's answer); a result that does not fit the outputs is
// refused before any output is written.
TEST_P(UserDefinedVectorResult, WritesOnlyResultsThatFit) {
    const Result& r = GetParam();
    Env env(false);
    std::vector<Term*> inputs;
    for (int k = 0; k < 3; ++k) inputs.push_back(new MutableData(&env, 0, 0, Value(0.0, 0)));
    ScriptedVector evaluator;
    evaluator.values = {1, 2, 3};
    auto* vector = new UserDefinedVector(&env, inputs, &evaluator, 3);
    // The outputs hold 1, 2, 3 from construction. Clearing the calls makes calls.back() below
    // speak for the propagation alone.
    evaluator.values = r.values;
    evaluator.changes = r.changes;
    evaluator.calls.clear();
    // Input 1 goes from 0 to 5, hence the expected call with position {1}, old value {0} and new
    // value {5}.
    static_cast<MutableData*>(inputs[1])->setValue(Value(5.0, 0));
    if (r.error.empty()) {
        env.propagate();
        EXPECT_EQ(evaluator.calls.back(), (UserCall{"inc_recompute", {1}, {0}, {5}}));
    } else {
        // Caught by hand instead of with EXPECT_THROW so that the message can be compared too;
        // ADD_FAILURE covers a propagation that does not throw.
        try {
            env.propagate();
            ADD_FAILURE() << "accepted " << r.name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), r.error);
        }
    }
    EXPECT_EQ(outputValues(*vector), r.expected);
}

const char* const unequalLists =
    "Error in user defined vector! inc_recompute must return as many values as output positions!\n";
const char* const outOfRange = "Error in user defined vector! inc_recompute returned an output position out of range!\n";

// In NamedOutputsOnly the positions {2, 0} pair with {30, 10}: output 2 becomes 30, output 0
// becomes 10, and output 1 keeps its 2. In PositionPastTheOutputs position 0 is valid, yet its
// output must stay 1 because position 3 spoils the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, UserDefinedVectorResult,
    ::testing::Values(Result{"NamedOutputsOnly", {}, {{2, 0}, {30, 10}}, {10, 2, 30}, ""},
                      Result{"NoChange", {}, {{}, {}}, {1, 2, 3}, ""},
                      Result{"UnequalLists", {}, {{0, 1}, {7}}, {1, 2, 3}, unequalLists},
                      Result{"PositionPastTheOutputs", {}, {{0, 3}, {7, 8}}, {1, 2, 3}, outOfRange},
                      Result{"NegativePosition", {}, {{-1}, {7}}, {1, 2, 3}, outOfRange}),
    [](const ::testing::TestParamInfo<Result>& info) { return std::string(info.param.name); });

TEST(UserDefinedVector, RefusesALongerRecomputeBeforeWriting) {
    Env env(false);
    auto* x = new MutableData(&env, 0, 0, Value(1.0, 0));
    ScriptedVector evaluator;
    evaluator.values = {1, 2};
    auto* vector = new UserDefinedVector(&env, {x}, &evaluator, 2);
    // Three values for two outputs. The 7 and 8 would fit, but the outputs must still read 1 and 2
    // afterwards.
    evaluator.values = {7, 8, 9};
    evaluator.answer = false;
    x->setValue(Value(2.0, 0));
    try {
        env.propagate();
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error in user defined vector! recompute returned more values than there are outputs!\n");
    }
    EXPECT_EQ(outputValues(*vector), (std::vector<double>{1, 2}));
}

}  // namespace
