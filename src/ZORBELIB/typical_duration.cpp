/*
 * Keeps recent lengths in a ring and sorts a copy at each addition, so the median is ready when
 * read.
 */
#include "ZORBELIB/typical_duration.h"

#include <algorithm>

namespace Corrobane {

void TypicalDuration::add(double seconds) {
    lengths[next] = std::max(seconds, 0.0);
    next = (next + 1) % kept;
    count = std::min(count + 1, kept);
    // An insertion sort: a handful of lengths.
    double sorted[kept];
    for (int k = 0; k < count; ++k) {
        int at = k;
        for (; at > 0 && sorted[at - 1] > lengths[k]; --at) sorted[at] = sorted[at - 1];
        sorted[at] = lengths[k];
    }
    // Four lengths give index 2, the third smallest.
    median = sorted[count / 2];
}

void TypicalDuration::ended(double now) {
    if (!reading) {
        resume(now);
        return;
    }
    ++piecesSinceReading;
    if (now == lastReading) return;
    // After a resume at 10, readings 10, 10 and 10.6 add one length, 0.6 / 3 = 0.2.
    add((now - lastReading) / piecesSinceReading);
    resume(now);
}

void TypicalDuration::resume(double now) {
    lastReading = now;
    piecesSinceReading = 0;
    reading = true;
}

}  // namespace Corrobane
