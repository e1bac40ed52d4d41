// A column of scenario slots decides slot by slot, as a term does, whether
// a move is told to its consumers or held back below the tolerance, and a
// term standing for one slot follows that slot.
#include <gtest/gtest.h>

#include <vector>

#include "api/term_wrapper.h"
#include "core/slot_store.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

TEST(SlotColumn, EachSlotTellsOrHoldsBackItsOwnMove) {
    Env env(true);
    env.futureCount = 3;
    env.sampledCount = 3;
    env.sampleIndices = {0, 1, 2};
    const std::vector<double> samples = {1, 2e8, 2};
    TermWrapper* r = env.makeRealRandomData(samples);
    TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
    TermWrapper* p = TermWrapper::makeBinary(1, x, r);  // x / r
    ASSERT_NE(p->column, nullptr);
    Vekton_Impl::Term* view = p->scenarioTerm(1);
    env.allocateChangeStacks();
    const Vekton_Impl::SlotStore& slots = *p->column->slots();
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

}  // namespace
