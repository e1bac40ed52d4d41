#include "engine/dirty_heap.h"

#include <algorithm>

namespace Vekton_Impl {

void DirtyHeap::reserve(std::size_t pushes) {
    pushed.reserve(pushes);
    steps.reserve(std::min(2 * pushes, longestRecord));
}

void DirtyHeap::beginRun() {
    at = 0;
    widest = 0;
    replaying = remembered;
    recording = !remembered && lastWide;
    if (replaying || recording) pushed.clear();
    if (recording) {
        steps.clear();
        tooLong = false;
    }
}

void DirtyHeap::endRun() {
    lastWide = widest >= wideRun;
    // A replayed run took the steps remembered, so it is as wide as they are.
    if (recording) remembered = lastWide && !tooLong;
    recording = false;
    replaying = false;
}

void DirtyHeap::rebuild() {
    long long count = 0;
    int key = 0;
    for (std::size_t k = 0; k < at; ++k) {
        const Step s = steps[k];
        if (s.popped < 0) {
            heap.at(count);
            ++count;
            rise(count - 1, Entry{s.depth, key++});
        } else {
            --count;
            if (count > 0) siftDown(heap.data[count], count);
        }
    }
    steps.resize(at);
    replaying = false;
    remembered = false;
    recording = true;
    tooLong = false;
}

}  // namespace Vekton_Impl
