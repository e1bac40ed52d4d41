#pragma once

#include <cstddef>
#include <vector>

#include "core/value.h"

namespace Vekton_Impl {

// A store's values in future order, in room of their own or in room lent
// by the owner of a larger area (StoreArea), which keeps that room alive
// while the list lies in it and takes it back before freeing it. A list
// that outgrows the room lent moves to room of its own; a copy always owns
// its room, so no two lists ever share one.
class StoreValues {
public:
    StoreValues() = default;
    // A copy of other's values, in room of its own.
    StoreValues(const StoreValues& other) { *this = other; }
    // Takes other's values and room; other is left empty.
    StoreValues(StoreValues&& other) noexcept { take(other); }
    // Holds a copy of other's values, in the room it has where they fit.
    StoreValues& operator=(const StoreValues& other);
    // Takes other's values and room, dropping its own; other is left empty.
    StoreValues& operator=(StoreValues&& other) noexcept;
    // Holds a copy of the values listed, in the room it has where they fit.
    StoreValues& operator=(const std::vector<DataStructures::Value>& list);
    ~StoreValues() { freeOwnRoom(); }

    // A copy of the values as a list of their own.
    operator std::vector<DataStructures::Value>() const { return {begin(), end()}; }

    // The number of values.
    std::size_t size() const { return count; }
    // True with no value.
    bool empty() const { return count == 0; }
    // The first value; the rest follow it.
    DataStructures::Value* data() { return first; }
    // The first value; the rest follow it.
    const DataStructures::Value* data() const { return first; }
    // The value of position i (below size()).
    DataStructures::Value& operator[](std::size_t i) { return first[i]; }
    // The value of position i (below size()).
    const DataStructures::Value& operator[](std::size_t i) const { return first[i]; }
    const DataStructures::Value* begin() const { return first; }
    const DataStructures::Value* end() const { return first + count; }
    DataStructures::Value* begin() { return first; }
    DataStructures::Value* end() { return first + count; }

    // Drops every value, keeping the room.
    void clear() { count = 0; }
    // Makes room for `values` values at least.
    void reserve(std::size_t values);
    // Appends v.
    void push_back(const DataStructures::Value& v) {
        if (count == room) grow(count + 1);
        first[count++] = v;
    }
    // Appends copies of the `values` values from `from` on.
    void append(const DataStructures::Value* from, std::size_t values);

    // Drops the values and lies from now on in the `lent` values of room
    // from `at` on, which the lender keeps alive while the list lies there.
    void lie(DataStructures::Value* at, std::size_t lent);
    // True when the list lies in room lent.
    bool liesInLentRoom() const { return !owned && first != nullptr; }
    // Moves a list lying in lent room to room of its own, values kept.
    void leaveLentRoom();

private:
    // Moves the values to room of their own for `values` values at least.
    void grow(std::size_t values);
    // Frees the room where the list owns it.
    void freeOwnRoom();
    // Takes other's values and room, leaving other empty; holds nothing before.
    void take(StoreValues& other) noexcept;

    DataStructures::Value* first = nullptr;  // the room, null with none
    std::size_t count = 0;                   // values held
    std::size_t room = 0;                    // values the room holds
    bool owned = false;                      // the room is the list's own (else lent, or none)
};

}  // namespace Vekton_Impl
