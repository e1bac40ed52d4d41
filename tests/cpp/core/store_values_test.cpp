#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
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
        EXPECT_EQ(list.roomStart() == room.data(), c.staysInRoom) << c.name;
        // The room keeps what the list wrote while it lay there: doubles side by side.
        const auto* written = reinterpret_cast<const double*>(room.data());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(written[i], i) << c.name;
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
        list->clear();
        list->push_back(Value(7.0, 0));
    }
    EXPECT_EQ(numbers(lent), (std::vector<double>{1, 2}));
    EXPECT_EQ(asList.size(), 2u);

    lent.leaveLentRoom();
    EXPECT_FALSE(lent.liesInLentRoom());
    room[0] = Value(5.0, 0);
    EXPECT_EQ(numbers(lent), (std::vector<double>{1, 2}));
    EXPECT_EQ(lent[1].kind(), Value::integerKind);
}

// The same number, kind and mark (a NaN equals a NaN of the same bits).
bool sameBits(const Value& a, const Value& b) {
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0 &&
           a.content.kind == b.content.kind && a.undefined == b.undefined;
}

// `list` reads as `plain` does, value by value, by position, in order and as
// a copy; it holds doubles exactly while every value is a defined double.
void expectReadsAs(const StoreValues& list, const std::vector<Value>& plain, const std::string& where) {
    ASSERT_EQ(list.size(), plain.size()) << where;
    bool doubles = true;
    for (const Value& v : plain) doubles = doubles && v.isDouble() && v.undefined == 0;
    EXPECT_EQ(list.holdsDoubles(), doubles) << where;
    std::size_t i = 0;
    for (const Value& v : list) EXPECT_TRUE(sameBits(v, plain[i++])) << where << ", in order at " << i - 1;
    const std::vector<Value> copied = list;
    for (i = 0; i < plain.size(); ++i) {
        EXPECT_TRUE(sameBits(list[i], plain[i])) << where << ", at " << i;
        EXPECT_TRUE(sameBits(copied[i], plain[i])) << where << ", copied at " << i;
        if (doubles) {
            EXPECT_EQ(std::memcmp(list.doubles() + i, plain[i].content.bytes, sizeof(double)), 0) << where;
        }
    }
}

// Values written ahead stay out of the list, as it reads and as it grows,
// until they are kept; only a run of defined doubles, into a list of
// doubles with the room, is written so: for any other, the list is left to
// an append, which reads back the same. Streamed or not, on 16 bytes or
// not (after an odd number of doubles), they read back alike.
TEST(StoreValues, ValuesWrittenAheadCountOnlyOnceKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Value> before;  // the list's values, lying in a room of six
        std::vector<Value> run;     // written ahead
        bool written;
    };
    const Case cases[] = {
            {"doubles after doubles", {Value(1.0, 0)}, {Value(-0.0, 0), Value(nan, 0), Value(2.5, 0), Value(3.0, 0), Value(4.0, 0)}, true},
            {"doubles filling an empty room", {}, std::vector<Value>(6, Value(0.5, 0)), true},
            {"four doubles after two", {Value(1.0, 0), Value(2.0, 0)}, {Value(3.0, 0), Value(-0.0, 0), Value(nan, 0), Value(6.0, 0)}, true},
            {"more than the room left", {Value(1.0, 0), Value(2.0, 0)}, std::vector<Value>(5, Value(0.5, 0)), false},
            {"an undefined double among them", {Value(1.0, 0)}, {Value(2.0, 0), Value(3.0, 1), Value(4.0, 0)}, false},
            {"an undefined double in a group of four", {}, {Value(2.0, 0), Value(3.0, 0), Value(4.0, 0), Value(5.0, 1), Value(6.0, 0)}, false},
            {"an integer last", {}, {Value(2.0, 0), Value(3.0, 0), Value(4.0, 0), Value(5.0, 0), Value(6LL, 0)}, false},
            {"doubles after whole values", {Value(7LL, 0)}, {Value(2.0, 0)}, false},
    };
    for (const Case& c : cases) {
        for (const int way : {0, 1, 2, 3}) {
            const bool kept = way < 2, streamed = way % 2 == 1;
            const std::string where = std::string(c.name) + (kept ? ", kept" : ", left") + (streamed ? ", streamed" : "");
            std::vector<Value> room(6, Value(-1.0, 0));
            StoreValues list;
            list.lie(room.data(), room.size());
            list.append(c.before.data(), c.before.size());
            EXPECT_EQ(list.writeAhead(c.run.data(), c.run.size(), streamed), c.written) << where;
            StoreValues::settleStreamed();
            expectReadsAs(list, c.before, where + ", before keeping");
            std::vector<Value> after = c.before;
            if (kept) {
                after.insert(after.end(), c.run.begin(), c.run.end());
                if (c.written) list.keepWritten(c.run.size());
                else list.append(c.run.data(), c.run.size());
            }
            // What comes next lies after the values counted, over any written and left.
            list.push_back(Value(8.0, 0));
            after.push_back(Value(8.0, 0));
            expectReadsAs(list, after, where);
        }
    }
}

// Random lists of values of every kind (doubles, -0 and NaN among them,
// integers, bools, each now and then undefined), made by pushes, appends,
// clears and copies, in room of their own and in lent room: every value
// reads back with its kind, bits and mark, as a plain list of the same
// values holds them, while the list turns from doubles to mixed kinds and,
// cleared, back.
TEST(StoreValues, ValuesOfEveryKindReadBackAsTheyWereAdded) {
    std::mt19937 draw(2027);
    auto below = [&draw](unsigned n) { return draw() % n; };
    auto anyValue = [&]() {
        const int undefined = below(6) == 0 ? 1 : 0;
        switch (below(6)) {
            case 0: return Value(static_cast<long long>(below(100)) - 50, undefined);
            case 1: return Value(below(2) == 1);
            case 2: return Value(below(2) == 0 ? std::numeric_limits<double>::quiet_NaN() : -0.0, undefined);
            default: return Value(static_cast<double>(below(2001)) / 8.0 - 125.0, undefined);
        }
    };
    auto aDouble = [&]() { return Value(static_cast<double>(below(2001)) / 8.0 - 125.0, 0); };
    for (int round = 0; round < 200; ++round) {
        std::vector<Value> room(1 + below(40));
        StoreValues list;
        if (below(2) == 0) list.lie(room.data(), room.size());
        std::vector<Value> plain;
        for (int step = 0; step < 40; ++step) {
            const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
            // Mostly defined doubles, so that the lists often hold doubles only.
            const bool mixed = below(5) == 0;
            const unsigned action = below(8);
            if (action == 0) {
                list.clear();
                plain.clear();
            } else if (action <= 3) {
                std::vector<Value> run;
                for (unsigned n = 1 + below(8); n > 0; --n) run.push_back(mixed && below(3) == 0 ? anyValue() : aDouble());
                list.append(run.data(), run.size());
                plain.insert(plain.end(), run.begin(), run.end());
            } else if (action == 4) {
                StoreValues copy(list);
                expectReadsAs(copy, plain, where + ", a copy");
                StoreValues assigned;
                assigned.push_back(anyValue());
                assigned = list;
                expectReadsAs(assigned, plain, where + ", assigned");
            } else {
                const Value v = mixed ? anyValue() : aDouble();
                list.push_back(v);
                plain.push_back(v);
            }
            expectReadsAs(list, plain, where);
            if (testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
