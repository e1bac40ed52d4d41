#include "engine/dirty_heap.h"

#include <algorithm>

namespace Vekton_Impl {

void DirtyHeap::reserve(std::size_t pushes) {
    pushed.reserve(pushes);
    steps.reserve(std::min(2 * pushes, longestRecord));
    recorded.reserve(std::min(2 * pushes, longestRecord));
}

void DirtyHeap::beginRun() {
    at = 0;
    tooLong = false;
    replaying = remembered;
    recording = !remembered;
    pushed.clear();
    if (recording) recorded.clear();
}

void DirtyHeap::endRun() {
    if (lastWide && !tooLong) {
        steps.swap(recorded);
        remembered = true;
    }
    recording = false;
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
    recorded.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
    replaying = false;
    recording = true;
}

}  // namespace Vekton_Impl
