#include "ZORBELIB/index_set.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Corrobane::IndexSet;

std::vector<int> members(const IndexSet& s) { return std::vector<int>(s.items, s.items + s.count); }

// Every member sits where its position says; every other id is absent.
void expectConsistent(const IndexSet& s) {
    std::vector<bool> member(s.capacity, false);
    for (int p = 0; p < s.count; ++p) {
        EXPECT_EQ(s.positions[s.items[p]], p);
        member[s.items[p]] = true;
    }
    for (int id = 0; id < s.capacity; ++id) {
        EXPECT_EQ(s.positions[id] >= 0, member[id]) << "id " << id;
    }
}

TEST(IndexSet, FullSetEraseMovesLastMemberInsertAppends) {
    IndexSet s(5, true);
    EXPECT_EQ(members(s), (std::vector<int>{0, 1, 2, 3, 4}));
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
    EXPECT_EQ(s.positions, nullptr);
    EXPECT_EQ(s.items, nullptr);
    EXPECT_EQ(s.count, 0);
}

TEST(IndexSet, MoveTransfersArraysAndReleaseNullsThem) {
    IndexSet a(4, true);
    IndexSet b(std::move(a));
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(b.count, 4);
    a = std::move(b);
    EXPECT_EQ(a.count, 4);
    a.release();
    EXPECT_EQ(a.positions, nullptr);
    EXPECT_EQ(a.items, nullptr);
}

}  // namespace
