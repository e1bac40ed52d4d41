/*
 * Reads the monotonic clocks and turns each timespec into seconds as a double; the coarse reading
 * falls back to the steady clock when its own call fails.
 */
#include "ZORBELIB/clock.h"

namespace Corrobane {

namespace {

double seconds(const std::timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

}  // namespace

double steadyClockSeconds() {
    std::timespec now{};
    clock_gettime(steadyClock, &now);
    return seconds(now);
}

double coarseClockSeconds() {
    std::timespec now{};
    if (clock_gettime(coarseSteadyClock, &now) != 0) return steadyClockSeconds();
    return seconds(now);
}

double coarseClockResolution() {
    // Queried once, on the first call; a failure then leaves 0 for good.
    static const double resolution = [] {
        std::timespec step{};
        return clock_getres(coarseSteadyClock, &step) == 0 ? seconds(step) : 0.0;
    }();
    return resolution;
}

}  // namespace Corrobane
