#include <gtest/gtest.h>

#include <vector>

#include "engine/dirty_heap.h"

namespace {

using Vekton_Impl::DirtyHeap;

std::vector<int> popAll(DirtyHeap& h) {
    std::vector<int> ids;
    while (h.size > 0) ids.push_back(h.entries.at(h.pop()).id);
    return ids;
}

TEST(DirtyHeap, PopsByIncreasingDepthWithTheSiftRulesOnTies) {
    struct Case {
        std::vector<std::pair<int, int>> pushed;  // (id, depth)
        std::vector<int> popped;
    };
    const std::vector<Case> cases = {
        {{{10, 3}, {11, 1}, {12, 2}}, {11, 12, 10}},
        // Equal depths: a later entry never passes an earlier one going up;
        // going down the right child wins ties.
        {{{1, 5}, {2, 5}, {3, 5}}, {1, 2, 3}},
        {{{1, 5}, {2, 5}, {3, 5}, {4, 5}}, {1, 3, 2, 4}},
        {{{1, 2}, {2, 1}, {3, 1}, {4, 1}}, {2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        DirtyHeap h;
        for (auto [id, depth] : c.pushed) h.push(id, depth);
        EXPECT_EQ(popAll(h), c.popped);
    }
}

TEST(DirtyHeap, PoppedEntriesAreRecycledMostRecentFirst) {
    DirtyHeap h;
    h.push(7, 1);
    h.push(8, 2);
    const std::int64_t first = h.pop();
    EXPECT_EQ(h.entries.at(first).id, 7);  // readable until reused
    EXPECT_EQ(h.freeHead, first);
    h.push(9, 0);
    EXPECT_EQ(h.freeHead, -1);
    EXPECT_EQ(h.entries.at(first).id, 9);
    EXPECT_EQ(h.pop(), first);
    EXPECT_EQ(h.entries.at(h.pop()).id, 8);
    EXPECT_EQ(h.pop(), -1);
}

TEST(DirtyHeap, StartsWithRoomForTenAndDoubles) {
    DirtyHeap h;
    EXPECT_EQ(h.heap.capacity, 10);
    EXPECT_EQ(h.entries.capacity, 10);
    EXPECT_EQ(h.entries.at(9).link, -1);
    for (int i = 0; i < 11; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 20);
    EXPECT_EQ(h.entries.capacity, 20);
    for (int i = 11; i < 21; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 40);
    std::vector<int> expected;
    for (int i = 20; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(popAll(h), expected);
}

}  // namespace
