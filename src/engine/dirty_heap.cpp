/*
 * Switches the heap between plain, recording and replaying. beginRun takes up the mode chosen when
 * an earlier run ended. A replay whose next step differs from its track first asks follow for a
 * branch; failing that, rebuild turns it into a recording, which endRun may keep as a branch or as
 * the remembered run.
 */
#include "engine/dirty_heap.h"

#include <algorithm>

namespace Vekton_Impl {

void DirtyHeap::reserve(std::size_t pushes) {
    pushed.reserve(pushes);
    // Each push is popped once, so 10 pushes take 20 steps, and one more entry closes the run.
    steps.reserve(std::min(2 * pushes, longestRecord) + 1);
    recorded.reserve(std::min(2 * pushes, longestRecord) + 1);
}

void DirtyHeap::beginRun() {
    at = 0;
    tooLong = false;
    pushed.clear();
    track = steps.data();
    replayed = theRemembered;
    left = noRun;
    mode = nextMode;
    if (mode == Mode::recording) recorded.clear();
}

void DirtyHeap::endRun() {
    if (mode == Mode::replaying) {
        lastRun = replayedNumber();
        lastRunTrack = track;
    }
    if (mode == Mode::recording && runWide && !tooLong) {
        recorded.push_back(endOfRun);
        if (left != noRun && branchesKept < branchRuns) {
            if (branchesKept == branches.size()) branches.emplace_back();
            Branch& branch = branches[branchesKept++];
            branch.from = left;
            branch.at = leftAt;
            branch.run.assign(recorded.begin(), recorded.end());
            branch.number = ++runsKept;
            lastRun = branch.number;
            lastRunTrack = branch.run.data();
        } else {
            steps.swap(recorded);
            // Branches name the run they left by position, which would now mean a different run,
            // so none can stay.
            branchesKept = 0;
            stepsNumber = ++runsKept;
            lastRun = stepsNumber;
            lastRunTrack = steps.data();
        }
        remembered = true;
    }
    nextMode = remembered ? Mode::replaying : runWide && !tooLong ? Mode::recording : Mode::plain;
    // A run that left the one it replayed rebuilt the heap and recorded.
    if (mode == Mode::recording && left != noRun) {
        if (misses < missesBeforePlain) ++misses;
        if (misses == missesBeforePlain) {
            plainRunsLeft = plainRunsAfterMisses;
            nextMode = Mode::plain;
        }
    } else if (mode == Mode::replaying) {
        misses = 0;
    }
    mode = Mode::plain;
    runWide = false;
}

void DirtyHeap::rebuild() {
    long long count = 0;
    int key = 0;
    // Keys count the pushes, so they match positions in pushed. After pushes of depths 3 and 5 and
    // one pop, key 0 is gone and key 1 sits at the top.
    for (std::size_t k = 0; k < at; ++k) {
        const Step s = track[k];
        if (s.popped < 0) {
            heap.at(count);
            ++count;
            rise(count - 1, entryOf(s.depth, key++));
        } else {
            --count;
            if (count > 0) siftDown(heap.data[count], count);
        }
    }
    recorded.assign(track, track + at);
    left = replayed;
    leftAt = at;
    mode = Mode::recording;
}

bool DirtyHeap::follow(Step s) {
    for (std::size_t b = 0; b < branchesKept; ++b) {
        const Branch& branch = branches[b];
        if (branch.from != replayed || branch.at != at) continue;
        const Step taken = branch.run[at];
        // Equal steps so far leave the same entry on top, so one pop matches another, while a push
        // must match in depth.
        if (s.popped < 0 ? taken.popped < 0 && taken.depth == s.depth : taken.popped >= 0) {
            replayed = static_cast<int>(b);
            track = branch.run.data();
            return true;
        }
    }
    return false;
}

}  // namespace Vekton_Impl
