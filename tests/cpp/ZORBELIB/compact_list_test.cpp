/*
 * Puts CompactList through the operations of a std::vector and compares the two after each step.
 * One list and one vector pass through a table of steps, so each step starts from the contents and
 * room left by the one before. Two further tests cover copies, moves and self-assignment, and the
 * bounds check of at.
 */
#include "ZORBELIB/compact_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Corrobane::CompactList;
using List = CompactList<std::int64_t>;
using Values = std::vector<std::int64_t>;

Values valuesOf(const List& l) { return l; }

// Each step runs on the list the previous steps left, so room kept by a
// removal is reused by the next growth; the list must always read as the
// vector that went through the same steps.
TEST(CompactList, FollowsAVectorThroughGrowthRemovalAndReuse) {
    struct Step {
        const char* name;
        void (*apply)(List&, Values&);
    };
    // Order matters: the erase at index 3 needs the nine squares appended first. It removes 9, the
    // next step 64 and the pop 49, which leaves 0, 1, 4, 16, 25, 36.
    const Step steps[] = {
        {"appends past several doublings",
         [](List& l, Values& v) {
             for (std::int64_t k = 0; k < 9; ++k) {
                 l.push_back(k * k);
                 v.push_back(k * k);
             }
         }},
        {"erases in the middle",
         [](List& l, Values& v) {
             l.erase(l.begin() + 3);
             v.erase(v.begin() + 3);
         }},
        {"erases the last value",
         [](List& l, Values& v) {
             l.erase(l.end() - 1);
             v.erase(v.end() - 1);
         }},
        {"pops",
         [](List& l, Values& v) {
             l.pop_back();
             v.pop_back();
         }},
        {"assigns a shorter list into the room",
         [](List& l, Values& v) {
             l = Values{5, 6};
             v = {5, 6};
         }},
        {"grows with zeros",
         [](List& l, Values& v) {
             // The two kept values are followed by three zeros: 5, 6, 0, 0, 0.
             l.resize(5);
             v.resize(5);
         }},
        {"assigns a longer list than the room",
         [](List& l, Values& v) {
             // The vector is filled first because the list is then assigned from it.
             v.assign(40, 7);
             l = v;
         }},
        {"shrinks to fit",
         [](List& l, Values&) { l.shrink_to_fit(); }},
        {"clears",
         [](List& l, Values& v) {
             l.clear();
             v.clear();
         }},
        {"appends after clearing",
         [](List& l, Values& v) {
             l.push_back(-3);
             v.push_back(-3);
         }},
    };
    List list;
    Values vector;
    for (const Step& s : steps) {
        s.apply(list, vector);
        EXPECT_EQ(valuesOf(list), vector) << s.name;
        EXPECT_EQ(list.size(), vector.size()) << s.name;
        EXPECT_EQ(list.empty(), vector.empty()) << s.name;
    }
}

TEST(CompactList, CopiesAreIndependentAndMovesTakeTheBlock) {
    List a{1, 2, 3};
    List b = a;
    b[0] = 9;
    EXPECT_EQ(a, (Values{1, 2, 3}));
    EXPECT_EQ(b, (Values{9, 2, 3}));
    // Going through a reference makes this a self-assignment, which must keep the values.
    const List& same = a;
    a = same;
    EXPECT_EQ(a, (Values{1, 2, 3}));
    List c = std::move(b);
    EXPECT_EQ(c, (Values{9, 2, 3}));
    EXPECT_NE(c, a);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(List(), Values{});
}

TEST(CompactList, AtRefusesPastTheEnd) {
    CompactList<const int*> l;
    int x = 0;
    EXPECT_THROW(l.at(0), std::out_of_range);
    l.push_back(&x);
    EXPECT_EQ(l.at(0), &x);
    // With one value held, index 1 equals the size and is the first one refused.
    EXPECT_THROW(l.at(1), std::out_of_range);
}

}  // namespace
