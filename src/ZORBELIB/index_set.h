#pragma once

#include <utility>

#include "ZORBELIB/fatal_error.h"

namespace Corrobane {

// A set of ids in 0..capacity-1 with constant-time insert, erase, membership
// and iteration. Invariant: for every member x, items[positions[x]] == x and
// positions[x] < count; every non-member has position -1. Members sit in
// items[0..count) in insertion order, disturbed by erase moving the last
// member into the freed place. Ids outside the universe are not checked.
class IndexSet {
public:
    int* positions = nullptr;  // place of each id in `items`, -1 when absent; owns both arrays
    int* items = nullptr;      // the first `count` entries are the members; follows `positions`
    int count = 0;             // number of members
    int capacity = 0;          // size of the universe

    // An empty set over an empty universe.
    IndexSet() = default;
    // A set over 0..capacity-1: every id in increasing order when `full`, else empty.
    IndexSet(int capacity, bool full) : capacity(capacity) {
        allocate();
        if (!full) return;
        for (int i = 0; i < capacity; ++i) positions[i] = items[i] = i;
        count = capacity;
    }
    ~IndexSet() { release(); }
    IndexSet(const IndexSet&) = delete;
    IndexSet& operator=(const IndexSet&) = delete;
    IndexSet(IndexSet&& other) noexcept { swap(other); }
    IndexSet& operator=(IndexSet&& other) noexcept {
        swap(other);
        return *this;
    }

    // Makes both arrays for `capacity` ids (none for 0), as one block, and
    // leaves the set empty.
    void allocate() {
        release();
        count = 0;
        if (capacity == 0) return;
        positions = allocateOrDie<int>(2LL * capacity, creationFailureLine, creationFailureMessage);
        items = positions + capacity;
        for (int i = 0; i < capacity; ++i) positions[i] = -1;
    }
    // Frees both arrays and sets them to null.
    void release() {
        delete[] positions;
        positions = items = nullptr;
    }

    // True when `id` is a member.
    bool contains(int id) const { return positions[id] >= 0; }
    // Adds `id` as the last member; false when it was present.
    bool insert(int id) {
        if (positions[id] >= 0) return false;
        positions[id] = count;
        items[count++] = id;
        return true;
    }
    // Removes `id`, moving the last member into its place; false when it was absent.
    bool erase(int id) {
        const int p = positions[id];
        if (p < 0) return false;
        const int last = items[--count];
        items[p] = last;
        positions[last] = p;
        positions[id] = -1;
        return true;
    }
    // Removes every member, touching only the members.
    void clear() {
        for (int i = 0; i < count; ++i) positions[items[i]] = -1;
        count = 0;
    }

private:
    void swap(IndexSet& other) noexcept {
        std::swap(positions, other.positions);
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }
};

}  // namespace Corrobane
