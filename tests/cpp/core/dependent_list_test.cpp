/*
 * Checks the list in which a term keeps its consumers, first by itself and then through the
 * notifications sent when a value changes. Registrations live in numbered slots linked in a ring
 * around slot 0, the head, and freed slots are handed out again before new ones. Setting a datum
 * compares the new value with the old and, if that counts as a change, walks the ring from the
 * newest consumer to the oldest. Listeners write their ids into a shared vector, which makes the
 * order of that walk visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Composite;
using Vekton_Impl::DependentList;

// Walks the list from the newest registration; returns the slots met.
std::vector<int> slotsNewestFirst(DependentList& list) {
    std::vector<int> slots;
    // Slot 0 is the head and no registration, so next(0) gives the newest slot and coming back to
    // 0 ends the walk. An empty list returns 0 at once.
    for (int s = list.next(0); s != 0; s = list.next(s)) slots.push_back(s);
    return slots;
}

// The head takes up the one record of capacity but is not counted. A freeHead of 0 means that no
// freed slot is waiting for reuse.
TEST(DependentList, NewListIsEmptyWithRoomForTheHead) {
    DependentList list;
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.freeHead, 0);
    EXPECT_EQ(list.capacity, 1);
    EXPECT_TRUE(slotsNewestFirst(list).empty());
}

TEST(DependentList, SlotsAreNumberedFromOneAndNewestComesFirst) {
    DependentList list;
    EXPECT_EQ(list.add(nullptr, 0), 1);
    EXPECT_EQ(list.add(nullptr, 1), 2);
    EXPECT_EQ(list.add(nullptr, 2), 3);
    EXPECT_EQ(slotsNewestFirst(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.prev(0), 1);  // the oldest
    EXPECT_EQ(list.entry(2).inputIndex, 1);
}

// Freed slots behave as a stack. After removing 3 and then 1, the next registrations get 1, then
// 3, and only then the new slot 4. The count covers live registrations only: 3 - 2 + 3 = 4 in that
// case.
TEST(DependentList, FreedSlotsAreReusedMostRecentlyFreedFirst) {
    struct Case {
        std::vector<int> freed;
        std::vector<int> reused;  // slots of the registrations that follow
    };
    const std::vector<Case> cases = {
        {{2}, {2, 4}},
        {{3, 1}, {1, 3, 4}},
        {{1, 2, 3}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        DependentList list;
        for (int i = 0; i < 3; ++i) list.add(nullptr, i);
        for (int s : c.freed) list.remove(s);
        EXPECT_EQ(list.count, 3 - static_cast<int>(c.freed.size()));
        std::vector<int> got;
        for (size_t i = 0; i < c.reused.size(); ++i) got.push_back(list.add(nullptr, 0));
        EXPECT_EQ(got, c.reused);
        EXPECT_EQ(list.count, 3 - static_cast<int>(c.freed.size()) + static_cast<int>(c.reused.size()));
    }
}

// Slots keep their numbers when others leave, so consumers can go on holding theirs. After a
// middle slot, the newest and the oldest are removed, which are the two neighbours of the head.
// The one left is then both next(0) and prev(0).
TEST(DependentList, RemovingFromTheMiddleKeepsTheOrderOfTheRest) {
    DependentList list;
    for (int i = 0; i < 4; ++i) list.add(nullptr, i);
    list.remove(2);
    EXPECT_EQ(slotsNewestFirst(list), (std::vector<int>{4, 3, 1}));
    list.remove(4);
    list.remove(1);
    EXPECT_EQ(slotsNewestFirst(list), (std::vector<int>{3}));
    EXPECT_EQ(list.prev(0), 3);
}

// Records the order in which it is told of changes.
class Listener : public testsupport::LoggingSum {
public:
    // The vector is borrowed, not owned, and must outlive every change the listener can be told
    // of.
    Listener(Vekton_Impl::Env* env, std::vector<Vekton_Impl::Term*> in, std::vector<int>* told)
        : LoggingSum(env, std::move(in)), told(told) {
        watchesChanges = true;
    }
    // Records the listener's own id and ignores the input position, so the vector shows which
    // consumer was told and when.
    void noteChange(int) override { told->push_back(id); }
    std::vector<int>* told;
};

TEST(Notification, NewestRegistrationIsToldFirst) {
    Vekton_Impl::Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    std::vector<int> told;
    auto* a = new Listener(&env, {x}, &told);
    auto* b = new Listener(&env, {x}, &told);
    auto* c = new Listener(&env, {x}, &told);
    x->setValue(Value(2.0, 0));
    EXPECT_EQ(told, (std::vector<int>{c->id, b->id, a->id}));
}

// A listener that, when told, registers `added` more listeners with its
// input: the list grows and its records move while it is being walked.
class GrowingListener : public Listener {
public:
    GrowingListener(Vekton_Impl::Env* env, Vekton_Impl::Term* input, std::vector<int>* told, int added)
        : Listener(env, {input}, told), added(added) {}
    // Its own id is recorded first, in the shared vector. The new listeners register with the very
    // term whose list is being walked, but write to lateTold, so a late one being told would show
    // up there. They are plain listeners, so the growth ends after one round.
    void noteChange(int i) override {
        Listener::noteChange(i);
        for (int k = 0; k < added; ++k) new Listener(env, {inputs[0]}, &lateTold);
    }
    int added;
    std::vector<int> lateTold;  // what the listeners added while told heard
};

// The walk must cover exactly the consumers present at its start. Those added meanwhile are not
// told of this change, and moving the records to larger storage must neither skip nor repeat one.
// The cases vary the length, the gaps and the place of the growing listener, as each can upset a
// walk that reads ahead.
TEST(Notification, EveryConsumerRegisteredWhenTheWalkBeginsIsToldOnceNewestFirst) {
    struct Case {
        const char* name;
        int consumers;
        std::vector<int> leaving;  // positions, in order of making, that leave before the change
        int grower;                // position of a listener that adds 40 more when told; -1: none
    };
    const std::vector<Case> cases = {
        {"one, kept inside the list", 1, {}, -1},
        {"two", 2, {}, -1},
        {"more than the walk looks ahead", 20, {}, -1},
        {"gaps where consumers left", 20, {0, 6, 7, 19}, -1},
        {"one left of many", 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, -1},
        {"the newest grows the list", 9, {}, 8},
        {"a middle one grows the list", 9, {}, 4},
        {"the only one grows the list", 1, {}, 0},
    };
    for (const Case& c : cases) {
        Vekton_Impl::Env env(false);
        auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
        std::vector<int> told;
        std::vector<Listener*> made;
        for (int k = 0; k < c.consumers; ++k)
            made.push_back(k == c.grower ? new GrowingListener(&env, x, &told, 40) : new Listener(&env, {x}, &told));
        // Leaving happens before the change. The numbers are positions in made, not ids or slots.
        for (int k : c.leaving) made[static_cast<std::size_t>(k)]->leaveInput(0);
        std::vector<int> expected;
        // Counting down gives newest first, as the consumers were registered in the order of their
        // positions.
        for (int k = c.consumers - 1; k >= 0; --k) {
            const bool left = std::find(c.leaving.begin(), c.leaving.end(), k) != c.leaving.end();
            if (!left) expected.push_back(made[static_cast<std::size_t>(k)]->id);
        }
        x->setValue(Value(2.0, 0));
        EXPECT_EQ(told, expected) << c.name;
        if (c.grower >= 0) {
            // The cast holds because the listener at this position was made as a GrowingListener
            // above.
            auto* grower = static_cast<GrowingListener*>(made[static_cast<std::size_t>(c.grower)]);
            EXPECT_TRUE(grower->lateTold.empty()) << c.name;
            // All the added listeners are registered even though they heard nothing: with nine
            // consumers the list ends at 49.
            EXPECT_EQ(x->dependents.count, c.consumers + 40) << c.name;
        }
    }
}

// The tolerance is 1e-8, and a move of exactly that much counts. That case starts from 0.0, where
// the difference is exact; from 1.0 rounding would blur it. A change of the undefined flag counts
// even with the number unchanged, while a change of kind alone does not. NaN is told every time,
// even after NaN.
TEST(Notification, OnlyAMoveOfAtLeastTheToleranceOrOfTheUndefinedFlagIsAChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value before;
        Value after;
        bool told;
    };
    const std::vector<Case> cases = {
        {"move below tolerance", Value(1.0, 0), Value(1.0 + 0.5e-8, 0), false},
        {"move of exactly the tolerance", Value(0.0, 0), Value(1e-8, 0), true},
        {"undefined flag set alone", Value(3.0, 0), Value(3.0, 1), true},
        {"undefined flag cleared alone", Value(3.0, 1), Value(3.0, 0), true},
        {"kind alone", Value(1LL, 0), Value(1.0, 0), false},
        {"bool to integer of the same number", Value(true), Value(1LL, 0), false},
        {"NaN after a number", Value(1.0, 0), Value(nan, 0), true},
        {"NaN before and after", Value(nan, 0), Value(nan, 0), true},
        {"integer step", Value(4LL, 0), Value(5LL, 0), true},
    };
    for (const Case& c : cases) {
        Vekton_Impl::Env env(false);
        auto* x = new Vekton_Impl::MutableData(&env, 0, 0, c.before);
        std::vector<int> told;
        // The listener must be registered before the value is set, or the change would have nobody
        // to reach.
        new Listener(&env, {x}, &told);
        x->setValue(c.after);
        EXPECT_EQ(!told.empty(), c.told) << c.name;
    }
}

// A constant keeps no dependent list, so its consumers hold slot 0 for it, while x still gives
// them a real slot.
TEST(Notification, ConstantHasNoListAndConsumersRecordSlotZero) {
    Vekton_Impl::Env env(false);
    auto* k = new Vekton_Impl::ConstantData(&env, Value(2LL, 0));
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1LL, 0));
    auto* sum = new testsupport::LoggingSum(&env, {k, x});
    EXPECT_FALSE(k->dependents);
    EXPECT_EQ(sum->dependentSlots, (std::vector<int>{0, 1}));
    // The value is written straight into the field, so the notification is called by hand on the
    // next line.
    k->current = Value(7LL, 0);
    k->notifyDependents();  // nothing to tell, nothing breaks
    k->removeDependent(1);
    // Slot 0 names no registration, so removing it must leave the head and the one real entry in
    // place. A consumer can thus hand back its slots without asking which input was a constant.
    x->removeDependent(0);
    EXPECT_EQ(x->dependents.count, 1);
}

}  // namespace
