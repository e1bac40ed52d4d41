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
        heap.at(pos);
        entries.at(slot);
        rise(pos, slot, stop);
    }
    // Descends the hole at `start` to a leaf, then seats `slot` on the way up.
    // Positions below `size` and the slots seated there fit the arrays.
    void siftDown(long long start, long long slot) {
        long long* const order = heap.data;
        HeapEntry<Key>* const entry = entries.data;
        long long c = start;
        while (2 * c + 1 < size) {
            long long child = 2 * c + 1;
            if (child + 1 < size && !(entry[order[child + 1]].key > entry[order[child]].key)) ++child;
            const long long childSlot = order[child];
            order[c] = childSlot;
            entry[childSlot].heapPos = c;
            c = child;
        }
        rise(c, slot, start);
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
        rise(size - 1, slot, 0);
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
        const long long top = heap.data[0];
        entries.data[top].heapPos = freeHead;
        freeHead = top;
        --size;
        if (size > 0) siftDown(0, heap.data[size]);
    }
    // Id of the entry with the smallest key (the heap must not be empty).
    int minId() const { return entries.data[heap.data[0]].id; }
    // The smallest key (the heap must not be empty).
    Key minKey() const { return entries.data[heap.data[0]].key; }

private:
    // siftUp for a position and a slot that fit the arrays: then so does
    // every position above `pos` and every slot seated there.
    void rise(long long pos, long long slot, long long stop) {
        long long* const order = heap.data;
        HeapEntry<Key>* const entry = entries.data;
        const Key key = entry[slot].key;
        while (pos > stop) {
            const long long parent = (pos - 1) / 2;
            const long long parentSlot = order[parent];
            if (key >= entry[parentSlot].key) break;
            order[pos] = parentSlot;
            entry[parentSlot].heapPos = pos;
            pos = parent;
        }
        order[pos] = slot;
        entry[slot].heapPos = pos;
    }
};

// The heap of ids keyed by a double.
using IndexedHeap = KeyedHeap<double>;

}  // namespace Corrobane
