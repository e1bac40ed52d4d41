// A column of scenario slots decides slot by slot, as a term does, whether
// a move is told to its consumers or held back below the tolerance, and a
// term standing for one slot follows that slot; a conditioned sum's column
// switches each slot's inputs by that slot's conditions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/composite_term.h"
#include "core/slot_store.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"
#include "structures/interval_conditional.h"
#include "structures/switch_conditional.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Three futures, each a scenario slot, the data given by slot.
void useThreeSlots(Env& env) {
    env.futureCount = 3;
    env.sampledCount = 3;
    env.sampleIndices = {0, 1, 2};
}

TEST(SlotColumn, EachSlotTellsOrHoldsBackItsOwnMove) {
    Env env(true);
    useThreeSlots(env);
    const std::vector<double> samples = {1, 2e8, 2};
    TermWrapper* r = env.makeRealRandomData(samples);
    TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
    TermWrapper* p = TermWrapper::makeBinary(1, x, r);  // x / r
    ASSERT_NE(p->column(), nullptr);
    Vekton_Impl::Term* view = p->scenarioTerm(1);
    env.allocateChangeStacks();
    const Vekton_Impl::SlotStore& slots = *p->column()->slots();
    struct Step {
        double x;
        std::vector<int> told;  // slots whose move is told
        bool heldInSlot1;       // slot 1 holds a move back afterwards
        double seenInSlot1;     // what slot 1's consumers last saw
        int held;               // slots holding a move back
    };
    const std::vector<Step> steps = {
        // Slot 1 moves by 5e-9, below the tolerance: held back there alone.
        {1, {0, 2}, true, 0, 1},
        // Its moves add up to 5e-8 from what its consumers saw: told.
        {10, {0, 1, 2}, false, 5e-8, 0},
        // Back by 2.5e-9 in slot 1: held back again, from the value told.
        {9.5, {0, 2}, true, 5e-8, 1},
        // On by 3e-9 in slot 1, still below the tolerance from what its consumers saw: held back.
        {9.4, {0, 2}, true, 5e-8, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        env.setVariable(0, s.x);
        env.scenarioEnv->propagate();
        std::vector<int> told;
        for (int j = 0; j < 3; ++j)
            if (slots.toldIn(j)) told.push_back(j);
        EXPECT_EQ(told, s.told);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(p->slotValue(j).toDouble(), s.x / samples[j]);
        EXPECT_EQ(slots.isUntold(1), s.heldInSlot1);
        EXPECT_EQ(slots.untoldCount(), s.held);
        EXPECT_EQ(slots.seen(1).toDouble(), s.seenInSlot1);
        // The term standing for slot 1 holds what the slot holds.
        EXPECT_EQ(view->current.toDouble(), p->slotValue(1).toDouble());
        EXPECT_EQ(view->untold, s.heldInSlot1);
        EXPECT_EQ(view->seen().toDouble(), s.seenInSlot1);
    }
}

TEST(SlotColumn, ConditionedSumSwitchesEachSlotByItsOwnCondition) {
    Env env(true);
    useThreeSlots(env);
    const std::vector<double> samples = {0.25, 0.5, 2};
    TermWrapper* r = env.makeRealRandomData(samples);
    TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
    TermWrapper* y = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
    TermWrapper* p = env.aggregate(Vekton::Product, {x, r});
    // p and y count in a slot while p lies in [0, 1] there: p switches itself
    // after its change reached the sum, y switches with p's move alone.
    Vekton_Impl::IntervalConditionWrapper* small = env.intervalCondition(p);
    TermWrapper* sum = env.aggregateIf(Vekton::Sum, {p, y}, {small, small}, 0.0, 1.0);
    ASSERT_NE(sum->column(), nullptr);
    env.allocateChangeStacks();
    struct Step {
        double x, y;
    };
    const std::vector<Step> steps = {
        {1, 3},   // p = 0.25, 0.5, 2: on, on, off
        {3, 3},   // p = 0.75, 1.5, 6: on, off, off
        {2, 5},   // p = 0.5, 1, 4: on, on, off; y moves as well
        {0.5, 5},  // p = 0.125, 0.25, 1: on everywhere
        {8, 1},   // p = 2, 4, 16: off everywhere, y moving
        {0, 4},   // p = 0 everywhere: on
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        env.setVariable(0, s.x);
        env.setVariable(1, s.y);
        env.scenarioEnv->propagate();
        for (int j = 0; j < 3; ++j) {
            const double pj = s.x * samples[static_cast<std::size_t>(j)];
            EXPECT_EQ(sum->slotValue(static_cast<std::uint64_t>(j)).toDouble(), pj <= 1 ? pj + s.y : 0)
                << "slot " << j;
        }
    }
}

// The copies of a condition that conditioned sums' columns alone use keep
// each row once, every copy answering its own slot's input positions; an
// indicator over the condition (a term per slot) makes every copy keep its
// own rows, which still answer the same.
TEST(SlotColumn, ConditionCopiesKeepTheColumnsRowsOnce) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    GTEST_SKIP() << "the checks add copies of the sums, with rows of their own";
#endif
    struct Case {
        bool interval;   // else a switch condition
        bool indicator;  // an indicator over the condition as well
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.interval) + std::to_string(c.indicator));
        Env env(true);
        useThreeSlots(env);
        TermWrapper* r = env.makeRealRandomData({0.25, 0.5, 2});
        std::vector<TermWrapper*> terms;
        for (int i = 0; i < 3; ++i) {
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1);
            terms.push_back(env.aggregate(Vekton::Product, {x, r}));
        }
        std::vector<const Vekton_Impl::ConditionRows*> copies;
        std::vector<TermWrapper*> sums;
        if (c.interval) {
            Vekton_Impl::IntervalConditionWrapper* w = env.intervalCondition(r);
            // The first and last input on the condition; the middle one on another.
            Vekton_Impl::IntervalConditionWrapper* other = env.intervalCondition(terms[0]);
            sums.push_back(env.aggregateIf(Vekton::Sum, terms, {w, other, w}, 0.0, 1.0));
            sums.push_back(env.aggregateIf(Vekton::Sum, {terms[1], terms[2]}, {w, w}, 0.3, 1.0));
            if (c.indicator) env.bool_(w, 0.0, 1.0);
            for (const auto* copy : w->scenarioConditions) copies.push_back(&copy->rows);
        } else {
            Vekton_Impl::SwitchConditionWrapper* w = env.switchCondition(r, 3);
            Vekton_Impl::SwitchConditionWrapper* other = env.switchCondition(terms[0], 3);
            sums.push_back(env.aggregateIf(Vekton::Sum, terms, {w, other, w}, 0));
            sums.push_back(env.aggregateIf(Vekton::Sum, {terms[1], terms[2]}, {w, w}, 1));
            if (c.indicator) env.bool_(w, 0);
            for (const auto* copy : w->scenarioConditions) copies.push_back(&copy->rows);
        }
        ASSERT_EQ(copies.size(), 3u);
        // Rows by registration: (sum, input position, inputs of the sum).
        const std::vector<std::vector<int>> rows = {{0, 0, 3}, {0, 2, 3}, {1, 0, 2}, {1, 1, 2}};
        for (int j = 0; j < 3; ++j) {
            const Vekton_Impl::ConditionRows& mine = *copies[static_cast<std::size_t>(j)];
            EXPECT_EQ(mine.sharesRows(), !c.indicator) << "slot " << j;
            ASSERT_EQ(mine.size(), c.indicator ? 5 : 4) << "slot " << j;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const Vekton_Impl::Term* dependent = mine.dependent(static_cast<int>(k));
                EXPECT_EQ(dependent, sums[static_cast<std::size_t>(rows[k][0])]->column()) << "slot " << j;
                EXPECT_EQ(mine.position(static_cast<int>(k)), j * rows[k][2] + rows[k][1]) << "slot " << j;
            }
        }
    }
}

}  // namespace
