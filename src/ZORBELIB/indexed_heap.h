#pragma once

#include <vector>

#include "ZORBELIB/grow_array.h"

namespace Corrobane {

// Entry of a keyed heap: the caller's item number, its key and its position
// in the heap; for a free slot `heapPos` links to the next free slot.
template <typename Key>
struct HeapEntry {
    int id = 0;               // the caller's item number
    Key key = Key();          // the ordering key
    long long heapPos = -1;   // heap position, or next free slot
};

// A binary min-heap of entries with stable slots and a free list of slots.
// heap[0..size) holds slots in heap order (heap[0] the smallest key) and
// entries[heap[p]].heapPos == p for every p < size. A freed slot is reused by
// the next insertion. Equal keys never move up past each other; on descent a
// right child wins ties with the left one.
template <typename Key>
class KeyedHeap {
public:
    long long size = 0;                 // number of entries in the heap
    GrowArray<long long> heap;          // slots in heap order
    GrowArray<HeapEntry<Key>> entries;  // entries by slot
    long long freeHead = -1;            // first free slot, -1 when none

    // An empty heap with room for `capacity` (at least 1) entries.
    explicit KeyedHeap(long long capacity) : heap(capacity), entries(capacity) {}

    // Moves `slot` up from `pos`, no higher than `stop`, and seats it.
    void siftUp(long long pos, long long slot, long long stop) {
        const Key key = entries.at(slot).key;
        while (pos > stop) {
            const long long parent = (pos - 1) / 2;
            const long long parentSlot = heap.at(parent);
            if (key >= entries.at(parentSlot).key) break;
            heap.at(pos) = parentSlot;
            entries.at(parentSlot).heapPos = pos;
            pos = parent;
        }
        heap.at(pos) = slot;
        entries.at(slot).heapPos = pos;
    }
    // Descends the hole at `start` to a leaf, then seats `slot` with siftUp.
    void siftDown(long long start, long long slot) {
        long long c = start;
        while (2 * c + 1 < size) {
            long long child = 2 * c + 1;
            if (child + 1 < size && !(keyAt(child + 1) > keyAt(child))) ++child;
            const long long childSlot = heap.at(child);
            heap.at(c) = childSlot;
            entries.at(childSlot).heapPos = c;
            c = child;
        }
        siftUp(c, slot, start);
    }
    // Restores heap order after entries were added with pushUnordered.
    void heapify() {
        for (long long n = (size - 2) / 2; n >= 0; --n) siftDown(n, heap.at(n));
    }
    // Writes the ids of the entries in heap order into `out`.
    void ids(std::vector<int>& out) {
        out.resize(static_cast<std::size_t>(size));
        for (long long p = 0; p < size; ++p) out[static_cast<std::size_t>(p)] = entries.at(heap.at(p)).id;
    }

    // Inserts `id` with `key` in heap order.
    void push(int id, Key key) {
        const long long slot = pushUnordered(id, key);
        siftUp(size - 1, slot, 0);
    }
    // Appends `id` with `key` at the end of the heap without ordering it;
    // heapify follows a run of these. Returns the slot taken.
    long long pushUnordered(int id, Key key) {
        long long slot = size;
        if (freeHead >= 0) {
            slot = freeHead;
            freeHead = entries.at(slot).heapPos;
        }
        HeapEntry<Key>& e = entries.at(slot);
        e.id = id;
        e.key = key;
        e.heapPos = size;
        heap.at(size) = slot;
        ++size;
        return slot;
    }
    // Removes the entry with the smallest key and puts its slot at the front
    // of the free list; an empty heap stays as it is.
    void pop() {
        if (size == 0) return;
        const long long top = heap.at(0);
        entries.at(top).heapPos = freeHead;
        freeHead = top;
        --size;
        if (size > 0) siftDown(0, heap.at(size));
    }
    // Id of the entry with the smallest key (the heap must not be empty).
    int minId() { return entries.at(heap.at(0)).id; }
    // The smallest key (the heap must not be empty).
    Key minKey() { return entries.at(heap.at(0)).key; }

private:
    Key keyAt(long long pos) { return entries.at(heap.at(pos)).key; }
};

// The heap of ids keyed by a double.
using IndexedHeap = KeyedHeap<double>;

}  // namespace Corrobane
