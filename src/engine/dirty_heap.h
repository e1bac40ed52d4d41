#pragma once

#include "ZORBELIB/grow_array.h"

namespace Vekton_Impl {

// Composites waiting for re-evaluation: a binary min-heap of (depth, id)
// pairs, each pair kept in its heap position. Equal depths never move up
// past each other; on descent a right child wins ties with the left one, so
// the evaluation order at one depth is fixed by the pushes and pops alone.
class DirtyHeap {
public:
    // A waiting composite.
    struct Entry {
        int depth;  // the ordering key
        int id;     // the composite's id
    };

    long long size = 0;                  // number of entries
    Corrobane::GrowArray<Entry> heap;    // entries in heap order; heap[0] has the least depth

    // An empty heap with room for `capacity` (at least 1) entries.
    explicit DirtyHeap(long long capacity) : heap(capacity) {}

    // Inserts `id` with `depth` in heap order.
    void push(int id, int depth) {
        heap.at(size);
        ++size;
        rise(size - 1, Entry{depth, id}, 0);
    }
    // Removes the entry of least depth; an empty heap stays as it is.
    void pop() {
        if (size == 0) return;
        --size;
        if (size > 0) siftDown(heap.data[size]);
    }
    // Id of the entry of least depth (the heap must not be empty).
    int minId() const { return heap.data[0].id; }

private:
    // Descends the hole at the top to a leaf, then seats `moving` on the way up.
    void siftDown(Entry moving) {
        Entry* const order = heap.data;
        long long c = 0;
        while (2 * c + 1 < size) {
            long long child = 2 * c + 1;
            if (child + 1 < size && !(order[child + 1].depth > order[child].depth)) ++child;
            order[c] = order[child];
            c = child;
        }
        rise(c, moving, 0);
    }
    // Moves `moving` up from `pos`, no higher than `stop`, and seats it.
    void rise(long long pos, Entry moving, long long stop) {
        Entry* const order = heap.data;
        while (pos > stop) {
            const long long parent = (pos - 1) / 2;
            if (moving.depth >= order[parent].depth) break;
            order[pos] = order[parent];
            pos = parent;
        }
        order[pos] = moving;
    }
};

}  // namespace Vekton_Impl
