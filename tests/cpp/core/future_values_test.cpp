/*
 * Adds two values to a FutureValues list with its stochastic flag off, then on: the second add is
 * dropped in the first case, kept in the other.
 */
#include <gtest/gtest.h>

#include "core/future_values.h"

namespace {

TEST(FutureValues, AListThatIsNotStochasticKeepsOnlyItsFirstValue) {
    for (bool stochastic : {false, true}) {
        Vekton_Impl::FutureValues list;
        list.stochastic = stochastic;
        list.add(DataStructures::Value(3LL, 0));
        list.add(2.5);
        ASSERT_EQ(list.values.size(), stochastic ? 2u : 1u);
        EXPECT_EQ(list.values[0].toDouble(), 3.0);
        if (stochastic) {
            EXPECT_EQ(list.values[1].toDouble(), 2.5);
        }
    }
}

}  // namespace
