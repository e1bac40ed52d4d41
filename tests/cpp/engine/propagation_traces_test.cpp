// A propagation replayed from its trace must leave exactly what the same
// propagation run from the heap leaves: every value, previous value and
// held-back move of the scenario copies, bit for bit, and every list of
// changes a composite is given, in order. Random models (products, sums,
// operations and means over random data with zeros and repeated values) are
// moved by two environments built alike, one of them never keeping traces:
// single moves that replay, moves to zero, to the same value and by less
// than the tolerance that depart from the trace, several moves at once, and
// builds and direct scheduling between a move and its evaluation.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "engine/propagation_traces.h"
#include "engine_fixture.h"
#include "random_stochastic_model.h"
#include "support/test_composites.h"

namespace {

using random_stochastic_model::RandomModel;
using random_stochastic_model::sameBits;
using random_stochastic_model::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;

// A term's value, previous value and held-back move agree bit for bit.
void expectSameTerm(const Term& a, const Term& b, const char* what, std::size_t k) {
    ASSERT_TRUE(sameBits(a.current, b.current)) << what << " " << k;
    ASSERT_TRUE(sameBits(a.previous, b.previous)) << what << " " << k;
    ASSERT_EQ(a.untold, b.untold) << what << " " << k;
    if (a.untold) {
        ASSERT_TRUE(sameBits(Value(a.told), Value(b.told))) << what << " " << k;
    }
}

// The scenario environments agree term by term, and so do the probes' lists.
void expectSameScenario(const Env& traced, const Env& plain, const RandomModel& model, const RandomModel& reference) {
    const Env& a = *traced.scenarioEnv;
    const Env& b = *plain.scenarioEnv;
    ASSERT_EQ(a.composites.size(), b.composites.size());
    for (std::size_t id = 0; id < a.composites.size(); ++id) {
        expectSameTerm(*a.composites[id], *b.composites[id], "composite", id);
        ASSERT_EQ(a.composites[id]->changedInputs.size(), b.composites[id]->changedInputs.size()) << "composite " << id;
    }
    for (std::size_t d = 0; d < a.dataTerms.size(); ++d) expectSameTerm(*a.dataTerms[d], *b.dataTerms[d], "data", d);
    for (std::size_t v = 0; v < a.variableTerms.size(); ++v)
        expectSameTerm(*a.variableTerms[v], *b.variableTerms[v], "variable", v);
    EXPECT_EQ(a.propagations, b.propagations);
    EXPECT_EQ(a.waiting.size(), b.waiting.size());
    for (std::size_t p = 0; p < model.slotProbes.size(); ++p)
        ASSERT_EQ(model.slotProbes[p]->lists, reference.slotProbes[p]->lists) << "probe " << p;
}

TEST(PropagationTraces, ReplayedPropagationsLeaveWhatPropagationsFromTheHeapLeaveBitForBit) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const bool withUnsupported = seed % 10 == 0;
        Env traced(true);
        Env plain(true);
        const RandomModel model(traced, seed, withUnsupported, true);
        const RandomModel reference(plain, seed, withUnsupported, true);
        plain.scenarioEnv->traces->enabled = false;
        std::mt19937 moves(seed * 7919u);
        auto below = [&moves](int n) { return static_cast<int>(moves() % static_cast<unsigned>(n)); };
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
            // Mostly one variable, whose propagation is traced, then replayed.
            const int changes = below(4) == 0 ? 2 + below(2) : 1;
            for (int c = 0; c < changes; ++c) {
                const int v = below(static_cast<int>(model.variables.size()));
                const double now = model.variables[static_cast<std::size_t>(v)]->scenarioTerm(0)->current.toDouble();
                const double x = random_stochastic_model::drawMove(now, below);
                traced.setVariable(v, x);
                plain.setVariable(v, x);
            }
            if (below(10) == 0) {
                // A composite scheduled directly, as a switched input schedules its consumer.
                const int id = below(static_cast<int>(traced.scenarioEnv->composites.size()));
                traced.scenarioEnv->scheduleTerm(id);
                plain.scenarioEnv->scheduleTerm(id);
            }
            if (below(10) == 0) {
                // A build between a move and its evaluation: the new sum, which
                // updates by its changes, starts at the moved value.
                const auto v = static_cast<std::size_t>(below(static_cast<int>(model.variables.size())));
                for (Env* env : {&traced, &plain}) {
                    const RandomModel& built = env == &traced ? model : reference;
                    env->aggregate(Vekton::Sum, {built.variables[v], env->makeConstant(Value(1.5, 0)),
                                                 env->makeConstant(Value(-2.0, 0))});
                }
            }
            // What a sampled evaluation runs, in every model.
            traced.scenarioEnv->propagate();
            plain.scenarioEnv->propagate();
            expectSameScenario(traced, plain, model, reference);
            if (HasFatalFailure()) return;
        }
    }
}

