#include <gtest/gtest.h>

#include <vector>

#include "core/store_values.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::StoreValues;

std::vector<double> numbers(const StoreValues& list) {
    std::vector<double> out;
    for (const Value& v : list) out.push_back(v.toDouble());
    return out;
}

// A list lying in lent room writes there until it outgrows it, then moves
// to room of its own with its values, leaving the lent room as it was.
TEST(StoreValues, ListsInLentRoomStayThereUntilTheyOutgrowIt) {
    struct Case {
        const char* name;
        int appended;      // values pushed after lying in a room of three
        bool staysInRoom;  // still in the lent room afterwards
    };
    const Case cases[] = {{"filling the room", 3, true}, {"outgrowing it", 5, false}};
    for (const Case& c : cases) {
        std::vector<Value> room(3, Value(-1.0, 0));
        StoreValues list;
        list.push_back(Value(9.0, 0));
        list.lie(room.data(), room.size());
        EXPECT_TRUE(list.empty()) << c.name;
        std::vector<double> expected;
        for (int i = 0; i < c.appended; ++i) {
            list.push_back(Value(static_cast<double>(i), 0));
            expected.push_back(i);
        }
        EXPECT_EQ(numbers(list), expected) << c.name;
        EXPECT_EQ(list.liesInLentRoom(), c.staysInRoom) << c.name;
        EXPECT_EQ(list.data() == room.data(), c.staysInRoom) << c.name;
        // The room keeps what the list wrote while it lay there.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(room[static_cast<std::size_t>(i)].toDouble(), i) << c.name;
    }
}

// Copies and lists that leave lent room own theirs: writing one never reaches another.
TEST(StoreValues, CopiesAndListsLeavingLentRoomOwnTheirRoom) {
    std::vector<Value> room(4, Value(0.0, 0));
    StoreValues lent;
    lent.lie(room.data(), room.size());
    const Value first[] = {Value(1.0, 0), Value(2LL, 0)};
    lent.append(first, 2);

    StoreValues copy(lent);
    StoreValues assigned;
    assigned = lent;
    const std::vector<Value> asList = lent;
    for (StoreValues* list : {&copy, &assigned}) {
        EXPECT_FALSE(list->liesInLentRoom());
        (*list)[0] = Value(7.0, 0);
    }
    EXPECT_EQ(numbers(lent), (std::vector<double>{1, 2}));
    EXPECT_EQ(asList.size(), 2u);

    lent.leaveLentRoom();
    EXPECT_FALSE(lent.liesInLentRoom());
    room[0] = Value(5.0, 0);
    EXPECT_EQ(numbers(lent), (std::vector<double>{1, 2}));
    EXPECT_EQ(lent[1].kind(), Value::integerKind);
}

}  // namespace
