#include "ZORBELIB/clock.h"

#include <ctime>

namespace Corrobane {

namespace {

double seconds(const std::timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

}  // namespace

double wallClockSeconds() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return seconds(now);
}

double coarseClockSeconds() {
    std::timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return wallClockSeconds();
    return seconds(now);
}

double coarseClockResolution() {
    static const double resolution = [] {
        std::timespec step{};
        return clock_getres(CLOCK_REALTIME_COARSE, &step) == 0 ? seconds(step) : 0.0;
    }();
    return resolution;
}

}  // namespace Corrobane
