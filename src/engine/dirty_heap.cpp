#include "engine/dirty_heap.h"

#include <algorithm>

namespace Vekton_Impl {

void DirtyHeap::reserve(std::size_t pushes) {
    pushed.reserve(pushes);
    steps.reserve(std::min(2 * pushes, longestRecord) + 1);
    recorded.reserve(std::min(2 * pushes, longestRecord) + 1);
}

void DirtyHeap::beginRun() {
    at = 0;
    tooLong = false;
    pushed.clear();
    mode = nextMode;
    if (mode == Mode::recording) recorded.clear();
}

void DirtyHeap::endRun() {
    if (mode == Mode::recording && runWide && !tooLong) {
        recorded.push_back(endOfRun);
        steps.swap(recorded);
        remembered = true;
    }
    nextMode = remembered ? Mode::replaying : runWide && !tooLong ? Mode::recording : Mode::plain;
    mode = Mode::plain;
    runWide = false;
}

void DirtyHeap::rebuild() {
    long long count = 0;
    int key = 0;
    for (std::size_t k = 0; k < at; ++k) {
        const Step s = steps[k];
        if (s.popped < 0) {
            heap.at(count);
            ++count;
            rise(count - 1, Entry{rankOf(s.depth, 0), key++});
        } else {
            --count;
            if (count > 0) siftDown(heap.data[count], count);
        }
    }
    recorded.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
    mode = Mode::recording;
}

}  // namespace Vekton_Impl
