#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "ZORBELIB/node_pool.h"
#include "support/allocation_count.h"

namespace {

using PooledMap = std::map<int, int, std::less<int>, Corrobane::NodePoolAllocator<std::pair<const int, int>>>;

// A map that has held n keys takes no memory for any n keys later: erased
// and cleared nodes are reused, and the pool frees them with the map.
TEST(NodePoolAllocator, MapReusesItsNodes) {
    PooledMap map;
    for (int k = 0; k < 50; ++k) map[k] = k;
    map.clear();
    const long before = test_support::allocationCount;
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 50; ++k) map[(k * 7 + round) % 97] = k;
        for (int k = 0; k < 25; ++k) map.erase((k * 7 + round) % 97);
        map.clear();
    }
    EXPECT_EQ(test_support::allocationCount, before);
    map[3] = 4;
    EXPECT_EQ(map.at(3), 4);
}

// Copies share one free list: a node one frees the other takes.
TEST(NodePoolAllocator, CopiesShareTheirNodes) {
    Corrobane::NodePoolAllocator<std::pair<const int, int>> pool;
    PooledMap first(pool);
    first[1] = 1;
    first.erase(1);
    PooledMap second(pool);
    const long before = test_support::allocationCount;
    second[2] = 2;
    EXPECT_EQ(test_support::allocationCount, before);
    EXPECT_TRUE(first.get_allocator() == second.get_allocator());
}

}  // namespace
