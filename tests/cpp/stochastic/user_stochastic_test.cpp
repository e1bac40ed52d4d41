/*
 * Checks random data drawn by user callbacks, both as a single term and as a vector of components.
 * Scripted samplers record each call and return numbers that encode the call, the features, the
 * sample and the component, so a result shows which draw it came from. Creating a term draws once
 * for the futures of the environment and once for the slots of its scenario environment, in that
 * order. Later draws follow a changed feature in the environment where it changed. Refused calls
 * are compared with a snapshot taken just before them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/user_callbacks.h"
#include "core/mutable_data.h"
#include "model/model_fixture.h"

namespace {

using DataStructures::Value;
using model_test::randomHandle;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

// Sample j of call k (from 0) is 100 * k + 10 * (sum of the features) + j,
// component c adding 1000 * c; `extra` samples more or fewer than asked.
struct Script {
    // Each entry holds the features and the requested count. The length of the list also numbers
    // the current call, so its order matters to the sample values.
    std::vector<std::pair<std::vector<double>, int>> calls;
    // Negative values are used as well: -1 makes a sampler return too little.
    int extra = 0;
    bool failing = false;
    // Must follow record, because the current call is the last entry; with an empty list, size() -
    // 1 would wrap around. In the second call, features 1 and 2 with j = 1 give 100 + 30 + 1 =
    // 131.
    double sample(const std::vector<double>& features, int j, int c) const {
        double sum = 0;
        for (double f : features) sum += f;
        return 100.0 * static_cast<double>(calls.size() - 1) + 10 * sum + j + 1000.0 * c;
    }
    // The call is stored before the exception is thrown, so a failing call is still listed.
    void record(const std::vector<double>& features, int count) {
        calls.emplace_back(features, count);
        if (failing) throw std::runtime_error("sampler failed");
    }
};

// The script is public so that a test can set its faults before the call and read the recorded
// calls afterwards.
class ScalarSampler : public Vekton::UserStochTerm {
public:
    std::vector<double> sample_n(std::vector<double> features, int count) override {
        script.record(features, count);
        std::vector<double> samples;
        // Here the extra changes the number of samples, while RowSampler applies it to the length
        // of each row.
        for (int j = 0; j < count + script.extra; ++j) samples.push_back(script.sample(features, j, 0));
        return samples;
    }
    Script script;
};

class RowSampler : public Vekton::UserStochVector {
public:
    explicit RowSampler(int components) : components(components) {}
    std::vector<std::vector<double>> sample_n(std::vector<double> features, int count) override {
        script.record(features, count);
        // The number of rows is exactly the requested count; only the number of components in each
        // row can be wrong.
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j)
            for (int c = 0; c < components + script.extra; ++c) rows[j].push_back(script.sample(features, j, c));
        return rows;
    }
    Script script;
    int components;
};

// A stochastic environment of 4 futures and 2 scenario slots.
void smallFutures(Env& env) {
    // Call this before making terms or data, as the tests do, so that these are created for four
    // futures and two slots.
    env.futureCount = 4;
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
}

// A deterministic feature handle over a settable datum on `layer`, with its scenario copy.
TermWrapper* feature(Env& env, double value, int layer = 0) {
    // The main datum and the scenario copy are separate objects in separate environments, so
    // changing one leaves the other as it was. The environment must have been created with its
    // scenario environment. One copy is enough for both slots, as the value does not depend on the
    // scenario.
    auto* handle = new TermWrapper(&env);
    handle->main = new MutableData(&env, 0, layer, Value(value, 0));
    handle->scenarioTerms.push_back(new MutableData(env.scenarioEnv.get(), 0, layer, Value(value, 0)));
    return handle;
}

// Reads the current values without evaluating anything, so the caller has to propagate the
// environment of these terms first.
std::vector<double> values(const std::vector<Term*>& terms) {
    std::vector<double> result;
    for (const Term* t : terms) result.push_back(t->current.toDouble());
    return result;
}

// The environment asks for N samples, the scenario environment for S; the
// futures replay the first list, the slots hold the second.
TEST(UserDefinedStochasticTerm, SamplesEveryFutureAndEverySlot) {
    Env env(true);
    smallFutures(env);
    TermWrapper* x = feature(env, 1);
    TermWrapper* y = feature(env, 2);
    ScalarSampler sampler;
    // Creation draws twice. Call 0 serves the futures and gives 10 * (1 + 2) + j, which is 30 to
    // 33; call 1 serves the slots and gives 130 and 131.
    TermWrapper* handle = env.userDefinedStochasticTerm({x, y}, &sampler);
    ASSERT_EQ(sampler.script.calls.size(), 2u);
    EXPECT_EQ(sampler.script.calls[0], (std::pair<std::vector<double>, int>{{1, 2}, 4}));
    EXPECT_EQ(sampler.script.calls[1], (std::pair<std::vector<double>, int>{{1, 2}, 2}));
    // The handle is not deterministic although both features are, and it lies one layer above
    // them.
    EXPECT_FALSE(handle->main->deterministic);
    EXPECT_EQ(handle->main->layer, 1);
    EXPECT_EQ(env.layerCount, 2);
    EXPECT_EQ(env.getValues(handle->main), (std::vector<double>{30, 31, 32, 33}));
    EXPECT_EQ(values(handle->scenarioTerms), (std::vector<double>{130, 131}));
    // Without a changed feature the samples stay.
    EXPECT_EQ(env.getValues(handle->main), (std::vector<double>{30, 31, 32, 33}));
    // Reading the values twice has not called the sampler again.
    EXPECT_EQ(sampler.script.calls.size(), 2u);
}

TEST(UserDefinedStochasticTerm, ChangedFeatureDrawsAgainInItsEnvironment) {
    Env env(true);
    smallFutures(env);
    TermWrapper* x = feature(env, 1);
    ScalarSampler sampler;
    TermWrapper* handle = env.userDefinedStochasticTerm({x}, &sampler);
    // Only the main datum changes, so the scenario environment must not draw yet. This is call 2,
    // and its samples start at 200 + 10 * 5 = 250.
    static_cast<MutableData*>(x->main)->setValue(Value(5.0, 0));
    env.allocateChangeStacks();
    env.evaluate(false);
    EXPECT_EQ(sampler.script.calls.back(), (std::pair<std::vector<double>, int>{{5}, 4}));
    EXPECT_EQ(env.getValues(handle->main), (std::vector<double>{250, 251, 252, 253}));
    static_cast<MutableData*>(x->scenarioTerms[0])->setValue(Value(7.0, 0));
    // The scenario copy is updated by its own propagation. This is call 3 with the feature 7,
    // giving 300 + 70 + j for the two slots.
    env.scenarioEnv->propagate();
    EXPECT_EQ(sampler.script.calls.back(), (std::pair<std::vector<double>, int>{{7}, 2}));
    EXPECT_EQ(values(handle->scenarioTerms), (std::vector<double>{370, 371}));
}

// Component c of every sample becomes handle c; a feature on layer 1 puts
// the data on layer 2.
TEST(UserDefinedStochasticVector, ComponentsBecomeHandlesAboveTheFeatures) {
    Env env(true);
    smallFutures(env);
    // Layer 1 must exist before a feature is placed on it.
    env.raiseLayerCount(2);
    RowSampler sampler(3);
    const std::vector<TermWrapper*> handles = env.userDefinedStochasticVector({feature(env, 0, 1)}, &sampler, 3);
    ASSERT_EQ(handles.size(), 3u);
    // Layers 0 to 2 are in use now, because the components are placed on layer 2.
    EXPECT_EQ(env.layerCount, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(handles[c]->main->layer, 2);
        // The feature is 0 and adds nothing, so a value is made up of 1000 for each component, 100
        // for the second call and the sample number.
        const double base = 1000.0 * c;
        EXPECT_EQ(env.getValues(handles[c]->main), (std::vector<double>{base, base + 1, base + 2, base + 3}));
        EXPECT_EQ(values(handles[c]->scenarioTerms), (std::vector<double>{base + 100, base + 101}));
    }
}

// One way to make the call fail, with the exact text of the exception it must raise. The flags
// select the setup, and the last one chooses between the two forms of the call.
struct Refusal {
    const char* name;
    bool stochastic;        // environment with scenario environment
    bool randomFeature;     // one feature is random data
    int extra;              // samples (rows: components) more than asked
    bool failing;           // the sampler throws
    bool vector;            // the vector form
    std::string text;
};

// Lets the test framework print a failing parameter by its name.
std::ostream& operator<<(std::ostream& os, const Refusal& r) { return os << r.name; }

class UserDefinedStochasticRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused call changes neither environment: no handle, term, store, load
// pair or layer is left.
TEST_P(UserDefinedStochasticRefusal, LeavesTheEnvironmentAsBefore) {
    const Refusal& r = GetParam();
    Env env(r.stochastic);
    if (r.stochastic) smallFutures(env);
    // The constant is a valid feature, so in the cases without a random feature the refusal has
    // another cause.
    std::vector<TermWrapper*> features = {env.makeConstant(Value(1.0, 0))};
    if (r.randomFeature) features.push_back(randomHandle(env, 0));
    // Taken after the features are made, so their own entries belong to the expected state and
    // only leftovers of the refused call show up as a difference.
    const model_test::Registries main(env);
    // Without a scenario environment there is nothing to record; the copy of main only fills the
    // variable, and it is not compared in that case.
    const model_test::Registries scenario = r.stochastic ? model_test::Registries(*env.scenarioEnv) : main;
    const std::size_t stores = env.stochasticStores.size();
    ScalarSampler scalar;
    RowSampler rows(2);
    // Both samplers get the same faults, although only the one for the chosen form is called.
    scalar.script.extra = rows.script.extra = r.extra;
    scalar.script.failing = rows.script.failing = r.failing;
    try {
        if (r.vector)
            env.userDefinedStochasticVector(features, &rows, 2);
        else
            env.userDefinedStochasticTerm(features, &scalar);
        // Unlike FAIL, this does not leave the test, so the state is still checked after a call
        // that was wrongly accepted.
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        // An exception from the sampler itself must arrive with its text unchanged, as the
        // SamplerRaises case expects.
        EXPECT_EQ(std::string(e.what()), r.text);
    }
    // When the sampler fails or returns a wrong count, it has already been called, so the
    // environments must be untouched even at that late point.
    EXPECT_TRUE(model_test::Registries(env) == main);
    EXPECT_EQ(env.stochasticStores.size(), stores);
    EXPECT_EQ(env.layerCount, 1);
    EXPECT_TRUE(env.loadPairs[0].empty());
    if (r.stochastic) {
        EXPECT_TRUE(model_test::Registries(*env.scenarioEnv) == scenario);
    }
}

// Used for too few as well as too many samples, since the count has to match exactly.
const char* const shortTerm =
    "Error in user defined stochastic term! sample_n must return exactly the requested number of samples!\n";
// Raised here for rows of one value where two components were requested.
const char* const shortRows =
    "Error in user defined stochastic vector! sample_n must return exactly the requested number of samples, each "
    "with a value for every component!\n";

// The names become part of the test names, which allow only letters, digits and underscores, so a
// new case needs a unique name without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefinedStochasticRefusal,
    ::testing::Values(
        Refusal{"DeterministicEnvironment", false, false, 0, false, false,
                "Creating random data for non-stochastic environment!\n"},
        Refusal{"RandomFeature", true, true, 0, false, false,
                "Error when creating user defined stochastic term!\nInput term is not unique for all futures\n"},
        Refusal{"RandomFeatureOfAVector", true, true, 0, false, true,
                "Error when creating user defined stochastic vector!\nInput term is not unique for all futures\n"},
        Refusal{"TooFewSamples", true, false, -1, false, false, shortTerm},
        Refusal{"TooManySamples", true, false, 1, false, false, shortTerm},
        Refusal{"ShortRows", true, false, -1, false, true, shortRows},
        Refusal{"SamplerRaises", true, false, 0, true, false, "sampler failed"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
