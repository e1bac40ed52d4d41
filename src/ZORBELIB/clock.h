#pragma once

#include <cstdint>

namespace Corrobane {

// The current calendar time (UTC) in seconds, with nanoseconds as the fraction.
double wallClockSeconds();
// The calendar time from the coarse clock: a fraction of the cost of
// wallClockSeconds, at most a few milliseconds behind it.
double coarseClockSeconds();
// Seconds between two successive values of the coarse clock.
double coarseClockResolution();

// The clock a search measures its time with: the wall clock, or, when `work`
// is set, a clock that advances `secondsPerUnit` per unit of work counted
// there, so that a search takes the same steps on any machine and load.
struct WorkClock {
    const std::int64_t* work = nullptr;  // the count of work done, or null for the wall clock
    double secondsPerUnit = 0;           // the seconds one unit of work stands for
    // The time now, in seconds.
    double seconds() const { return work != nullptr ? static_cast<double>(*work) * secondsPerUnit : wallClockSeconds(); }
    // The time now from the coarse clock when measuring wall-clock time.
    double coarseSeconds() const { return work != nullptr ? seconds() : coarseClockSeconds(); }
    // Seconds between two successive values of coarseSeconds.
    double resolution() const { return work != nullptr ? secondsPerUnit : coarseClockResolution(); }
};

}  // namespace Corrobane
