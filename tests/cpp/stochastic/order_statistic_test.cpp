// Threshold counts, order statistics and tail means over mutable leaves, and
// their reducers over a store's values.
#include <vector>

#include "core/future_values.h"
#include "stochastic/aggregation_fixture.h"
#include "stochastic/order_statistic.h"
#include "stochastic/threshold_index.h"

namespace aggregation_test {
namespace {

using Vekton_Impl::CVAR;
using Vekton_Impl::FutureValues;
using Vekton_Impl::IthValue;
using Vekton_Impl::ThresholdIndex;

// Each make replaces inputs with the new leaves, so inputs reaches only the leaves of the latest
// term. In the vectors passed, element 0 is the threshold or index and the values follow from
// element 1.
class OrderStatisticTerms : public AggregationFixture {
protected:
    // The flag goes straight to T's constructor: a direction (1 or -1) for ThresholdIndex, and a
    // bool for IthValue and CVAR that counts from the largest value when true.
    template <class T>
    T* make(const std::vector<Value>& values, int flag) {
        inputs = leaves(values);
        return new T(&env, inputs, flag);
    }
};

FutureValues store(const std::vector<Value>& values) {
    FutureValues f;
    f.stochastic = true;
    for (const Value& v : values) f.add(v);
    return f;
}

TEST_F(OrderStatisticTerms, ThresholdIndexCountsIncrementallyAndRecountsOnAThresholdMove) {
    // Input 0 is the threshold 2 and flag 1 counts values at or above it, so 2 and 3 out of 1, 2,
    // 3 give 2/3. Raising the 1 to 5 makes it three of three.
    auto* share = make<ThresholdIndex>({i(2), i(1), i(2), i(3)}, 1);
    EXPECT_TRUE(matches(share->current, D(2.0 / 3)));
    set(1, i(5));
    propagate();
    EXPECT_TRUE(matches(share->current, D(1.0)));
    EXPECT_EQ(share->matchCount, 3);
    set(0, i(4));
    // The threshold is now 4 and the values are 5, 2 and 3, so a count kept from the old threshold
    // would be wrong for values that did not move themselves.
    propagate();
    EXPECT_TRUE(matches(share->current, D(1.0 / 3)));
}

TEST_F(OrderStatisticTerms, ThresholdIndexSwitchingBackRestoresTheValueAndNoneActiveIsZero) {
    // Flag -1 counts values at or below the threshold: 3 is above 2, giving a double share of 0.
    // With no active value left the result is the integer 0 instead.
    auto* share = make<ThresholdIndex>({i(2), i(3)}, -1);
    EXPECT_TRUE(matches(share->current, D(0.0)));
    share->deactivate(1);
    propagate();
    EXPECT_TRUE(matches(share->current, I(0)));
    share->activate(1);
    propagate();
    EXPECT_TRUE(matches(share->current, D(0.0)));
}

TEST_F(OrderStatisticTerms, ThresholdReducerAndEqualityMargin) {
    EXPECT_TRUE(matches(ThresholdIndex::reduceFutures(i(2), store({i(1), i(2), i(3)}), 1), D(2.0 / 3)));
    // When every value matches, the reducer gives an integer 1, while the incremental term above
    // gives a double 1.0.
    EXPECT_TRUE(matches(ThresholdIndex::reduceFutures(i(2), store({i(2), i(3)}), 1), I(1)));
    // Flag 0 tests equality with a margin: a difference of 5e-9 passes and one of 2e-8 does not.
    EXPECT_TRUE(ThresholdIndex::meets(d(2.000000005), i(2), 0));
    EXPECT_FALSE(ThresholdIndex::meets(d(2.00000002), i(2), 0));
}

TEST_F(OrderStatisticTerms, IthValueRoundsAndClampsItsIndex) {
    struct Case {
        Value index;
        bool largest;
        double value;
    };
    // Sorted, the values are 1, 5, 6, 7. Index 1.5 rounds to 2 and picks 6, -0.4 rounds to 0, and
    // 9 is clamped to the last value.
    for (const Case& c : {Case{i(0), false, 1}, Case{i(0), true, 7}, Case{i(9), false, 7}, Case{d(1.5), false, 6},
                          Case{d(-0.4), false, 1}, Case{i(1), true, 6}}) {
        auto* ith = make<IthValue>({c.index, i(5), i(7), i(1), i(6)}, c.largest);
        EXPECT_TRUE(matches(ith->current, D(c.value)));
    }
    // The position counts among the values without the index input: 6 is the median of 5, 7, 6 and
    // stands at 2.
    auto* ith = make<IthValue>({i(1), i(5), i(7), i(6)}, false);
    EXPECT_TRUE(matches(ith->position->current, I(2)));
}

TEST_F(OrderStatisticTerms, IthValueSkipsMovesThatStayOnOneSide) {
    auto* ith = make<IthValue>({i(1), d(1), d(5), d(9)}, false);
    auto* position = ith->position;
    set(1, d(2));
    set(3, d(8));
    // Both moves stay on their side of the median 5 (1 to 2 below, 9 to 8 above), so neither value
    // nor position may change.
    propagate();
    EXPECT_TRUE(matches(ith->current, D(5)));
    EXPECT_TRUE(matches(position->current, I(1)));
    set(1, d(6));
    // Now 6 crosses 5: the values 6, 5, 8 have median 6, which stands at position 0.
    propagate();
    EXPECT_TRUE(matches(ith->current, D(6)));
    EXPECT_TRUE(matches(position->current, I(0)));
}

TEST_F(OrderStatisticTerms, TailMeanAveragesAtLeastTwoValues) {
    // Index k averages the k + 1 outermost values, but no fewer than two: index 0 gives (1 + 2) /
    // 2, and index 3 below gives (1 + 2 + 3 + 4) / 4.
    EXPECT_TRUE(matches(make<CVAR>({i(0), i(4), i(1), i(3), i(2)}, false)->current, D(1.5)));
    EXPECT_TRUE(matches(make<CVAR>({i(3), i(4), i(1), i(3), i(2)}, false)->current, D(2.5)));
    EXPECT_TRUE(matches(make<CVAR>({i(1), i(4), i(1), i(3), i(2)}, true)->current, D(3.5)));
    auto* cvar = make<CVAR>({i(1), i(4), i(1), i(3), i(2)}, false);
    set(1, i(0));
    propagate();
    EXPECT_TRUE(matches(cvar->current, D(0.5)));
    EXPECT_TRUE(matches(CVAR::reduceFutures(0, store({i(4), i(1), i(3), i(2)}), 0), D(1.5)));
    // Index 9 is clamped to the last of four, and counting from the largest that is the smallest
    // value, 1.
    EXPECT_TRUE(matches(IthValue::reduceFutures(9, store({i(4), i(1), i(3), i(2)}), 1), D(1)));
}

}  // namespace
}  // namespace aggregation_test
