#include "engine/dirty_heap.h"

#include <algorithm>

namespace Vekton_Impl {

void DirtyHeap::reserve(std::size_t pushes) {
    pushed.reserve(pushes);
    steps.reserve(std::min(2 * pushes, longestRecord));
}

void DirtyHeap::beginRun() {
    pushed.clear();
    at = 0;
    if (remembered) {
        replaying = true;
    } else {
        steps.clear();
        recording = true;
    }
}

void DirtyHeap::endRun() {
    if (recording) remembered = true;
    recording = false;
    replaying = false;
}

void DirtyHeap::rebuild() {
    long long count = 0;
    int ordinal = 0;
    for (std::size_t k = 0; k < at; ++k) {
        const Step s = steps[k];
        if (s.popped < 0) {
            heap.at(count);
            ++count;
            rise(count - 1, Entry{s.depth, ordinal++});
        } else {
            --count;
            if (count > 0) siftDown(heap.data[count], count);
        }
    }
    steps.resize(at);
    replaying = false;
    remembered = false;
    recording = true;
}

}  // namespace Vekton_Impl
