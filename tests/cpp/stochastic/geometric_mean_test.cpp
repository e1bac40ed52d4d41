// The geometric mean's product near zero: never updated by a ratio, always
// recomputed.
#include <cmath>

#include "stochastic/aggregation_fixture.h"
#include "stochastic/geometric_mean.h"

namespace aggregation_test {
namespace {

using Vekton_Impl::GeoMean;

class GeometricMean : public AggregationFixture {};

// The product falls from 240 to 0, and no ratio leads back from 0, so the return of the 5 needs a
// fresh product. The undefined flag must be clear again as well.
TEST_F(GeometricMean, AZeroInputAndItsReturn) {
    auto* mean = static_cast<GeoMean*>(plain(maker<GeoMean>(), {i(5), i(2), i(8), i(3)}));
    const Value before = mean->current;
    set(0, i(0));
    propagate();
    EXPECT_TRUE(matches(mean->current, I(0)));
    set(0, i(5));
    propagate();
    EXPECT_TRUE(matches(mean->current, D(before.toDouble())));
    EXPECT_EQ(mean->current.undefined, 0);
}

// The product goes from 5e-8 * 64 to 64. Input 0 is not zero but too near it to divide by, so the
// second value also comes from multiplying anew.
TEST_F(GeometricMean, AnInputLeavingZeroIsNotDividedBy) {
    auto* mean = static_cast<GeoMean*>(conditioned(maker<GeoMean>(), {d(5e-8), i(2), i(8), i(4)},
                                                   {false, true, true, true}));
    turn(0, true);
    propagate();
    EXPECT_TRUE(matches(mean->current, D(std::exp(std::log(5e-8 * 64) / 4))));
    set(0, i(1));
    propagate();
    EXPECT_TRUE(matches(mean->current, D(std::exp(std::log(64.0) / 4))));
}

// Both switches happen before one propagate(), so the zero must leave no trace in the product of
// 64. The root is the sixth, counting the input that is off: 2.0.
TEST_F(GeometricMean, AZeroSwitchedOnAndOffAgainLeavesTheProduct) {
    auto* mean = static_cast<GeoMean*>(conditioned(maker<GeoMean>(), {i(0), i(2), i(8), i(4), i(1), i(1)},
                                                   {false, true, true, true, true, true}));
    turn(0, true);
    turn(0, false);
    propagate();
    EXPECT_TRUE(matches(mean->current, D(std::exp(std::log(64.0) / 6))));
}

}  // namespace
}  // namespace aggregation_test
