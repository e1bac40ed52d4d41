#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "structures/condition_wrapper.h"
#include "engine/env.h"
#include "model_fixture.h"
#include "stochastic/extremes.h"
#include "stochastic/mean.h"
#include "support/allocation_count.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::ScenarioTransductor;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

constexpr int sumType = 0;
constexpr int prodType = 1;

// A reduction over the futures of handle h onto `layer` with the reducer of
// an aggregation kind, mirrored in the scenario environment by that kind's
// aggregation over h's scenario copies: a scenario aggregator, built only
// from the environment's model-building operations.
template <class Reducing>
TermWrapper* reduce(Env& env, TermWrapper* h, int layer, int kind) {
    Term* scenario = env.makeAggregate(kind, env.scenarioEnv.get(), h->slotTerms());
    return env.reduceOverFutures(
        h->main, layer, [&](int store) { return new ScenarioTransductor(&env, layer, store, Reducing::reduceFutures); },
        scenario);
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// Three layers over 60 futures and 6 scenario slots, every term made by a
// model-building operation:
//   layer 0: random data r (uniform on [0, 1)), a decision variable x and y = x * r;
//   layer 1: m = mean of y over the futures, z = m * r + x (r and x carried
//            up by the stochastic store and a value copy);
//   layer 2: top = maximum of z over the futures, plus x.
class ThreeLayers : public testing::Test {
protected:
    void SetUp() override {
        env.futureCount = 60;
        env.sampledCount = 6;
        env.sampleIndices.assign(6, 0);
        for (int i = 0; i < 6; ++i) env.sampleIndices[i] = i;
        Corrobane::seedRandom(2024);
        r = env.continuousUniform(0, 1);
        x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 2);
        y = TermWrapper::makeAggregate(prodType, x, r);
        m = reduce<Vekton_Impl::Mean>(env, y, 1, Vekton::Mean);
        z = TermWrapper::makeAggregate(sumType, TermWrapper::makeAggregate(prodType, m, r), x);
        top = TermWrapper::makeAggregate(sumType, reduce<Vekton_Impl::MaxTerm>(env, z, 2, Vekton::Max), x);
        env.allocateChangeStacks();
        for (const Value& v : env.stochasticStores[0].values) samples.push_back(v.toDouble());
    }

    // The model's values computed directly from the samples of the given futures.
    struct Direct {
        double m, top;
        std::vector<double> z;
    };
    Direct direct(double xv, const std::vector<int>& futures) const {
        std::vector<double> ys;
        for (int f : futures) ys.push_back(xv * samples[f]);
        Direct d{mean(ys), 0, {}};
        for (int f : futures) d.z.push_back(d.m * samples[f] + xv);
        d.top = *std::max_element(d.z.begin(), d.z.end()) + xv;
        return d;
    }
    std::vector<int> allFutures() const {
        std::vector<int> all;
        for (int f = 0; f < env.futureCount; ++f) all.push_back(f);
        return all;
    }

    Env env{true};
    TermWrapper *r, *x, *y, *m, *z, *top;
    std::vector<double> samples;
};

TEST_F(ThreeLayers, TermsLieOnTheLayersOfTheirInputs) {
    EXPECT_EQ(env.layerCount, 3);
    EXPECT_EQ(y->main->layer, 0);
    EXPECT_EQ(m->main->layer, 1);
    EXPECT_TRUE(m->main->deterministic);
    EXPECT_EQ(z->main->layer, 1);
    EXPECT_FALSE(z->main->deterministic);
    EXPECT_EQ(top->main->layer, 2);
    EXPECT_TRUE(top->main->deterministic);
    // r reaches layer 1 through a replaying data term, x through a value copy.
    EXPECT_EQ(env.loadPairs[1].size(), 1u);
    EXPECT_EQ(env.copyTransductors[1].size(), 1u);
    EXPECT_EQ(env.copyTransductors[2].size(), 1u);
    EXPECT_EQ(env.scenarioTransductors[1].size(), 1u);
    EXPECT_EQ(env.scenarioTransductors[2].size(), 1u);
    ASSERT_EQ(samples.size(), 60u);
}

