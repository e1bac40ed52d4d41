// The environment's dirty heap orders composites by depth; these are the tie
// rules that fix the evaluation order of composites at equal depth.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/env.h"

namespace {

using Vekton_Impl::DirtyHeap;

std::vector<int> popAll(DirtyHeap& h) {
    std::vector<int> ids;
    while (h.size > 0) {
        ids.push_back(h.popMin());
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
        DirtyHeap h(10);
        for (auto [id, depth] : c.pushed) h.push(id, depth);
        EXPECT_EQ(popAll(h), c.popped);
    }
}

TEST(DirtyHeap, OrderedByIdPopsEqualDepthsInIdOrderWhateverThePushes) {
    struct Case {
        std::vector<std::pair<int, int>> pushed;  // (id, depth)
        std::vector<int> popped;
    };
    const std::vector<Case> cases = {
        {{{10, 3}, {11, 1}, {12, 2}}, {11, 12, 10}},
        {{{4, 5}, {2, 5}, {3, 5}, {1, 5}}, {1, 2, 3, 4}},
        {{{9, 2}, {3, 1}, {7, 2}, {1, 1}, {8, 2}}, {1, 3, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        DirtyHeap h(2);
        h.orderById();
        for (auto [id, depth] : c.pushed) h.push(id, depth);
        EXPECT_EQ(popAll(h), c.popped);
    }
    // A wide run and its repetition: ordered by id, neither is recorded and replayed.
    DirtyHeap h(64);
    h.orderById();
    for (int round = 0; round < 3; ++round) {
        for (int id = 40; id > 0; --id) h.push(id, 1);
        std::vector<int> expected;
        for (int id = 1; id <= 40; ++id) expected.push_back(id);
        EXPECT_EQ(popAll(h), expected) << "round " << round;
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
    DirtyHeap h(10);
    EXPECT_EQ(h.heap.capacity, 10);
    for (int i = 0; i < 11; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 20);
    for (int i = 11; i < 21; ++i) h.push(i, 100 - i);
    EXPECT_EQ(h.heap.capacity, 40);
    std::vector<int> expected;
    for (int i = 20; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(popAll(h), expected);
}

// The heap as a plain binary heap of (depth, id) with the same tie rules:
// the order a remembered run must reproduce. Ordered by id, it ranks
// entries by (depth, id) instead of the depth alone.
class PlainHeap {
public:
    explicit PlainHeap(bool byId = false) : byId(byId) {}
    void push(int id, int depth) {
        entries.push_back({depth, id});
        seat(entries.size() - 1, entries.back());
    }
    int pop() {
        const int id = entries[0].second;
        const std::pair<int, int> moving = entries.back();
        entries.pop_back();
        if (entries.empty()) return id;
        std::size_t c = 0;
        while (2 * c + 1 < entries.size()) {
            std::size_t child = 2 * c + 1;
            if (child + 1 < entries.size() && !less(entries[child], entries[child + 1])) ++child;
            entries[c] = entries[child];
            c = child;
        }
        seat(c, moving);
        return id;
    }
    bool empty() const { return entries.empty(); }

private:
    void seat(std::size_t pos, std::pair<int, int> moving) {
        while (pos > 0 && less(moving, entries[(pos - 1) / 2])) {
            entries[pos] = entries[(pos - 1) / 2];
            pos = (pos - 1) / 2;
        }
        entries[pos] = moving;
    }
    bool less(const std::pair<int, int>& a, const std::pair<int, int>& b) const {
        return byId ? a < b : a.first < b.first;
    }
    bool byId;
    std::vector<std::pair<int, int>> entries;  // (depth, id)
};

// Pushes and pops interleaved at random, the heap emptied only now and then,
// over depths of a few values or of the whole int range (negative ones
// included): every pop gives the plain heap's id, in
// depth order and ordered by id, whatever mode the heap runs in.
TEST(DirtyHeap, RandomPushesAndPopsFollowThePlainHeap) {
    std::mt19937 random(55);
    for (int trial = 0; trial < 200; ++trial) {
        const bool byId = trial % 4 == 3;
        DirtyHeap h(1 + static_cast<long long>(random() % 4));
        if (byId) h.orderById();
        h.keepBranches(trial % 3);
        PlainHeap plain(byId);
        const bool wide = trial % 2 == 0;
        const int depthRange = 1 + static_cast<int>(random() % 5);
        auto depth = [&] {
            if (wide) return static_cast<int>(random());
            return static_cast<int>(random() % static_cast<unsigned>(depthRange)) - 1;
        };
        const int steps = 1 + static_cast<int>(random() % 3000);
        // Most steps push while the heap fills, then most pop.
        const unsigned pushShare = 2 + random() % 6;
        // Composite ids, which order by id, are never negative.
        int id = static_cast<int>(random() % 100) - (byId ? 0 : 50);
        for (int k = 0; k < steps; ++k) {
            if (h.size == 0 || random() % 8 < pushShare) {
                const int d = depth();
                h.push(id, d);
                plain.push(id, d);
                id += 1 + static_cast<int>(random() % 3);
            } else {
                ASSERT_EQ(h.popMin(), plain.pop()) << "trial " << trial << " step " << k;
            }
        }
        while (h.size > 0) ASSERT_EQ(h.popMin(), plain.pop()) << "trial " << trial;
        ASSERT_TRUE(plain.empty());
    }
}

// Runs of pushes and pops from empty to empty, most of them repeating one of
// a few patterns of depths (with fresh ids) and some of them leaving their
// pattern at one of a few steps, in one of a few ways, so that runs leave
// the remembered ones again where they left them before: every pop must
// give the plain heap's id, whether the heap keeps branches or not, and
// however few, and whether the pushes between pops come one at a time or
// as one list (pushEach).
TEST(DirtyHeap, RepeatedAndDivergingRunsPopInThePlainHeapOrder) {
    for (const std::size_t branches : {0, 1, 3, 64}) {
        std::mt19937 random(20261213);
        for (int trial = 0; trial < 60; ++trial) {
            DirtyHeap h(1 + static_cast<long long>(random() % 8));
            h.keepBranches(branches);
            // A pattern: the depth of each push and, after each, how many pops follow.
            struct Pattern {
                std::vector<int> depths;
                std::vector<int> pops;
                std::vector<int> leaves;  // the steps where a run may leave it
            };
            std::vector<Pattern> patterns(1 + random() % 3);
            for (Pattern& p : patterns) {
                const int pushes = 1 + static_cast<int>(random() % 200);
                const int depthRange = 1 + static_cast<int>(random() % 6);
                for (int k = 0; k < pushes; ++k) {
                    p.depths.push_back(static_cast<int>(random() % depthRange));
                    p.pops.push_back(random() % 3 == 0 ? static_cast<int>(random() % 3) : 0);
                }
                for (int l = 0; l < 3; ++l) p.leaves.push_back(static_cast<int>(random() % p.depths.size()));
            }
            int nextId = 0;
            for (int run = 0; run < 40; ++run) {
                const Pattern& p = patterns[random() % patterns.size()];
                const int leaveAt = random() % 2 == 0 ? p.leaves[random() % p.leaves.size()] : -1;
                PlainHeap plain;
                long long live = 0;
                const bool listed = random() % 2 == 0;
                std::vector<std::pair<int, int>> list;  // (id, depth) of the pushes not yet made
                auto popOne = [&] {
                    if (!list.empty()) h.pushEach(list.data(), list.size());
                    list.clear();
                    ASSERT_EQ(h.popMin(), plain.pop()) << branches << " branches, trial " << trial << " run " << run;
                    --live;
                };
                for (std::size_t k = 0; k < p.depths.size(); ++k) {
                    int depth = p.depths[k];
                    int pops = p.pops[k];
                    if (static_cast<int>(k) == leaveAt) {
                        depth += 1 + static_cast<int>(random() % 2);
                        pops = static_cast<int>(random() % 2);
                    }
                    if (listed) list.emplace_back(nextId, depth);
                    else h.push(nextId, depth);
                    plain.push(nextId, depth);
                    ++nextId;
                    ++live;
                    for (int j = 0; j < pops && live > 1; ++j) popOne();
                }
                while (live > 0) popOne();
                ASSERT_EQ(h.size, 0);
                ASSERT_TRUE(plain.empty());
            }
        }
    }
}

}  // namespace
