#pragma once

#include <utility>

#include "ZORBELIB/fatal_error.h"

namespace Corrobane {

// A set of ids in 0..capacity-1 with constant-time insert, erase, membership
// and iteration. Invariant: for every member x, items()[positions()[x]] == x
// and positions()[x] < count; every non-member has position -1. Members sit
// in items()[0..count) in insertion order, disturbed by erase moving the
// last member into the freed place. Ids outside the universe are not checked.
//
// Both arrays lie side by side, positions first, so items() is always
// positions() + capacity. A universe of at most `inlineCapacity` ids keeps
// them in the object itself, in the room the pointer to a heap block takes
// otherwise; a larger one holds one heap block; an empty one holds nothing.
// The arrays therefore move with the set: pointers from positions() and
// items() last only while the set stays where it is.
class IndexSet {
public:
    // Largest universe whose arrays fit in the object itself.
    static constexpr int inlineCapacity = 2;

    int count = 0;     // number of members
    int capacity = 0;  // size of the universe

    // An empty set over an empty universe.
    IndexSet() = default;
    // A set over 0..capacity-1: every id in increasing order when `full`, else empty.
    IndexSet(int capacity, bool full) : capacity(capacity) {
        if (!isInline() && capacity > 0) {
            storage.block = allocateOrDie<int>(2LL * capacity, creationFailureLine, creationFailureMessage);
        }
        int* place = positions();
        int* member = items();
        for (int i = 0; i < capacity; ++i) place[i] = -1;
        if (!full) return;
        for (int i = 0; i < capacity; ++i) place[i] = member[i] = i;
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

    // Frees the arrays: the set is then empty over an empty universe.
    void release() {
        if (!isInline()) delete[] storage.block;
        storage.block = nullptr;
        count = capacity = 0;
    }

    // Place of each id in items(), -1 when absent; null for an empty universe.
    int* positions() { return isInline() ? storage.cells : storage.block; }
    const int* positions() const { return isInline() ? storage.cells : storage.block; }
    // The first `count` entries are the members; null for an empty universe.
    int* items() { return positions() + capacity; }
    const int* items() const { return positions() + capacity; }

    // True when `id` is a member.
    bool contains(int id) const { return positions()[id] >= 0; }
    // Adds `id` as the last member; false when it was present.
    bool insert(int id) {
        int* place = positions();
        if (place[id] >= 0) return false;
        place[id] = count;
        place[capacity + count++] = id;
        return true;
    }
    // Removes `id`, moving the last member into its place; false when it was absent.
    bool erase(int id) {
        int* place = positions();
        int* member = place + capacity;
        const int p = place[id];
        if (p < 0) return false;
        const int last = member[--count];
        member[p] = last;
        place[last] = p;
        place[id] = -1;
        return true;
    }
    // Removes every member, touching only the members.
    void clear() {
        int* place = positions();
        const int* member = place + capacity;
        for (int i = 0; i < count; ++i) place[member[i]] = -1;
        count = 0;
    }

private:
    // True when the arrays lie in the object itself (capacity 1 .. inlineCapacity).
    bool isInline() const { return static_cast<unsigned>(capacity - 1) < static_cast<unsigned>(inlineCapacity); }

    void swap(IndexSet& other) noexcept {
        std::swap(storage, other.storage);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

    // The heap block (positions then items) of a large universe, or both
    // arrays of a small one.
    union Storage {
        int* block;
        int cells[2 * inlineCapacity];
    } storage{nullptr};
};

}  // namespace Corrobane
