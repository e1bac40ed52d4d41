#include "engine/dirty_heap.h"

namespace Vekton_Impl {

DirtyHeap::DirtyHeap() : heap(10), entries(10) {}

void DirtyHeap::push(int id, int depth) {
    std::int64_t e;
    if (freeHead >= 0) {
        e = freeHead;
        freeHead = entries.at(e).link;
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
    const int d = entries.at(e).depth;
    while (p > 0) {
        std::int64_t q = (p - 1) / 2;
        std::int64_t parent = heap.at(q);
        if (d >= entries.at(parent).depth) break;
        heap.at(p) = parent;
        entries.at(parent).link = p;
        p = q;
    }
    heap.at(p) = e;
    entries.at(e).link = p;
}

std::int64_t DirtyHeap::pop() {
    if (size == 0) return -1;
    std::int64_t t = heap.at(0);
    entries.at(t).link = freeHead;
    freeHead = t;
    --size;
    if (size > 0) siftDown(heap.at(size));
    return t;
}

void DirtyHeap::siftDown(std::int64_t e) {
    std::int64_t hole = 0;
    std::int64_t c = 1;
    while (c < size) {
        if (c + 1 < size && entries.at(heap.at(c)).depth >= entries.at(heap.at(c + 1)).depth) ++c;
        std::int64_t child = heap.at(c);
        heap.at(hole) = child;
        entries.at(child).link = hole;
        hole = c;
        c = 2 * c + 1;
    }
    siftUp(hole, e);
}

}  // namespace Vekton_Impl
