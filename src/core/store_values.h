#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/value.h"

namespace Vekton_Impl {

// A store's values in future order, in room of their own or in room lent
// by the owner of a larger area (StoreArea), which keeps that room alive
// while the list lies in it and takes it back before freeing it. A list
// that outgrows the room lent moves to room of its own; a copy always owns
// its room, so no two lists ever share one.
//
// While every value is a defined double, the list keeps only their eight
// bytes, side by side at the start of its room (half the bytes to write
// and read); the first other value turns it, in place, into a list of
// whole values, which it stays until cleared. Either way each value reads
// back as it was added: kind, bits and undefined mark.
class StoreValues {
public:
    // Reads the values in order, each as a whole value.
    class Reader {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = DataStructures::Value;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DataStructures::Value;

        Reader() = default;
        Reader(const StoreValues* list, std::ptrdiff_t at) : list(list), at(at) {}
        DataStructures::Value operator*() const { return (*list)[static_cast<std::size_t>(at)]; }
        DataStructures::Value operator[](std::ptrdiff_t i) const { return *(*this + i); }
        Reader& operator++() { ++at; return *this; }
        Reader operator++(int) { Reader was = *this; ++at; return was; }
        Reader& operator--() { --at; return *this; }
        Reader operator--(int) { Reader was = *this; --at; return was; }
        Reader& operator+=(std::ptrdiff_t n) { at += n; return *this; }
        Reader& operator-=(std::ptrdiff_t n) { at -= n; return *this; }
        friend Reader operator+(Reader r, std::ptrdiff_t n) { return r += n; }
        friend Reader operator+(std::ptrdiff_t n, Reader r) { return r += n; }
        friend Reader operator-(Reader r, std::ptrdiff_t n) { return r -= n; }
        friend std::ptrdiff_t operator-(const Reader& a, const Reader& b) { return a.at - b.at; }
        friend bool operator==(const Reader& a, const Reader& b) { return a.at == b.at; }
        friend bool operator!=(const Reader& a, const Reader& b) { return a.at != b.at; }
        friend bool operator<(const Reader& a, const Reader& b) { return a.at < b.at; }
        friend bool operator>(const Reader& a, const Reader& b) { return a.at > b.at; }
        friend bool operator<=(const Reader& a, const Reader& b) { return a.at <= b.at; }
        friend bool operator>=(const Reader& a, const Reader& b) { return a.at >= b.at; }

    private:
        const StoreValues* list = nullptr;
        std::ptrdiff_t at = 0;
    };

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
    // True while every value is a defined double, kept as its bytes (see doubles).
    bool holdsDoubles() const { return doublesOnly; }
    // With holdsDoubles(): the first value's double; the rest follow it.
    const double* doubles() const { return reinterpret_cast<const double*>(first); }
    // Without holdsDoubles(): the first value; the rest follow it.
    const DataStructures::Value* wholeValues() const { return first; }
    // The bytes each value takes in the room.
    std::size_t bytesPerValue() const { return doublesOnly ? sizeof(double) : sizeof(DataStructures::Value); }
    // Where the next value added lies.
    const void* nextAt() const { return reinterpret_cast<const unsigned char*>(first) + count * bytesPerValue(); }
    // The value of position i (below size()).
    DataStructures::Value operator[](std::size_t i) const {
        if (!doublesOnly) return first[i];
        double x;
        std::memcpy(&x, doubles() + i, sizeof x);
        return DataStructures::Value(x, 0);
    }
    Reader begin() const { return Reader(this, 0); }
    Reader end() const { return Reader(this, static_cast<std::ptrdiff_t>(count)); }

    // Drops every value, keeping the room; the list holds doubles again.
    void clear() {
        count = 0;
        doublesOnly = true;
    }
    // Makes room for `values` values at least.
    void reserve(std::size_t values);
    // Appends v.
    void push_back(const DataStructures::Value& v) {
        if (count == room) grow(count + 1);
        if (doublesOnly && v.isDouble() && v.undefined == 0) {
            std::memcpy(reinterpret_cast<double*>(first) + count++, v.content.bytes, sizeof(double));
            return;
        }
        if (doublesOnly) keepWholeValues();
        first[count++] = v;
    }
    // Appends copies of the `values` values from `from` on.
    void append(const DataStructures::Value* from, std::size_t values);
    // Writes copies of the `values` values from `from` on where the next
    // ones go, without appending them (see keepWritten), where the list
    // holds doubles, has the room and each is a defined double: true when
    // written. Streamed, the doubles of aligned pairs go past the caches, for
    // a list read long after among more than they hold (see settleStreamed).
    bool writeAhead(const DataStructures::Value* from, std::size_t values, bool streamed = false);
    // Appends the `values` values the last writeAhead wrote, which nothing has written over since.
    void keepWritten(std::size_t values) { count += values; }
    // Orders the values written streamed before every later write, as other threads see them.
    static void settleStreamed();

    // Drops the values and lies from now on in the `lent` values of room
    // from `at` on, which the lender keeps alive while the list lies there.
    void lie(DataStructures::Value* at, std::size_t lent);
    // True when the list lies in room lent.
    bool liesInLentRoom() const { return !owned && first != nullptr; }
    // The start of the room the list lies in, null with none.
    const DataStructures::Value* roomStart() const { return first; }
    // Moves a list lying in lent room to room of its own, values kept.
    void leaveLentRoom();

private:
    // Moves the values to room of their own for `values` values at least.
    void grow(std::size_t values);
    // Frees the room where the list owns it.
    void freeOwnRoom();
    // Takes other's values and room, leaving other empty; holds nothing before.
    void take(StoreValues& other) noexcept;
    // Turns a list of doubles into one of whole values, in place.
    void keepWholeValues();
    // The bytes the values held take.
    std::size_t bytesHeld() const { return count * bytesPerValue(); }

    DataStructures::Value* first = nullptr;  // the room, null with none
    std::size_t count = 0;                   // values held
    std::size_t room = 0;                    // whole values the room holds
    bool owned = false;                      // the room is the list's own (else lent, or none)
    bool doublesOnly = true;                 // every value a defined double, kept as its 8 bytes
};

}  // namespace Vekton_Impl
