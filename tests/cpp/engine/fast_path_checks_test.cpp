// With the build option ZENTRIVOX_CHECK_FAST_PATHS, blocks of futures and
// replayed propagations are checked against the propagation from the heap:
// the checks must run on models that take both shortcuts, and must stop the
// process where a shortcut's model of the scheduler no longer holds.

#ifdef ZENTRIVOX_CHECK_FAST_PATHS

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/dependent_list.h"
#include "engine/env.h"
#include "engine/fast_path_checks.h"
#include "engine_fixture.h"
#include "random_stochastic_model.h"
#include "support/test_composites.h"

namespace {

using random_stochastic_model::RandomModel;
using random_stochastic_model::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
namespace FastPathChecks = Vekton_Impl::FastPathChecks;

TEST(FastPathChecks, RunOnTheBlocksAndReplaysOfRandomModels) {
    const long blocksBefore = FastPathChecks::blocksChecked;
    const long replaysBefore = FastPathChecks::replaysChecked;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Env env(true);
        const RandomModel model(env, seed, false, true);
        std::mt19937 moves(seed);
        for (int round = 0; round < 6; ++round) {
            const auto v = static_cast<int>(moves() % model.variables.size());
            env.setVariable(v, static_cast<double>(moves() % 2001) / 100.0 - 10.0);
            env.evaluate(false);
            env.scenarioEnv->propagate();
        }
    }
    EXPECT_GT(FastPathChecks::blocksChecked, blocksBefore);
    EXPECT_GT(FastPathChecks::replaysChecked, replaysBefore);
}

// A composite that never moves yet tells its consumers at every evaluation:
// a block of futures, which passes on moves alone, no longer tells as the heap.
class TellingProbe : public Vekton_Impl::Composite {
public:
    TellingProbe(Env* env, std::vector<Term*> inputs) : Composite(env, std::move(inputs), Value(0LL, 0), true) {}
    Value evaluate(bool full) override {
        changedInputs.clear();
        if (!full) dependents.notifyAll(env);
        return current;
    }
    Value evaluateFull() override { return evaluate(true); }
};

TEST(FastPathChecksDeathTest, ABlockThatTellsOtherwiseThanTheHeapStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto evaluate = [] {
        Env env(true);
        env.futureCount = 24;
        env.sampledCount = 2;
        env.sampleIndices = {0, 1};
        TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
        TermWrapper* r = env.continuousUniform(0, 1);
        env.aggregateScenarios(env.aggregate(Vekton::Sum, {r, x}), Vekton::Mean);
        new TellingProbe(&env, {r->main});
        env.allocateChangeStacks();
        env.evaluate(false);
    };
    EXPECT_DEATH(evaluate(), "block of futures parted from the propagation from the heap at .*TellingProbe"
                             ".*: future [0-9]+: told its consumers from the heap, moving from 0 to 0");
}

// A copy of its input whose column form rounds one future the other way:
// a block's values part from the heap's there.
class RoundedOtherwise : public Vekton_Impl::Composite {
public:
    RoundedOtherwise(Env* env, std::vector<Term*> inputs)
        : Composite(env, std::move(inputs), Value(0LL, 0), true) {
        current = this->inputs[0]->current;
    }
    Value evaluate(bool full) override {
        previous = current;
        current = inputs[0]->current;
        changedInputs.clear();
        if (!full) notifyDependents();
        return current;
    }
    Value evaluateFull() override { return evaluate(true); }
    bool hasColumnForm() const override { return true; }
    void evaluateColumn(const Vekton_Impl::ColumnSource* sources, const Vekton_Impl::ColumnChanges* changes, Value* out,
                        long width) override {
        for (long k = 0; k < width; ++k) {
            out[k] = changes[k].count > 0 ? sources[0].at[k * sources[0].step] : out[k - 1];
            if (k == 3) out[k] = Value(std::nextafter(out[k].toDouble(), 1e300), 0);
        }
    }
};

// A block whose column form rounds one value otherwise than its evaluation
// stops the process, where the block holds an `if_` too.
TEST(FastPathChecksDeathTest, AValueRoundedOtherwiseInABlockStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool withChoice : {false, true}) {
        auto evaluate = [withChoice] {
            Env env(true);
            env.futureCount = 64;
            env.sampledCount = 2;
            env.sampleIndices = {0, 1};
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            TermWrapper* r = env.continuousUniform(0, 1);
            TermWrapper* s = env.continuousUniform(0, 1);
            TermWrapper* copied = env.aggregate(Vekton::Product, {r, x});
            if (withChoice) {
                TermWrapper* high = TermWrapper::makeBinaryConstRight(12, s, Value(0.5, 0));
                copied = env.if_({high, copied, env.aggregate(Vekton::Product, {s, x})});
            }
            new RoundedOtherwise(&env, {copied->main});
            env.aggregateScenarios(env.aggregate(Vekton::Sum, {r, x}), Vekton::Mean);
            env.allocateChangeStacks();
            env.setVariable(0, 1.5);
            env.evaluate(false);
        };
        EXPECT_DEATH(evaluate(), "block of futures parted from the propagation from the heap at .*RoundedOtherwise"
                                 ".*: future [0-9]+: the block's value is .*, the heap's ")
                << (withChoice ? "with a choice" : "plain");
    }
}

// A sum updated by its changes, which a trace may hold.
class TracedSum : public testsupport::LoggingSum {
public:
    using LoggingSum::LoggingSum;
    bool updatesAlone() const override { return true; }
};

TEST(FastPathChecksDeathTest, AReplayOfATraceTheGraphLeftStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto moveAfterAnUnnotedChange = [] {
        Env env(true);
        Env* scenario = env.scenarioEnv.get();
        Term* x = engine_test::continuous(env, -10, 10)->scenarioTerm(0);
        new TracedSum(scenario, {new TracedSum(scenario, {x})});
        auto move = [&env](double to) {
            env.setVariable(0, to);
            env.scenarioEnv->propagate();
        };
        move(1.0);  // traced
        move(2.0);  // replayed
        // A consumer joins the variable's copy while the traces do not learn of it.
        const auto seen = Vekton_Impl::DependentList::graphChanges.load();
        new TracedSum(scenario, {x});
        Vekton_Impl::DependentList::graphChanges.store(seen);
        for (int k = 0; k <= 2 * FastPathChecks::every; ++k) move(3.0 + k);
    };
    EXPECT_DEATH(moveAfterAnUnnotedChange(),
                 "replayed propagation parted from the propagation from the heap at .*TracedSum.*: the heap "
                 "evaluated it at its step [0-9]+, which the trace does not hold");
}

}  // namespace

#endif