TEST_F(ThreeLayers, EvaluateFollowsTheVariableOverEveryFutureWithoutAllocating) {
    for (double xv : {2.0, 7.5, 0.5}) {
        env.setVariable(0, xv);
        EXPECT_FALSE(env.evaluated);
        const long before = test_support::allocationCount;
        env.evaluate(false);
        if (xv != 2.0) {
            EXPECT_EQ(test_support::allocationCount - before, 0) << xv;
        }
        const Direct d = direct(xv, allFutures());
        EXPECT_NEAR(m->main->current.toDouble(), d.m, 1e-12);
        EXPECT_NEAR(top->main->current.toDouble(), d.top, 1e-12);
        const std::vector<double> zs = env.getValues(z->main);
        ASSERT_EQ(zs.size(), 60u);
        for (int f = 0; f < 60; ++f) EXPECT_NEAR(zs[f], d.z[f], 1e-12) << f;
    }
}

TEST_F(ThreeLayers, TheScenarioSlotsEstimateFromTheirResampledFutures) {
    for (int round = 0; round < 3; ++round) {
        if (round > 0) env.resampleFutures();
        std::vector<int> held(env.sampleIndices.begin(), env.sampleIndices.end());
        env.evaluate(true);
        const Direct d = direct(2.0, held);
        EXPECT_NEAR(m->scenarioTerm(0)->current.toDouble(), d.m, 1e-12) << round;
        EXPECT_NEAR(top->scenarioTerm(0)->current.toDouble(), d.top, 1e-12) << round;
        for (int slot = 0; slot < 6; ++slot) {
            EXPECT_EQ(r->slotValue(slot).toDouble(), samples[held[slot]]);
            EXPECT_NEAR(z->slotValue(slot).toDouble(), d.z[slot], 1e-12);
        }
    }
    EXPECT_NE(env.sampleIndices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A switch condition on layer 0 over a selector k switches the inputs of a
// conditioned sum on layer 1 (m while k = 0, z while k = 1): its calls reach
// the sum as messages that layer 1 delivers before its first future.
TEST_F(ThreeLayers, AConditionBelowSwitchesItsDependentThroughLayerMessages) {
    TermWrapper* k = env.makeVariable(Vekton_Impl::ordinalKind, 0, 1, true, 0);
    Vekton_Impl::SwitchConditionWrapper* condition =
        env.switchCondition({k, env.makeConstant(Value(0LL, 0)), env.makeConstant(Value(1LL, 0))});
    TermWrapper* chosen = env.aggregateIf(Vekton::Sum, {m, z}, {condition, condition}, std::vector<int>{0, 1});
    EXPECT_EQ(chosen->main->layer, 1);
    env.allocateChangeStacks();
    for (double kv : {1.0, 0.0, 1.0}) {
        env.setVariable(1, kv);
        testing::internal::CaptureStdout();
        const std::vector<double> values = env.getValues(chosen->main);
        const std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_EQ(trace.rfind("deactivate message to term ", 0), 0u) << trace;
        EXPECT_NE(trace.find(" on layer 1\n"), std::string::npos);
        const Direct d = direct(2.0, allFutures());
        ASSERT_EQ(values.size(), 60u);
        for (int f = 0; f < 60; ++f) EXPECT_NEAR(values[f], kv == 1.0 ? d.z[f] : d.m, 1e-12) << kv << " " << f;
        for (const auto& queued : env.layerMessages[1]) EXPECT_TRUE(queued.empty());
    }
}

TEST(ReduceOverFutures, RefusesWithoutChangingAnything) {
    Env env(true);
    env.futureCount = 8;
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
    TermWrapper* r = env.continuousUniform(0, 1);
    TermWrapper* c = env.makeConstant(Value(3LL, 0));
    struct Case {
        Term* term;
        int layer;
        bool makeThrows;
        std::string text;
    };
    for (const Case& k : std::vector<Case>{
             {c->main, 1, false, "Creating a Stochastic Store for a deterministic term!\n"},
             {r->main, 0, false, "A reduction over the futures must lie above its term!\n"},
             {r->main, 1, true, "reducer failed"},
         }) {
        const model_test::Snapshot before(env);
        try {
            env.reduceOverFutures(
                k.term, k.layer,
                [&](int store) -> ScenarioTransductor* {
                    if (k.makeThrows) throw std::runtime_error("reducer failed");
                    return new ScenarioTransductor(&env, k.layer, store, Vekton_Impl::Mean::reduceFutures);
                },
                nullptr);
            ADD_FAILURE() << k.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), k.text);
        }
        EXPECT_TRUE(model_test::Snapshot(env) == before) << k.text;
        EXPECT_EQ(env.layerCount, 1);
        EXPECT_EQ(env.loadPairs.size(), 1u);
        EXPECT_TRUE(env.storeIndexOfTerm.empty());
        EXPECT_TRUE(env.storeFeeds[0].empty());
    }
}

}  // namespace
