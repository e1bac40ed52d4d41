/*
 * Checks how a changed leaf reaches the terms computed from it. Setting a value schedules its
 * direct consumers in env.waiting, and propagate evaluates them by increasing depth, scheduling
 * further consumers only where a result changed. Composites that log their evaluations show which
 * terms ran, how often and in what order. Other tests cover growth and reuse of the scheduled set,
 * several writes before one propagation, and changes of the undefined flag alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/binary.h"
#include "core/mutable_data.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using testsupport::evaluationLog;
using testsupport::LoggingMax;
using testsupport::LoggingSum;
using Vekton_Impl::Composite;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::VariableTerm;

// A diamond with a tail and a side branch:
//   x -> a = x + y -> c = a + b -> e = max(c, d)
//   x -> b = max(x)  -^           z -> d = z + z
struct Diamond {
    // Members are initialised in the order they are declared, so env must come before the terms
    // that take its address, and inputs before their consumers. The starting values are a = 3, b =
    // 1, c = 4, d = 0 and e = 4.
    Env env{false};
    MutableData* x = new MutableData(&env, 0, 0, Value(1.0, 0));
    MutableData* y = new MutableData(&env, 0, 0, Value(2.0, 0));
    MutableData* z = new MutableData(&env, 0, 0, Value(0.0, 0));
    LoggingSum* a = new LoggingSum(&env, {x, y});
    LoggingMax* b = new LoggingMax(&env, {x});
    LoggingSum* c = new LoggingSum(&env, {a, b});
    LoggingSum* d = new LoggingSum(&env, {z, z});
    LoggingMax* e = new LoggingMax(&env, {c, d});

    Diamond() {
        env.allocateChangeStacks();
        // Drops whatever was logged while building, so the counts cover the propagations of the
        // test only.
        evaluationLog().clear();
    }
    int evaluations(const Composite* t) const {
        return static_cast<int>(std::count(evaluationLog().begin(), evaluationLog().end(), t));
    }
};

TEST(Propagation, AChangeReachesEveryDependentOnceInIncreasingDepth) {
    Diamond g;
    g.x->setValue(Value(5.0, 0));
    g.x->setValue(Value(6.0, 0));  // reported twice before the propagation
    g.env.propagate();
    EXPECT_EQ(g.evaluations(g.a), 1);
    EXPECT_EQ(g.evaluations(g.b), 1);
    // Both a and b report to c, yet c runs once, because the order by depth finishes both of them
    // first.
    EXPECT_EQ(g.evaluations(g.c), 1);
    EXPECT_EQ(g.evaluations(g.e), 1);
    EXPECT_EQ(g.evaluations(g.d), 0);  // not downstream of x
    // Equal depths are allowed, so a and b may run in either order.
    for (size_t i = 1; i < evaluationLog().size(); ++i)
        EXPECT_LE(evaluationLog()[i - 1]->depth, evaluationLog()[i]->depth);
    EXPECT_EQ(g.a->current.toDouble(), 8.0);
    // a = 6 + 2 = 8 and b = 6, so c = 14, which is above d = 0 and becomes e.
    EXPECT_EQ(g.c->current.toDouble(), 14.0);
    EXPECT_EQ(g.e->current.toDouble(), 14.0);
    EXPECT_TRUE(g.env.evaluated);
    EXPECT_EQ(g.env.waiting.size(), 0);
}

TEST(Propagation, AnUnchangedResultStopsThePropagation) {
    Diamond g;
    g.y->setValue(Value(3.0, 0));
    g.x->setValue(Value(0.0, 0));  // a stays 3, b becomes 0
    g.env.propagate();
    EXPECT_EQ(g.evaluations(g.a), 1);
    EXPECT_EQ(g.evaluations(g.b), 1);
    EXPECT_EQ(g.evaluations(g.c), 1);  // told by b
    EXPECT_EQ(g.evaluations(g.e), 1);

    evaluationLog().clear();
    g.z->setValue(Value(-1.0, 0));  // d drops to -2, below c: e keeps its value
    g.env.propagate();
    // The log must hold exactly these two: d changed and told e, and e = max(3, -2) stayed 3.
    EXPECT_EQ(evaluationLog(), (std::vector<const Composite*>{g.d, g.e}));
    evaluationLog().clear();
    // Writing the value that z already has schedules nothing.
    g.z->setValue(Value(-1.0, 0));
    g.env.propagate();
    EXPECT_TRUE(evaluationLog().empty());
}

TEST(Propagation, EmptyHeapOnlyMarksTheEnvironmentEvaluated) {
    Diamond g;
    g.env.evaluated = false;
    g.env.propagate();
    EXPECT_TRUE(g.env.evaluated);
    EXPECT_TRUE(evaluationLog().empty());
}

// Allocating again between a change and its propagation must not lose scheduled terms, or a and b
// would keep results from the old x.
TEST(Propagation, ReallocatingTheScheduledSetKeepsWaitingComposites) {
    Diamond g;
    g.x->setValue(Value(5.0, 0));
    g.env.allocateChangeStacks();  // a and b still wait
    EXPECT_EQ(g.env.waiting.size(), 2);
    EXPECT_TRUE(g.env.waiting.contains(g.a->id));
    EXPECT_TRUE(g.env.waiting.contains(g.b->id));
    g.x->setValue(Value(6.0, 0));  // they wait once all the same
    g.env.propagate();
    EXPECT_EQ(g.evaluations(g.a), 1);
    EXPECT_EQ(g.evaluations(g.b), 1);
    EXPECT_EQ(g.evaluations(g.c), 1);
    EXPECT_EQ(g.a->current.toDouble(), 8.0);
    EXPECT_EQ(g.e->current.toDouble(), 14.0);
    EXPECT_EQ(g.env.waiting.size(), 0);
}

TEST(Propagation, SchedulingGrowsTheScheduledSetOnDemand) {
    Env env(false);
    auto* x = new MutableData(&env, 0, 0, Value(1.0, 0));
    auto* first = new LoggingSum(&env, {x});
    // No allocateChangeStacks yet: the first scheduling creates the set.
    x->setValue(Value(2.0, 0));
    ASSERT_TRUE(env.waiting.contains(first->id));
    // These terms are built while `first` still waits, so their starting values may rest on its
    // old result; the propagation has to bring them up to date.
    auto* later = new LoggingSum(&env, {x, first});
    auto* last = new LoggingSum(&env, {later});
    x->setValue(Value(3.0, 0));  // schedules `later`, beyond the set's room
    EXPECT_GT(env.waiting.idRoom(), later->id);
    EXPECT_TRUE(env.waiting.contains(first->id));
    EXPECT_TRUE(env.waiting.contains(later->id));
    env.propagate();
    EXPECT_EQ(first->current.toDouble(), 3.0);
    // first = 3, later = 3 + 3 = 6, and last copies it.
    EXPECT_EQ(last->current.toDouble(), 6.0);
}

TEST(Propagation, ReusesItsStructuresOnceWarm) {
    Env env(false);
    std::vector<MutableData*> leaves;
    std::vector<Vekton_Impl::Term*> layer;
    for (int i = 0; i < 40; ++i) {
        leaves.push_back(new MutableData(&env, 0, 0, Value(0.0, 0)));
        layer.push_back(leaves.back());
    }
    // Pairs up neighbours four times: 40 leaves become 20, 10, 5 and then 2 sums, the fifth sum of
    // the third level being left without a partner.
    for (int level = 0; level < 4; ++level) {
        std::vector<Vekton_Impl::Term*> next;
        for (size_t i = 0; i + 1 < layer.size(); i += 2) next.push_back(new LoggingSum(&env, {layer[i], layer[i + 1]}));
        layer = next;
    }
    env.allocateChangeStacks();
    // Changes all leaves before one propagation, so each round puts the same load on the
    // structures.
    auto touchAll = [&](double v) {
        for (MutableData* d : leaves) d->setValue(Value(v, 0));
        env.propagate();
    };
    touchAll(1);
    // The first round may still allocate. After it, unchanged addresses show that the heap and the
    // lists of changed inputs were not moved to grow.
    const auto* heapData = env.waiting.order().heap.data;
    std::vector<const int*> changed;
    for (Composite* c : env.composites) changed.push_back(c->changedInputs.data());
    for (int round = 2; round < 6; ++round) touchAll(round);
    EXPECT_EQ(env.waiting.order().heap.data, heapData);
    for (size_t i = 0; i < env.composites.size(); ++i) EXPECT_EQ(env.composites[i]->changedInputs.data(), changed[i]);
    // layer[0] covers 16 leaves, each last set to 5.
    EXPECT_EQ(layer[0]->current.toDouble(), 80.0);
}

// Writes to variable 0 of nine before one propagation; every consumer must
// read the whole move from the value it last saw.
struct RepeatedWrite {
    const char* name;
    std::vector<double> writes;
};

class SetTwiceBeforePropagation : public ::testing::TestWithParam<RepeatedWrite> {};

TEST_P(SetTwiceBeforePropagation, ConsumersSeeTheWholeMove) {
    Env env(false);
    std::vector<VariableTerm*> xs;
    std::vector<Vekton_Impl::Term*> inputs;
    for (int i = 0; i < 9; ++i) {
        xs.push_back(new VariableTerm(&env, Vekton_Impl::continuousKind, -10.0, 10.0, 1.0));
        inputs.push_back(xs.back());
    }
    // Sum and product read the same nine variables, so one series of writes tests both kinds of
    // consumer.
    Vekton_Impl::Term* sum = Vekton_Impl::makeSum(&env, inputs);
    auto* prod = new Vekton_Impl::Prod(&env, inputs);
    env.allocateChangeStacks();
    // The second round starts from the last write of the first instead of from 1, so an error left
    // in a consumer's remembered input would show.
    for (int round = 0; round < 2; ++round) {
        for (double w : GetParam().writes) xs[0]->setValue(w);
        env.propagate();
        double total = 0;
        double product = 1;
        for (VariableTerm* x : xs) {
            // The expected results use the values the variables now hold, so a write too small to
            // be taken does not count as an error. After 5, -3, 2 the sum is 8 + 2 = 10 and the
            // product 2.
            total += x->current.toDouble();
            product *= x->current.toDouble();
        }
        EXPECT_NEAR(sum->current.toDouble(), total, 1e-9) << GetParam().name << " round " << round;
        EXPECT_NEAR(prod->current.toDouble(), product, 1e-9) << GetParam().name << " round " << round;
        EXPECT_EQ(env.waiting.size(), 0);
    }
}

// The cases include a net move of zero, moves of only 1e-9 and a passage through zero, where a
// product cannot be updated by dividing out the old factor.
INSTANTIATE_TEST_SUITE_P(
        Writes, SetTwiceBeforePropagation,
        ::testing::Values(RepeatedWrite{"SameValueTwice", {5, 5}}, RepeatedWrite{"TwoValues", {5, 7}},
                          RepeatedWrite{"ThereAndBack", {5, 1}}, RepeatedWrite{"BelowToleranceThenAway", {1 + 1e-9, 5}},
                          RepeatedWrite{"AwayThenNearlyBack", {5, 1 + 1e-9}}, RepeatedWrite{"ThreeWrites", {5, -3, 2}},
                          RepeatedWrite{"ZeroThenAway", {0, 4}}),
        [](const ::testing::TestParamInfo<RepeatedWrite>& info) { return std::string(info.param.name); });

// A term whose value keeps its number but gains or loses the undefined flag
// (x % y is 0 and undefined for y = 0) tells its consumers: each reads as a
// fresh computation after every step.
TEST(Propagation, AChangeOfTheUndefinedFlagAloneIsTold) {
    Env env{false};
    auto* x = new VariableTerm(&env, Vekton_Impl::ordinalKind, -5, 5, 0);
    auto* y = new VariableTerm(&env, Vekton_Impl::ordinalKind, -5, 5, 3);
    auto* one = new MutableData(&env, 0, 0, Value(1LL, 0));
    // Operation 4 is used as the remainder and operation 0 below as the difference.
    auto* rest = new Vekton_Impl::Binary(&env, 4, x, y);
    auto* difference = new Vekton_Impl::Binary(&env, 0, rest, one);
    env.allocateChangeStacks();
    // Up to the last step x % y keeps the number 0 and only the flag comes and goes, so a
    // comparison of numbers alone would see no change. The last step, 2 % 5 = 2, changes the
    // number too.
    const std::vector<std::pair<int, int>> steps = {{0, 0}, {0, 3}, {4, 0}, {4, 2}, {0, 0}, {3, 3}, {3, 0}, {2, 5}};
    for (const auto& [xv, yv] : steps) {
        x->setValue(xv);
        y->setValue(yv);
        env.propagate();
        const bool none = yv == 0;
        EXPECT_EQ(rest->current.undefined != 0, none) << xv << " % " << yv;
        EXPECT_EQ(difference->current.undefined != 0, none) << xv << " % " << yv;
        // The number is compared only for a defined result, which also keeps the test itself from
        // computing xv % 0.
        if (!none) {
            EXPECT_EQ(difference->current.toDouble(), xv % yv - 1) << xv << " % " << yv;
        }
    }
}

}  // namespace
