/*
 * Checks IndexedHeap, whose heap array holds slot numbers into an entries array, with each entry
 * storing its heap position. The tests cover pop order, reuse of freed slots, ties, building from
 * unordered pushes and a random run against a plain vector.
 */
#include "ZORBELIB/indexed_heap.h"

#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <vector>

namespace {

using Corrobane::IndexedHeap;

// Heap order holds and every entry in the heap knows its position.
void expectHeapInvariant(IndexedHeap& h) {
    for (long long p = 0; p < h.size; ++p) {
        EXPECT_EQ(h.entries.at(h.heap.at(p)).heapPos, p);
        if (p > 0) {
            // The parent of position p is (p - 1) / 2, so position 4 is compared with position 1.
            EXPECT_LE(h.entries.at(h.heap.at((p - 1) / 2)).key, h.entries.at(h.heap.at(p)).key);
        }
    }
}

std::vector<int> popAll(IndexedHeap& h) {
    std::vector<int> out;
    while (h.size > 0) {
        out.push_back(h.minId());
        h.pop();
    }
    return out;
}

TEST(IndexedHeap, SmallestFirstAndFreedSlotReused) {
    IndexedHeap h(1);
    h.push(10, 3);
    h.push(11, 1);
    h.push(12, 2);
    std::vector<int> ids;
    h.ids(ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 11);
    // The root slot is freed by the pop, and the next push takes it again; key 0.5 then brings it
    // back to the root.
    const long long freed = h.heap.at(0);
    h.pop();
    EXPECT_EQ(h.freeHead, freed);
    h.push(13, 0.5);
    EXPECT_EQ(h.freeHead, -1);
    EXPECT_EQ(h.heap.at(0), freed);
    EXPECT_EQ(popAll(h), (std::vector<int>{13, 12, 10}));
}

TEST(IndexedHeap, EqualKeysLeaveInTheOrderTheDescentGives) {
    IndexedHeap h(4);
    for (int id = 0; id < 4; ++id) h.push(id, 1.0);
    // Ties do not leave in push order: 2 comes before 1.
    EXPECT_EQ(popAll(h), (std::vector<int>{0, 2, 1, 3}));
}

TEST(IndexedHeap, HeapifyAfterUnorderedPushes) {
    IndexedHeap h(2);
    const double keys[] = {5, 4, 3, 2, 1, 0, 6};
    for (int id = 0; id < 7; ++id) h.pushUnordered(id, keys[id]);
    h.heapify();
    expectHeapInvariant(h);
    EXPECT_EQ(popAll(h), (std::vector<int>{5, 4, 3, 2, 1, 0, 6}));
}

TEST(IndexedHeap, RandomPushesAndPopsMatchSortedOrder) {
    boost::random::mt19937 engine(42);
    boost::random::uniform_int_distribution<int> key(0, 50);
    boost::random::uniform_int_distribution<int> coin(0, 2);
    IndexedHeap h(1);
    std::vector<double> reference;
    for (int step = 0; step < 2000; ++step) {
        // A push happens on two of three coin values, so the heap tends to grow; with nothing
        // stored it is forced.
        if (reference.empty() || coin(engine) > 0) {
            const double k = key(engine);
            h.push(step, k);
            reference.push_back(k);
        } else {
            // Keys repeat, so the comparison is by key and one copy is erased.
            const auto smallest = std::min_element(reference.begin(), reference.end());
            ASSERT_EQ(h.minKey(), *smallest) << "step " << step;
            reference.erase(smallest);
            h.pop();
        }
        ASSERT_EQ(h.size, static_cast<long long>(reference.size()));
    }
    expectHeapInvariant(h);
}

}  // namespace
