#include "ZORBELIB/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

double secondsOn(clockid_t id) {
    std::timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Limits are measured on monotonic clocks: a step of the calendar clock can
// neither end a search early nor stretch it.
TEST(SearchClock, LimitsReadMonotonicClocks) {
    EXPECT_EQ(Corrobane::steadyClock, CLOCK_MONOTONIC);
    EXPECT_EQ(Corrobane::coarseSteadyClock, CLOCK_MONOTONIC_COARSE);
    // The readings are those clocks', not the calendar's (the two differ by
    // the calendar time of the machine's start, decades on any machine).
    const Corrobane::WorkClock searchClock;
    const struct {
        const char* name;
        double (*read)(const Corrobane::WorkClock&);
        clockid_t source;
    } readings[] = {
        {"steadyClockSeconds", [](const Corrobane::WorkClock&) { return Corrobane::steadyClockSeconds(); },
         CLOCK_MONOTONIC},
        {"coarseClockSeconds", [](const Corrobane::WorkClock&) { return Corrobane::coarseClockSeconds(); },
         CLOCK_MONOTONIC_COARSE},
        {"WorkClock::seconds", [](const Corrobane::WorkClock& c) { return c.seconds(); }, CLOCK_MONOTONIC},
        {"WorkClock::coarseSeconds", [](const Corrobane::WorkClock& c) { return c.coarseSeconds(); },
         CLOCK_MONOTONIC_COARSE},
    };
    for (const auto& reading : readings) {
        const double before = secondsOn(reading.source);
        const double now = reading.read(searchClock);
        const double after = secondsOn(reading.source);
        EXPECT_GE(now, before) << reading.name;
        EXPECT_LE(now, after) << reading.name;
        EXPECT_GT(std::fabs(now - secondsOn(CLOCK_REALTIME)), 1e6) << reading.name;
    }
    double last = Corrobane::steadyClockSeconds();
    for (int k = 0; k < 1000; ++k) {
        const double now = Corrobane::steadyClockSeconds();
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(SearchClock, WorkClockCountsWork) {
    std::int64_t work = 40;
    const Corrobane::WorkClock clock{&work, 0.25};
    EXPECT_EQ(clock.seconds(), 10.0);
    EXPECT_EQ(clock.coarseSeconds(), 10.0);
    EXPECT_EQ(clock.resolution(), 0.25);
    work = 44;
    EXPECT_EQ(clock.seconds(), 11.0);
}

}  // namespace
