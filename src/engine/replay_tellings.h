#pragma once

// What a replayed propagation does where a member tells a consumer: inline
// beside each loop that tells, in the files of the switched members and of
// the data's tellings.
#include <cstddef>

#include "core/composite.h"
#include "engine/env.h"
#include "engine/future_columns.h"

namespace Vekton_Impl {

inline void FutureColumns::noteChange(Composite& consumer, int c, int input) {
    // An update from the columns past a third of its inputs recomputes in full and reads no more of them.
    if (replayed[static_cast<std::size_t>(c)].role != fromTheColumns) {
        consumer.noteInputChanged(input);
    } else if (!quiet(c, consumer)) {
        consumer.noteInputChanged(input);
        // Quiet from now on: the pops that tell it may fold.
        if (consumer.manyChanged()) foldCheckAt = foldAtNextPop;
    }
}

inline void FutureColumns::tell(Env& e, Composite* consumer, int c, int input, int depth, bool switched) {
    // A member evaluated by its column in this block reads no changes: it is only popped.
    const bool noted = switched && evaluatedThere(replayed[static_cast<std::size_t>(c)].role);
    if (!replayAlone) {
        if (noted) consumer->inputChanged(input);
        else e.scheduleTerm(consumer->id, depth);
        return;
    }
    if (noted && input >= 0) noteChange(*consumer, c, input);
    unsigned& queued = queuedIn[static_cast<std::size_t>(c)];
    if (queued == replayedFutures) return;
    queued = replayedFutures;
    if (orderFree) return;
    replayHeap.push(c, depth);
    // Queued, a member told from the pops that may fold takes their notes alone.
    if (noted) foldCheckAt = foldAtNextPop;
}

inline void FutureColumns::tellFromColumn(Env& e, int m) {
    const Replayed& replay = replayed[static_cast<std::size_t>(m)];
    if (replay.tellsAt < 0 && !replay.followsLinks) {
        tellFromList(e, m);
        return;
    }
    const bool listed = replay.tellsAt >= 0;
    const Tell* told = listed ? &tells[static_cast<std::size_t>(replay.tellsAt)] : nullptr;
    const int count = listed ? replay.tellsCount : tellsFollowingLinks(m, replayedFuture);
    if (!listed) told = linkedTells.data();
    for (int c = 0; c < count; ++c) {
        if (!madeNow(told[c])) continue;
        tell(e, told[c].consumer, told[c].member, told[c].input, told[c].depth, told[c].switched);
    }
}

}  // namespace Vekton_Impl