// A sum of its inputs, updated by its changes, whose incremental
// evaluation fails while `failing` is set (and then keeps its changes).
class FailingSum : public testsupport::LoggingSum {
public:
    using LoggingSum::LoggingSum;
    bool updatesAlone() const override { return true; }
    Value evaluate(bool full) override {
        if (failing && !full) throw std::runtime_error("evaluation failed");
        return LoggingSum::evaluate(full);
    }
    bool failing = false;
};

// The larger of its inputs, recomputed from scratch; a trace may hold it.
class TracedMax : public testsupport::LoggingMax {
public:
    using LoggingMax::LoggingMax;
    bool updatesAlone() const override { return true; }
};

// A stochastic environment whose variable's scenario copy feeds two sums
// at one depth, the first of them feeding a third and the larger of it and
// 3; `laterFirst` registers the two sums the other way round, which changes
// the order they wait in.
struct SmallScenario {
    explicit SmallScenario(bool traced, bool laterFirst) : env(true) {
        env.scenarioEnv->traces->enabled = traced;
        Env* scenario = env.scenarioEnv.get();
        Term* x = engine_test::continuous(env, -10, 10)->scenarioTerm(0);
        if (laterFirst) {
            side = new FailingSum(scenario, {x});
            first = new FailingSum(scenario, {x});
        } else {
            first = new FailingSum(scenario, {x});
            side = new FailingSum(scenario, {x});
        }
        second = new FailingSum(scenario, {first});
        floored = new TracedMax(scenario, {first, new Vekton_Impl::MutableData(scenario, 0, 0, Value(3.0, 0))});
    }
    // Moves the variable and propagates its move in the scenario environment.
    void move(double x) {
        env.setVariable(0, x);
        env.scenarioEnv->propagate();
    }
    Env env;
    FailingSum* first = nullptr;
    FailingSum* side = nullptr;
    FailingSum* second = nullptr;
    TracedMax* floored = nullptr;
};

// The two environments agree on every composite of the small model and on what waits.
void expectSameState(const SmallScenario& traced, const SmallScenario& plain) {
    const Env& a = *traced.env.scenarioEnv;
    const Env& b = *plain.env.scenarioEnv;
    EXPECT_EQ(a.tellWatch, nullptr);
    EXPECT_EQ(a.waiting.size(), b.waiting.size());
    for (std::size_t id = 0; id < a.composites.size(); ++id) {
        expectSameTerm(*a.composites[id], *b.composites[id], "composite", id);
        EXPECT_EQ(a.composites[id]->changedInputs, b.composites[id]->changedInputs) << "composite " << id;
    }
}

TEST(PropagationTraces, AFailingReplayLeavesWhatAFailingPropagationFromTheHeapLeaves) {
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "later sum first" : "earlier sum first");
        SmallScenario traced(true, laterFirst), plain(false, laterFirst);
        for (SmallScenario* s : {&traced, &plain}) {
            s->move(1.0);  // traced
            s->move(2.0);  // replayed
            s->first->failing = true;
            EXPECT_THROW(s->move(3.0), std::runtime_error);
            s->first->failing = false;
        }
        // The failed composite waits with its change; nothing else is muted.
        expectSameState(traced, plain);
        for (SmallScenario* s : {&traced, &plain}) {
            s->env.scenarioEnv->propagate();
            EXPECT_EQ(s->second->current.toDouble(), 3.0);
            s->move(4.0);
            EXPECT_EQ(s->second->current.toDouble(), 4.0);
            EXPECT_EQ(s->side->current.toDouble(), 4.0);
        }
        expectSameState(traced, plain);
    }
}

TEST(PropagationTraces, AReplayWhoseOrderTheHeapLeavesGoesOnFromTheHeap) {
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "later sum first" : "earlier sum first");
        SmallScenario traced(true, laterFirst), plain(false, laterFirst);
        for (SmallScenario* s : {&traced, &plain}) {
            s->move(5.0);  // traced
            s->move(4.0);  // replayed
            s->move(2.0);  // replayed: the floored maximum falls to 3
            // The side sum waits deeper than when the trace was taken: the
            // heap no longer pops the composites in the trace's order.
            s->side->depth += 5;
            s->env.scenarioEnv->compositeDepths[static_cast<std::size_t>(s->side->id)] += 5;
            // The floored maximum stays at 3 and tells no one: the
            // propagation departs from the trace at its last step.
            s->move(1.0);
        }
        expectSameState(traced, plain);
        for (SmallScenario* s : {&traced, &plain}) {
            EXPECT_EQ(s->side->current.toDouble(), 1.0);
            EXPECT_EQ(s->second->current.toDouble(), 1.0);
            s->move(6.0);
            EXPECT_EQ(s->side->current.toDouble(), 6.0);
            EXPECT_EQ(s->floored->current.toDouble(), 6.0);
        }
        expectSameState(traced, plain);
    }
}

}  // namespace
