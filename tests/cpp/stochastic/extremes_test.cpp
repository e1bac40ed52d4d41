// The witness bookkeeping of the extremes: ties keep the incumbent, a lost
// witness forces a scan, deactivation reorders the active set.
#include <vector>

#include "core/min_term.h"
#include "stochastic/aggregation_fixture.h"
#include "stochastic/extremes.h"

namespace aggregation_test {
namespace {

using Vekton_Impl::ArgmaxTerm;
using Vekton_Impl::ArgminTerm;
using Vekton_Impl::MaxTerm;
using Vekton_Impl::MinTerm;

class Extremes : public AggregationFixture {};

TEST_F(Extremes, ATieKeepsTheIncumbentUntilAFullEvaluation) {
    auto* argmax = static_cast<ArgmaxTerm*>(plain(maker<ArgmaxTerm>(), {i(3), i(5), i(0)}));
    set(0, i(5));
    propagate();
    EXPECT_TRUE(matches(argmax->current, I(1)));
    EXPECT_TRUE(matches(argmax->evaluateFull(), I(0)));
}

TEST_F(Extremes, AFallingWitnessForcesAScan) {
    auto* max = static_cast<MaxTerm*>(plain(maker<MaxTerm>(), {i(5), i(3), i(1)}));
    set(0, i(2));
    propagate();
    EXPECT_TRUE(matches(max->current, I(3)));
    EXPECT_EQ(max->witness, 1);
}

TEST_F(Extremes, AWitnessMovingWithinTheMarginIsReadAgain) {
    auto* min = static_cast<MinTerm*>(plain(maker<MinTerm>(), {d(1.0), d(4.0), d(3.0)}));
    set(0, d(1.00000005));
    propagate();
    EXPECT_TRUE(matches(min->current, D(1.00000005)));
}

TEST_F(Extremes, DeactivationReordersTheActiveSet) {
    Term* argmax = conditioned(maker<ArgmaxTerm>(), {i(4), i(4), i(4), i(4)}, {true, true, true, true});
    EXPECT_TRUE(matches(argmax->current, I(0)));
    turn(0, false);
    propagate();
    EXPECT_TRUE(matches(argmax->current, I(3)));
}

TEST_F(Extremes, AnActivatedInputCanWinIncrementally) {
    auto* max = static_cast<MaxTerm*>(conditioned(maker<MaxTerm>(), {i(1), i(9), i(4)}, {true, false, false}));
    turn(1, true);
    EXPECT_EQ(max->pendingWitness, 1);
    propagate();
    EXPECT_TRUE(matches(max->current, I(9)));
    EXPECT_EQ(max->witness, 1);
}

TEST_F(Extremes, APendingWitnessThatChangesIsNotTrusted) {
    Term* argmin = conditioned(maker<ArgminTerm>(), {i(5), i(2), i(8)}, {true, false, true});
    turn(1, true);
    set(1, i(9));
    propagate();
    EXPECT_TRUE(matches(argmin->current, I(0)));
}

TEST_F(Extremes, AChangedInputSwitchedOffIsSkipped) {
    Term* max = conditioned(maker<MaxTerm>(), {i(5), i(2), i(8), i(1), i(0), i(3)}, std::vector<bool>(6, true));
    set(3, i(20));
    turn(3, false);
    propagate();
    EXPECT_TRUE(matches(max->current, I(8)));
}

}  // namespace
}  // namespace aggregation_test
