#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/dirty_heap.h"
#include "engine/scheduled_set.h"

namespace Vekton_Impl {

// The composites waiting for re-evaluation: the dirty heap, which gives
// them in increasing depth, and the set of their ids, which keeps each from
// waiting twice. Invariant: an id is in the set exactly while it waits in
// the heap, once. Every change goes through the functions below.
class WaitingComposites {
public:
    // Nothing waits; the heap has room for ten entries and the set for no id.
    WaitingComposites() = default;

    // The number of composites waiting.
    long long size() const { return heap.size; }
    // True when nothing waits.
    bool empty() const { return heap.size == 0; }
    // True when composite `id` waits.
    bool contains(int id) const { return id < ids.capacity && ids.contains(id); }
    // Makes composite `id` wait at `depth`, unless it waits already; true
    // when it did not, and then calls `taken()` before the heap takes it.
    template <class Taken>
    bool add(int id, int depth, const Taken& taken) {
        if (id >= ids.capacity) makeRoomFor(id);
        if (!ids.insert(id)) return false;
        taken();
        heap.push(id, depth);
        return true;
    }
    // add without a call.
    bool add(int id, int depth) {
        return add(id, depth, [] {});
    }
    // Takes out the waiting composite of least depth (see DirtyHeap) and
    // returns its id; something must wait.
    int takeNext() {
        const int id = heap.popMin();
        ids.erase(id);
        return id;
    }
    // Takes composite `id` out where it is the next to go, and returns true.
    // Otherwise `id` is taken out where it waits, and the composites that
    // went before it (`passed`, in order) wait again at depthOf(their id);
    // returns false.
    template <class DepthOf>
    bool takeAsNext(int id, std::vector<int>& passed, const DepthOf& depthOf) {
        passed.clear();
        bool found = false;
        while (heap.size > 0 && !found) {
            const int next = heap.popMin();
            found = next == id;
            if (!found) passed.push_back(next);
        }
        if (found) ids.erase(id);
        // Still in the set, they go back into the heap.
        for (int other : passed) heap.push(other, depthOf(other));
        return found && passed.empty();
    }
    // Takes out every waiting composite.
    void clear() {
        while (heap.size > 0) ids.erase(heap.popMin());
    }
    // Room for the ids below `count` (exactly, while nothing waits), and
    // for runs of up to `pushes` pushes recorded without allocating.
    void fit(int count, std::size_t pushes) {
        if (heap.size == 0) ids = ScheduledSet(count);
        else ids.grow(count);
        heap.reserve(pushes);
    }
    // Orders equal depths by id from now on (see DirtyHeap::orderById); nothing may wait.
    void orderById() { heap.orderById(); }
    // The ids the set has room for.
    int idRoom() const { return ids.capacity; }
    // The heap, to read.
    const DirtyHeap& order() const { return heap; }

private:
    // Grows the set to hold `id` and more, keeping its members; apart from
    // add, which every notification runs.
    [[gnu::noinline]] void makeRoomFor(int id) { ids.grow(std::max(id + 1, 2 * ids.capacity)); }

    DirtyHeap heap{10};  // the waiting ids, by depth
    ScheduledSet ids{0};  // the same ids, as bits
};

}  // namespace Vekton_Impl
