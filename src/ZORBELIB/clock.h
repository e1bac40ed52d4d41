#pragma once

#include <cstdint>
#include <ctime>

namespace Corrobane {

// The clocks time limits and deadlines are measured with: monotonic ones, so
// that a step of the calendar clock neither ends a search early nor stretches
// it. Their readings count from an arbitrary start; only differences mean time.
constexpr clockid_t steadyClock = CLOCK_MONOTONIC;
// The coarse reading of steadyClock.
constexpr clockid_t coarseSteadyClock = CLOCK_MONOTONIC_COARSE;

// Seconds on steadyClock, with nanoseconds as the fraction.
double steadyClockSeconds();
// Seconds on the coarse steady clock: a fraction of the cost of
// steadyClockSeconds, at most a few milliseconds behind it.
double coarseClockSeconds();
// Seconds between two successive values of the coarse clock.
double coarseClockResolution();

// The clock a search measures its time with: the steady clock, or, when `work`
// is set, a clock that advances `secondsPerUnit` per unit of work counted
// there, and `secondsPerHeavyUnit` more per unit counted in `heavyWork` (a
// unit of work that costs more than the others), so that a search takes the
// same steps on any machine and load.
struct WorkClock {
    const std::int64_t* work = nullptr;  // the count of work done, or null for the steady clock
    double secondsPerUnit = 0;           // the seconds one unit of work stands for
    const std::int64_t* heavyWork = nullptr;  // the count of heavy units among them, or null
    double secondsPerHeavyUnit = 0;           // the seconds a heavy unit takes beyond secondsPerUnit
    // The time now, in seconds.
    double seconds() const {
        if (work == nullptr) return steadyClockSeconds();
        const double heavy = heavyWork != nullptr ? static_cast<double>(*heavyWork) * secondsPerHeavyUnit : 0;
        return static_cast<double>(*work) * secondsPerUnit + heavy;
    }
    // The time now from the coarse clock when measuring steady-clock time.
    double coarseSeconds() const { return work != nullptr ? seconds() : coarseClockSeconds(); }
    // Seconds between two successive values of coarseSeconds.
    double resolution() const { return work != nullptr ? secondsPerUnit : coarseClockResolution(); }
};

}  // namespace Corrobane
