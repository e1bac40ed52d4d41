// The frame every aggregation shares: conditioned forms with none, some and
// switched inputs, the exactness of switching between evaluations, the
// threshold of the incremental rule and how long undefined values stay.
#include <cmath>
#include <string>
#include <vector>

#include "core/and_or_term.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
#include "stochastic/aggregation_fixture.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"

namespace aggregation_test {
namespace {

using namespace Vekton_Impl;

// The expected value fixes the kind as well as the number. UndefinedInput uses the same struct but
// does not read it.
struct ClassCase {
    const char* name;
    Maker make;
    ExpectedValue expected;  // with no input active
};

class NoneActive : public AggregationFixture, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(NoneActive, BeforeAndAfterEveryInputWasSwitchedOnAndOffAgain) {
    const ClassCase& c = GetParam();
    // The selector starts at 0 and every row asks for case 1, so no input counts at first.
    Term* term = conditioned(c.make, {i(3), d(-1.5), i(4)}, {false, false, false});
    EXPECT_TRUE(matches(term->current, c.expected));
    // A term is not registered with an input whose condition is off, so changes of that input do
    // not reach it.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(inputs[k]->dependents.count, 0);
    // Propagating after each switch gives every one its own evaluation; otherwise an on and a
    // later off could cancel out without being counted.
    for (int k = 0; k < 3; ++k) {
        turn(k, true);
        propagate();
    }
    for (int k = 0; k < 3; ++k) {
        turn(k, false);
        propagate();
    }
    // Only the number is compared, since updating step by step may leave a double where an integer
    // is expected. The full evaluation below has to give the kind too.
    EXPECT_EQ(term->current.toDouble(), c.expected.number);
    EXPECT_EQ(term->current.undefined, 0);
    EXPECT_TRUE(matches(dynamic_cast<Composite*>(term)->evaluateFull(), c.expected));
}

// With nothing to aggregate, each class gives the value that leaves later inputs unaffected: 0 for
// a sum, 1 for a product, true for And, false for Or. The maximum starts at -1e20 and the minimum
// at 1e20, so ordinary inputs replace them, and -1 stands for no position.
INSTANTIATE_TEST_SUITE_P(
    Classes, NoneActive,
    ::testing::Values(ClassCase{"Mean", maker<Mean>(), I(0)}, ClassCase{"AveAbsValue", maker<AveAbsValue>(), I(0)},
                      ClassCase{"RMSV", maker<RMSV>(), I(0)}, ClassCase{"Norm1", maker<Norm1>(), I(0)},
                      ClassCase{"Norm2", maker<Norm2>(), D(0.0)}, ClassCase{"GeoMean", maker<GeoMean>(), D(1.0)},
                      ClassCase{"Variance", maker<Variance>(), I(0)},
                      ClassCase{"SampleVariance", maker<SampleVariance>(), I(0)},
                      ClassCase{"StandardDeviation", maker<StandardDeviation>(), I(0)},
                      ClassCase{"Sum", maker<Sum>(), I(0)}, ClassCase{"Prod", maker<Prod>(), I(1)},
                      ClassCase{"Max", maker<MaxTerm>(), D(-1e20)}, ClassCase{"Min", maker<MinTerm>(), D(1e20)},
                      ClassCase{"Argmax", maker<ArgmaxTerm>(), I(-1)},
                      ClassCase{"Argmin", maker<ArgminTerm>(), I(-1)}, ClassCase{"And", maker<AndTerm>(), B(true)},
                      ClassCase{"Or", maker<OrTerm>(), B(false)}),
    [](const auto& info) { return std::string(info.param.name); });

struct SomeCase {
    const char* name;
    Maker make;
    std::vector<Value> inputs;
    // Entry k tells whether input k counts from the start, so this needs the same length as
    // inputs.
    std::vector<bool> on;
    ExpectedValue expected;
};

class SomeActive : public AggregationFixture, public ::testing::WithParamInterface<SomeCase> {};

TEST_P(SomeActive, CountOnlyTheActiveInputsAlsoAfterTheOthersCameAndWent) {
    const SomeCase& c = GetParam();
    Term* term = conditioned(c.make, c.inputs, c.on);
    EXPECT_TRUE(matches(term->current, c.expected));
    // All inactive inputs are switched on before a single propagation, so one evaluation has to
    // take in several arrivals; the loop below does the same for departures.
    for (size_t k = 0; k < c.on.size(); ++k) {
        if (!c.on[k]) turn(static_cast<int>(k), true);
    }
    propagate();
    for (size_t k = 0; k < c.on.size(); ++k) {
        if (!c.on[k]) turn(static_cast<int>(k), false);
    }
    propagate();
    // The incremental path may leave another kind (a product divided by 5 is a double).
    EXPECT_DOUBLE_EQ(term->current.toDouble(), c.expected.number);
    EXPECT_EQ(term->current.undefined, c.expected.undefined);
    EXPECT_TRUE(matches(dynamic_cast<Composite*>(term)->evaluateFull(), c.expected));
}

// The mean of 2 and 4 is 3, and the root mean square of 3 and 4 is the root of 25 / 2. The
// geometric mean takes the fourth root of 4 * 9 = 36, although only two inputs are active. The
// variance of 3 and 5 around 4 is (1 + 1) / 2 = 1. A sample variance of one input is 0, as
// dividing by n - 1 would be impossible. For And, 5e-9 counts as false; for Or, exactly 1e-8
// already counts as true.
INSTANTIATE_TEST_SUITE_P(
    Classes, SomeActive,
    ::testing::Values(
        SomeCase{"Mean", maker<Mean>(), {i(2), i(9), i(4), i(7)}, {true, false, true, false}, D(3.0)},
        SomeCase{"RMSV", maker<RMSV>(), {i(3), i(4), i(7), i(-2)}, {true, true, false, false}, D(std::sqrt(12.5))},
        SomeCase{"Norm1", maker<Norm1>(), {i(3), i(-4), i(7), i(-2)}, {true, true, false, false}, I(7)},
        SomeCase{"GeoMeanUsesTheCountOfAllInputs", maker<GeoMean>(), {i(4), i(9), i(2), i(3)},
                 {true, true, false, false}, D(std::exp(std::log(36.0) / 4))},
        SomeCase{"Variance", maker<Variance>(), {i(3), i(5), i(8), i(1)}, {true, true, false, false}, D(1.0)},
        SomeCase{"SampleVarianceOfOne", maker<SampleVariance>(), {i(3), i(5)}, {true, false}, I(0)},
        SomeCase{"VarianceOfOne", maker<Variance>(), {i(3), i(5)}, {true, false}, D(0.0)},
        SomeCase{"StandardDeviationOfOne", maker<StandardDeviation>(), {i(3), i(5)}, {true, false}, D(0.0)},
        SomeCase{"Sum", maker<Sum>(), {i(3), i(5), i(8)}, {true, false, true}, I(11)},
        SomeCase{"Prod", maker<Prod>(), {i(3), i(5), i(8)}, {true, false, true}, I(24)},
        SomeCase{"Max", maker<MaxTerm>(), {i(1), i(9), i(4)}, {true, false, false}, I(1)},
        SomeCase{"Min", maker<MinTerm>(), {i(1), i(-9), i(4)}, {true, false, true}, I(1)},
        SomeCase{"AndBelowTheTolerance", maker<AndTerm>(), {i(1), d(5e-9), i(2), i(0)}, {true, true, true, false},
                 B(false)},
        SomeCase{"AndOfAnUndefinedZero", maker<AndTerm>(), {undefined(i(0)), i(1)}, {true, true}, B(false)},
        SomeCase{"OrAtTheTolerance", maker<OrTerm>(), {i(0), d(1e-8), i(0), i(5)}, {true, true, true, false},
                 B(true)},
        SomeCase{"OrOfANegativeInteger", maker<OrTerm>(), {i(0), i(-3), i(5)}, {true, true, false}, B(true)}),
    [](const auto& info) { return std::string(info.param.name); });

class Switching : public AggregationFixture {};

TEST_F(Switching, AnInputSwitchedOnCountsFromTheNextEvaluation) {
    Term* mean = conditioned(maker<Mean>(), {i(4), i(6)}, {false, false});
    EXPECT_EQ(inputs[0]->dependents.count, 0);
    turn(0, true);
    // Switching on registers the mean with the input at once, but its value stays at 0 until the
    // propagation.
    EXPECT_EQ(inputs[0]->dependents.count, 1);
    EXPECT_TRUE(matches(mean->current, I(0)));
    propagate();
    EXPECT_TRUE(matches(mean->current, D(4.0)));
}

TEST_F(Switching, AChangeThenASwitchOffLeavesNoTrace) {
    Term* mean = conditioned(maker<Mean>(), {i(1), i(2), i(3), i(4), i(5), i(6)}, std::vector<bool>(6, true));
    set(0, i(10));
    // Input 0 was last counted as 1 and now holds 10. The mean must take out the 1: (21 - 1) / 5 =
    // 4. Taking out the 10 would give 11 / 5 = 2.2.
    turn(0, false);
    propagate();
    EXPECT_TRUE(matches(mean->current, D(4.0)));
}

TEST_F(Switching, OnThenChangedThenOffLeavesTheSumAsItWas) {
    Term* sum = conditioned(maker<Sum>(), {i(1), i(2), i(3)}, {true, false, false});
    turn(1, true);
    set(1, i(7));
    // Input 1 came, changed from 2 to 7 and left without an evaluation in between, so neither
    // value may be added or subtracted.
    turn(1, false);
    propagate();
    EXPECT_TRUE(matches(sum->current, I(1)));
}

TEST_F(Switching, AChangeBeforeTheSwitchOnCountsOnce) {
    Term* mean = conditioned(maker<Mean>(), {i(1), i(2)}, {true, false});
    set(1, i(6));
    // The input already holds 6 when it joins, so the mean is (1 + 6) / 2 = 3.5. Adding the
    // earlier change from 2 to 6 as well would give 11 / 2 = 5.5.
    turn(1, true);
    propagate();
    EXPECT_TRUE(matches(mean->current, D(3.5)));
}

TEST_F(Switching, ARefreshSchedulesWithoutAChangedInput) {
    auto* mean = static_cast<Mean*>(conditioned(maker<Mean>(), {i(1), i(2), i(3)}, {true, true, true}));
    // The two steps of the fixture's propagate are taken apart here, so the test can look at the
    // waiting terms before they are evaluated.
    env.allocateChangeStacks();
    // The index -1 names no input: the term is scheduled, but nothing is noted as changed.
    mean->inputChanged(-1);
    EXPECT_TRUE(env.waiting.contains(mean->id));
    EXPECT_TRUE(mean->changedInputs.empty());
    env.propagate();
    EXPECT_TRUE(matches(mean->current, D(2.0)));
}

TEST_F(Switching, TheConditionsDecideDepthAndDeterminism) {
    Term* mean = conditioned(maker<Mean>(), {i(1), i(2)}, {true, true});
    // The mean depends on its condition as well as on its leaves, so it has to lie deeper than the
    // condition.
    EXPECT_GT(dynamic_cast<Composite*>(mean)->depth, condition->depth);
    EXPECT_TRUE(mean->deterministic);
    // The leaves are deterministic, so only the condition can make the second mean random. The
    // flag is changed before that mean is built, because the constructor derives its determinism
    // from it.
    condition->deterministic = false;
    const SwitchRows rows({condition, condition}, 0);
    EXPECT_FALSE(Mean(&env, inputs, rows).deterministic);
}

class UndefinedInput : public AggregationFixture, public ::testing::WithParamInterface<ClassCase> {};

// Over three inputs one reported change is incremental. An undefined
// contribution stays while its input holds it, whatever else moves, and
// leaves with it (in a sequence of futures, the next future's value): the
// value is then the recomputed one. So does one switched off.
TEST_P(UndefinedInput, StaysWhileItsInputHoldsIt) {
    auto* term = dynamic_cast<Composite*>(plain(GetParam().make, {i(1), i(2), i(3)}));
    // The current value is reached through Term and the full evaluation through Composite, hence
    // two pointers to one object.
    Term* value = dynamic_cast<Term*>(term);
    set(0, undefined(i(5)));
    propagate();
    EXPECT_EQ(value->current.undefined, 1);
    set(1, i(6));
    propagate();
    EXPECT_EQ(value->current.undefined, 1);
    set(0, i(4));
    propagate();
    // Copied before evaluateFull runs, so the comparison uses the result of the incremental
    // updates. The inputs are now 4, 6 and 3, which makes the sum 13.
    const Value updated = value->current;
    EXPECT_EQ(updated.undefined, 0);
    // Adding and removing contributions rounds differently from computing afresh, so a small
    // tolerance is needed.
    EXPECT_NEAR(updated.toDouble(), term->evaluateFull().toDouble(), 1e-12);

    // This replaces the fixture's inputs and condition, so from here on set and turn act on the
    // second term only.
    auto* switched = dynamic_cast<Composite*>(conditioned(GetParam().make, {i(1), i(2), i(3)}, {true, true, true}));
    const Value before = dynamic_cast<Term*>(switched)->current;
    set(0, undefined(i(5)));
    propagate();
    EXPECT_EQ(dynamic_cast<Term*>(switched)->current.undefined, 1);
    // The input leaves while it still holds the undefined value. The mark has to go with it, and
    // the sum of the remaining 2 and 3 is 5.
    turn(0, false);
    propagate();
    EXPECT_EQ(dynamic_cast<Term*>(switched)->current.undefined, 0);
    EXPECT_NEAR(dynamic_cast<Term*>(switched)->current.toDouble(), switched->evaluateFull().toDouble(), 1e-12);
    EXPECT_EQ(before.undefined, 0);
}

// Extremes, And and Or are not among these classes. The expected values only fill the struct,
// since the test compares with evaluateFull instead.
INSTANTIATE_TEST_SUITE_P(Classes, UndefinedInput,
                         ::testing::Values(ClassCase{"Sum", maker<Sum>(), I(0)}, ClassCase{"Prod", maker<Prod>(), I(1)},
                                           ClassCase{"Mean", maker<Mean>(), I(0)},
                                           ClassCase{"AveAbsValue", maker<AveAbsValue>(), I(0)},
                                           ClassCase{"RMSV", maker<RMSV>(), I(0)},
                                           ClassCase{"Norm1", maker<Norm1>(), I(0)},
                                           ClassCase{"Norm2", maker<Norm2>(), I(0)},
                                           ClassCase{"GeoMean", maker<GeoMean>(), I(0)},
                                           ClassCase{"Variance", maker<Variance>(), I(0)},
                                           ClassCase{"SampleVariance", maker<SampleVariance>(), I(0)},
                                           ClassCase{"StandardDeviation", maker<StandardDeviation>(), I(0)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aggregation_test
