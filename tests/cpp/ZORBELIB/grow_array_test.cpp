/*
 * Checks how GrowArray grows on access, maps indexes from a base and fills new elements.
 */
#include "ZORBELIB/grow_array.h"

#include <gtest/gtest.h>

#include "ZORBELIB/indexed_heap.h"

namespace {

using Corrobane::GrowArray;

TEST(GrowArray, DoublesUntilIndexFitsAndKeepsElements) {
    GrowArray<long long> a(4);
    for (int i = 0; i < 4; ++i) a.at(i) = 100 + i;
    // Index 9 does not fit in 4 or 8 elements, so the capacity goes to 16.
    a.at(9) = 7;
    EXPECT_EQ(a.capacity, 16);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.at(i), 100 + i);
    EXPECT_EQ(a.at(9), 7);
    a.at(15) = 1;
    EXPECT_EQ(a.capacity, 16);
    a.at(16) = 1;
    EXPECT_EQ(a.capacity, 32);
}

TEST(GrowArray, IndexesFromBase) {
    GrowArray<int> a(2, 5);
    // With base 5, index 5 is data[0] and index 7 is data[2], one past the initial two elements.
    a.at(5) = 1;
    a.at(6) = 2;
    EXPECT_EQ(a.data[0], 1);
    EXPECT_EQ(a.data[1], 2);
    a.at(7) = 3;
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(a.data[2], 3);
}

TEST(GrowArray, RecordElementsAreConstructedOnGrowth) {
    GrowArray<Corrobane::HeapEntry<double>> a(1);
    a.at(0).heapPos = 5;
    EXPECT_EQ(a.at(6).heapPos, -1);
    EXPECT_EQ(a.at(0).heapPos, 5);
}

}  // namespace
