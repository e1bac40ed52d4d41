#pragma once

#include <cstdint>

#include "ZORBELIB/grow_array.h"

namespace Vekton_Impl {

// Min-heap of composite ids keyed by depth, with stable entry numbers and a
// free list of entries. A new entry never passes one of equal depth on the
// way up; on the way down the right child wins ties. Popped entries are
// recycled, so a long search allocates no entries after warm-up.
class DirtyHeap {
public:
    struct Entry {
        int id = 0;              // composite id
        int depth = 0;           // key
        std::int64_t link = -1;  // heap position, or next free entry
    };

    DirtyHeap();
    // Inserts composite id with key depth.
    void push(int id, int depth);
    // Removes the entry of least depth and returns its number (-1 if empty);
    // its id and depth stay readable until the entry is reused.
    std::int64_t pop();
    // Seats entry e at heap position p or above it.
    void siftUp(std::int64_t p, std::int64_t e);
    // Seats entry e, taken from the end, starting from the top.
    void siftDown(std::int64_t e);
    // Composite id of the entry at the top (size must be positive).
    int topId() { return entries.at(heap.at(0)).id; }

    std::int64_t size = 0;
    Corrobane::GrowArray<std::int64_t> heap;  // entry numbers in heap order
    Corrobane::GrowArray<Entry> entries;      // by entry number
    std::int64_t freeHead = -1;    // first free entry; -1: none
};

}  // namespace Vekton_Impl
