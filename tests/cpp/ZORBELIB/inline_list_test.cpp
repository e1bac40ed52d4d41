/*
 * Checks InlineList, which holds a few values inside the object and moves to a heap block when
 * they no longer fit. The typed tests run for each listed type, with inline room for two or three
 * values. They compare a list with a vector through a table of steps, check that refilling within
 * the room leaves the storage in place, and check copies and moves for a short and a long list.
 * The last test fixes the object sizes.
 */
#include "ZORBELIB/inline_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Corrobane::InlineList;

template <class List>
class InlineListTest : public ::testing::Test {};

using Lists = ::testing::Types<InlineList<int, 2>, InlineList<std::int64_t, 2>, InlineList<std::int16_t, 3>>;
TYPED_TEST_SUITE(InlineListTest, Lists);

template <class List>
std::vector<typename List::value_type> valuesOf(const List& l) {
    return {l.begin(), l.end()};
}

// Each step runs on the list the previous steps left, so the list crosses
// from its inline room to the heap and then reuses the heap room; it must
// always read as the vector that went through the same steps.
TYPED_TEST(InlineListTest, FollowsAVectorIntoTheHeapAndBack) {
    using List = TypeParam;
    using Values = std::vector<typename List::value_type>;
    struct Step {
        const char* name;
        void (*apply)(List&, Values&);
    };
    // Each step starts from the list left by the one before it: overwriting index 3, for instance,
    // needs the values appended earlier.
    const Step steps[] = {
        {"fills the inline room",
         [](List& l, Values& v) {
             for (std::size_t k = 0; k < List::inlineRoom; ++k) {
                 l.push_back(static_cast<typename List::value_type>(k + 1));
                 v.push_back(static_cast<typename List::value_type>(k + 1));
             }
         }},
        {"appends its own last value past the inline room",
         [](List& l, Values& v) {
             // The argument may refer into the storage that this growth replaces, so its value
             // must be kept across the change.
             l.push_back(l.back());
             v.push_back(v.back());
         }},
        {"appends past several doublings",
         [](List& l, Values& v) {
             for (int k = 0; k < 9; ++k) {
                 l.push_back(static_cast<typename List::value_type>(k * k));
                 v.push_back(static_cast<typename List::value_type>(k * k));
             }
         }},
        {"pops",
         [](List& l, Values& v) {
             l.pop_back();
             v.pop_back();
         }},
        {"overwrites a value",
         [](List& l, Values& v) {
             l[3] = -4;
             v[3] = -4;
         }},
        {"assigns a shorter list into the room",
         [](List& l, Values& v) {
             l = Values{5, 6};
             v = {5, 6};
         }},
        {"grows with zeros",
         [](List& l, Values& v) {
             l.resize(7);
             v.resize(7);
         }},
        {"shrinks",
         [](List& l, Values& v) {
             l.resize(1);
             v.resize(1);
         }},
        {"assigns a longer list than the room",
         [](List& l, Values& v) {
             // Filled first, since the list is assigned from it; 40 values exceed the 13 held at
             // most before.
             v.assign(40, 7);
             l = v;
         }},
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
        EXPECT_GE(list.capacity(), list.size()) << s.name;
    }
}

// A composite's changed positions are emptied and refilled on every move:
// once a list has room, neither may move its values.
TYPED_TEST(InlineListTest, RefillingWithinTheRoomKeepsTheValuesInPlace) {
    using List = TypeParam;
    List small;
    const auto* inside = small.data();
    // The data pointer must fall between the start of the object and one past its end.
    EXPECT_TRUE(static_cast<const void*>(inside) >= static_cast<const void*>(&small) &&
                static_cast<const void*>(inside) < static_cast<const void*>(&small + 1));
    List large;
    // Ten values exceed the inline room of every listed type, so this list uses the heap.
    large.reserve(10);
    const auto* block = large.data();
    for (List* l : {&small, &large}) {
        const auto* before = l->data();
        for (int round = 0; round < 3; ++round) {
            l->clear();
            // Filling stops at the capacity, so no push has a reason to grow the list.
            for (std::size_t k = 0; k < l->capacity(); ++k) l->push_back(static_cast<typename List::value_type>(k));
            EXPECT_EQ(l->data(), before);
        }
    }
    EXPECT_EQ(small.capacity(), List::inlineRoom);
    EXPECT_EQ(large.data(), block);
    // The last round filled the list to its capacity, so reserve(10) gave room for exactly ten.
    EXPECT_EQ(large.size(), 10u);
}

TYPED_TEST(InlineListTest, CopiesAreIndependentAndMovesEmptyTheSource) {
    using List = TypeParam;
    using Values = std::vector<typename List::value_type>;
    // One value fits the inline room and seven do not, so both kinds of storage are copied and
    // moved.
    for (const Values& values : {Values{1}, Values{1, 2, 3, 4, 5, 6, 7}}) {
        SCOPED_TRACE(values.size());
        const List a(values);
        List b = a;
        b[0] = 9;
        EXPECT_EQ(a, List(values));
        EXPECT_EQ(b[0], 9);
        const List& same = b;
        b = same;
        EXPECT_EQ(b[0], 9);

        Values changed = values;
        // This is what b holds after its first value was set to 9.
        changed[0] = 9;
        List c = std::move(b);
        EXPECT_EQ(valuesOf(c), changed);
        EXPECT_TRUE(b.empty());
        b.push_back(4);  // a moved-from list is usable
        EXPECT_EQ(b, List{4});

        List d{8, 8, 8, 8, 8};  // on the heap: its block is freed by the move
        d = std::move(c);
        EXPECT_EQ(valuesOf(d), changed);
        EXPECT_TRUE(c.empty());
        EXPECT_NE(d, a);
    }
}

TEST(InlineList, KeepsSmallListsCompact) {
    // Two ints take 8 of the 12 bytes; two pointers take 16 of the 24 on a 64-bit platform.
    EXPECT_EQ(sizeof(InlineList<int, 2>), 12u);
    EXPECT_EQ(sizeof(InlineList<const int*, 2>), 24u);
}

}  // namespace
