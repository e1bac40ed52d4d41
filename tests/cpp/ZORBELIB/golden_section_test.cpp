#include "ZORBELIB/golden_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Corrobane::goldenSection;
using Corrobane::Probe;

// Golden section over [lo, lo + width] of (x - 3)^2, stopped after 1000
// points; returns the number of points scored and stores the chosen probe.
int minimise(double lo, double width, Probe& chosen) {
    int scored = 0;
    bool stopped = false;
    chosen = goldenSection(
        lo, width, 1e-6, stopped,
        [&](double at, bool, double& value) {
            stopped = ++scored >= 1000;
            value = at;
            return (at - 3) * (at - 3);
        },
        [] {});
    return scored;
}

TEST(GoldenSection, ShrinksAFiniteIntervalToItsMinimum) {
    Probe chosen;
    EXPECT_LT(minimise(0, 10, chosen), 60);
    EXPECT_NEAR(chosen.at, 3, 1e-5);
}

// An interval that never shrinks ends after its opening probes instead of
// looping for good.
TEST(GoldenSection, AnIntervalWithoutFiniteWidthEndsAtOnce) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double width : {inf, std::numeric_limits<double>::quiet_NaN()}) {
        Probe chosen;
        EXPECT_EQ(minimise(0, width, chosen), 2) << width;
    }
}

}  // namespace
