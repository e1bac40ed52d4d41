#pragma once

#include <cstdint>

namespace Corrobane {

// The current calendar time (UTC) in seconds, with nanoseconds as the fraction.
double wallClockSeconds();

// The clock a search measures its time with: the wall clock, or, when `work`
// is set, a clock that advances `secondsPerUnit` per unit of work counted
// there, so that a search takes the same steps on any machine and load.
struct WorkClock {
    const std::int64_t* work = nullptr;  // the count of work done, or null for the wall clock
    double secondsPerUnit = 0;           // the seconds one unit of work stands for
    // The time now, in seconds.
    double seconds() const { return work != nullptr ? static_cast<double>(*work) * secondsPerUnit : wallClockSeconds(); }
};

}  // namespace Corrobane
