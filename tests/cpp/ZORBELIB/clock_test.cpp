#include "ZORBELIB/clock.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(WallClock, CalendarSecondsWithFraction) {
    const double before = static_cast<double>(std::time(nullptr));
    const double now = Corrobane::wallClockSeconds();
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 2);
    EXPECT_GE(Corrobane::wallClockSeconds(), now);
}
