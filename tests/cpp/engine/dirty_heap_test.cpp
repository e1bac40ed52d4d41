// The environment's dirty heap orders composites by depth; these are the tie
// rules that fix the evaluation order of composites at equal depth.
#include <gtest/gtest.h>

#include <vector>

#include "engine/env.h"

namespace {

using Vekton_Impl::DirtyHeap;

std::vector<int> popAll(DirtyHeap& h) {
    std::vector<int> ids;
    while (h.size > 0) {
        ids.push_back(h.minId());
        h.pop();
    }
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
        Vekton_Impl::Env env(false);
        for (auto [id, depth] : c.pushed) env.dirtyHeap.push(id, depth);
        EXPECT_EQ(popAll(env.dirtyHeap), c.popped);
    }
}

TEST(DirtyHeap, PoppingAnEmptyHeapChangesNothing) {
    DirtyHeap h(10);
    h.pop();
    EXPECT_EQ(h.size, 0);
    h.push(7, 2);
    h.pop();
    h.pop();
    EXPECT_EQ(h.size, 0);
    h.push(8, 1);
    EXPECT_EQ(popAll(h), std::vector<int>{8});
}

TEST(DirtyHeap, StartsWithRoomForTenAndDoublesWithoutLosingOrder) {
    Vekton_Impl::Env env(false);
    DirtyHeap& h = env.dirtyHeap;
    EXPECT_EQ(h.heap.capacity, 10);
    for (int i = 0; i < 11; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 20);
    for (int i = 11; i < 21; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 40);
    std::vector<int> expected;
    for (int i = 20; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(popAll(h), expected);
}

}  // namespace
