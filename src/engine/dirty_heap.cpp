#include "engine/dirty_heap.h"

namespace Vekton_Impl {

DirtyHeap::DirtyHeap() : heap(10), entries(10) {}

void DirtyHeap::push(int id, int depth) {
    std::int64_t e;
    if (freeHead >= 0) {
        // A free entry was in use before: it fits the entry table.
        e = freeHead;
        freeHead = entries.data[e].link;
    } else {
        e = size;
    }
    Entry& entry = entries.at(e);
    entry.id = id;
    entry.depth = depth;
    ++size;
    siftUp(size - 1, e);
}

void DirtyHeap::siftUp(std::int64_t p, std::int64_t e) {
    // Once position p and entry e fit, so do every position above p and
    // every entry seated there: the loop indexes the arrays directly.
    heap.at(p);
    const int d = entries.at(e).depth;
    std::int64_t* const order = heap.data;
    Entry* const entry = entries.data;
    while (p > 0) {
        const std::int64_t q = (p - 1) / 2;
        const std::int64_t parent = order[q];
        if (d >= entry[parent].depth) break;
        order[p] = parent;
        entry[parent].link = p;
        p = q;
    }
    order[p] = e;
    entry[e].link = p;
}

std::int64_t DirtyHeap::pop() {
    if (size == 0) return -1;
    // Positions below size and the entries seated there fit the arrays.
    const std::int64_t t = heap.data[0];
    entries.data[t].link = freeHead;
    freeHead = t;
    --size;
    if (size > 0) siftDown(heap.data[size]);
    return t;
}

void DirtyHeap::siftDown(std::int64_t e) {
    // Positions below size and the entries seated there fit the arrays.
    std::int64_t* const order = heap.data;
    Entry* const entry = entries.data;
    std::int64_t hole = 0;
    std::int64_t c = 1;
    while (c < size) {
        if (c + 1 < size && entry[order[c]].depth >= entry[order[c + 1]].depth) ++c;
        const std::int64_t child = order[c];
        order[hole] = child;
        entry[child].link = hole;
        hole = c;
        c = 2 * c + 1;
    }
    siftUp(hole, e);
}

}  // namespace Vekton_Impl
