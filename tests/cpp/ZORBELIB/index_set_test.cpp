/*
 * Checks IndexSet, which keeps a list of members and, for each id, its position in that list.
 * expectConsistent verifies that the two arrays agree and is run after operations that rearrange
 * them. The tests fix the member order that erase and insert give, follow a std::set through a
 * long mixed sequence, and check moves between sets whose arrays lie inside the object and sets
 * whose arrays lie in a heap block.
 */
#include "ZORBELIB/index_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using Corrobane::IndexSet;

// The members come in stored order, which need not be sorted, so tests can check where each one
// landed.
std::vector<int> members(const IndexSet& s) { return std::vector<int>(s.items(), s.items() + s.count); }

// Every member sits where its position says; every other id is absent.
void expectConsistent(const IndexSet& s) {
    std::vector<bool> member(s.capacity, false);
    for (int p = 0; p < s.count; ++p) {
        EXPECT_EQ(s.positions()[s.items()[p]], p);
        member[s.items()[p]] = true;
    }
    for (int id = 0; id < s.capacity; ++id) {
        // An absent id has a negative position.
        EXPECT_EQ(s.positions()[id] >= 0, member[id]) << "id " << id;
    }
}

TEST(IndexSet, FullSetEraseMovesLastMemberInsertAppends) {
    IndexSet s(5, true);
    EXPECT_EQ(members(s), (std::vector<int>{0, 1, 2, 3, 4}));
    // The last member fills the gap: erasing 1 from 0, 1, 2, 3, 4 moves 4 into its place.
    EXPECT_TRUE(s.erase(1));
    EXPECT_EQ(members(s), (std::vector<int>{0, 4, 2, 3}));
    expectConsistent(s);
    EXPECT_FALSE(s.erase(1));
    EXPECT_FALSE(s.contains(1));
    EXPECT_TRUE(s.insert(1));
    EXPECT_FALSE(s.insert(1));
    EXPECT_EQ(members(s), (std::vector<int>{0, 4, 2, 3, 1}));
    expectConsistent(s);
}

TEST(IndexSet, EraseOfLastMemberAndEmptying) {
    IndexSet s(3, false);
    EXPECT_EQ(s.count, 0);
    s.insert(2);
    s.insert(0);
    // The order is 2, 0, so this removes the last member and nothing has to move.
    EXPECT_TRUE(s.erase(0));
    EXPECT_TRUE(s.erase(2));
    EXPECT_EQ(s.count, 0);
    expectConsistent(s);
}

TEST(IndexSet, ClearLeavesAnEmptyReusableSet) {
    IndexSet s(6, false);
    for (int id : {5, 1, 3}) s.insert(id);
    s.clear();
    EXPECT_EQ(s.count, 0);
    expectConsistent(s);
    EXPECT_TRUE(s.insert(3));
    EXPECT_EQ(members(s), std::vector<int>{3});
}

TEST(IndexSet, EmptyUniverseAllocatesNothing) {
    IndexSet s(0, true);
    EXPECT_EQ(s.positions(), nullptr);
    EXPECT_EQ(s.items(), nullptr);
    EXPECT_EQ(s.count, 0);
}

TEST(IndexSet, MoveTransfersArraysAndReleaseNullsThem) {
    IndexSet a(4, true);
    IndexSet b(std::move(a));
    EXPECT_EQ(a.items(), nullptr);
    EXPECT_EQ(b.count, 4);
    a = std::move(b);
    EXPECT_EQ(a.count, 4);
    a.release();
    EXPECT_EQ(a.positions(), nullptr);
    EXPECT_EQ(a.items(), nullptr);
}

// True when the set's arrays lie inside the object, not in a heap block.
bool arraysInside(const IndexSet& s) {
    // Addresses are compared as integers because ordering pointers to unrelated objects is
    // unspecified in C++.
    const auto begin = reinterpret_cast<std::uintptr_t>(&s);
    const auto at = reinterpret_cast<std::uintptr_t>(s.positions());
    return at >= begin && at < begin + sizeof s;
}

// The same operations on a set and on std::set agree at every step, for
// universes kept inside the object and in a heap block, and across moves
// of the set between objects (which carry inline arrays along).
TEST(IndexSet, SmallAndLargeUniversesFollowTheSameRules) {
    static_assert(sizeof(IndexSet) == 24, "small universes take no room beyond the heap pointer's");
    for (int capacity : {1, 2, 3, 7}) {
        SCOPED_TRACE(capacity);
        // Odd capacities start full and even ones empty.
        IndexSet s(capacity, capacity % 2 == 1);
        EXPECT_EQ(arraysInside(s), capacity <= IndexSet::inlineCapacity);
        std::set<int> expected;
        for (int id = 0; id < s.count; ++id) expected.insert(id);
        for (int step = 0; step < 40; ++step) {
            // For example, step 4 with capacity 7 gives (20 + 1) % 7 = 0.
            const int id = (step * 5 + step / 3) % capacity;
            if (step % 11 == 10) {
                s.clear();
                expected.clear();
            } else if (step % 3 == 0) {
                EXPECT_EQ(s.erase(id), expected.erase(id) == 1);
            } else {
                EXPECT_EQ(s.insert(id), expected.insert(id).second);
            }
            if (step % 4 == 0) {
                // The set is moved out, replaced by a full one and moved back, so leftovers of the
                // full set would show in the checks below.
                IndexSet moved(std::move(s));
                s = IndexSet(capacity, true);
                s = std::move(moved);
            }
            EXPECT_EQ(s.count, static_cast<int>(expected.size()));
            for (int x = 0; x < capacity; ++x) EXPECT_EQ(s.contains(x), expected.count(x) == 1);
            expectConsistent(s);
        }
    }
}

TEST(IndexSet, MoveAssignmentSwapsInlineAndHeapArrays) {
    IndexSet small(2, false);
    small.insert(1);
    IndexSet large(5, false);
    large.insert(4);
    large.insert(0);
    // Move assignment exchanges the two sets: large receives capacity 2 and member 1, held inside
    // its own object.
    small = std::move(large);
    EXPECT_EQ(small.capacity, 5);
    EXPECT_EQ(members(small), (std::vector<int>{4, 0}));
    EXPECT_FALSE(arraysInside(small));
    EXPECT_EQ(large.capacity, 2);
    EXPECT_EQ(members(large), std::vector<int>{1});
    EXPECT_TRUE(arraysInside(large));
    expectConsistent(small);
    expectConsistent(large);
    large.release();
    EXPECT_EQ(large.capacity, 0);
    EXPECT_EQ(large.items(), nullptr);
}

}  // namespace
