#include "ZORBELIB/search_draws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "ZORBELIB/random.h"

namespace {

// The perturbation of an integer variable draws a whole number of its range
// other than the one it holds, each as likely; at the top of the int range
// the shift past the held value must not wrap around to INT_MIN.
TEST(DrawOtherWholeNumber, EveryOtherValueOfTheRangeAndNeverTheHeldOne) {
    constexpr std::int64_t top = std::int64_t{1} << 31;
    struct Case {
        double lower, upper, held;
        std::set<std::int64_t> expected;
    };
    const Case cases[] = {
            {0, 5, 2, {0, 1, 3, 4, 5}},
            {-3, -1, -3, {-2, -1}},
            {top - 2, top, top - 2, {top - 1, top}},
            {top - 2, top, top, {top - 2, top - 1}},
            // Bounds past the int range draw within it first.
            {top - 1, 4 * top, top - 1, {top}},
            {-top, -top + 1, -top + 1, {-top}},
    };
    Corrobane::seedRandom(12177);
    for (const Case& c : cases) {
        std::set<std::int64_t> seen;
        for (int k = 0; k < 400; ++k) {
            const std::int64_t drawn = Corrobane::drawOtherWholeNumber(c.lower, c.upper, c.held);
            ASSERT_TRUE(c.expected.count(drawn)) << drawn << " from [" << c.lower << ", " << c.upper << "] holding "
                                                 << c.held;
            seen.insert(drawn);
        }
        EXPECT_EQ(seen, c.expected) << "[" << c.lower << ", " << c.upper << "] holding " << c.held;
    }
}

}  // namespace
