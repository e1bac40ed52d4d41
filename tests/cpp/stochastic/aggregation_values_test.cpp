// Values and kinds of every aggregation class over fixed inputs, and of
// every scenario reducer over fixed per-future values.
#include <cmath>
#include <string>
#include <vector>

#include "core/and_or_term.h"
#include "core/future_values.h"
#include "core/min_term.h"
#include "stochastic/aggregation_fixture.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"

namespace aggregation_test {
namespace {

using namespace Vekton_Impl;

// One row of the table below: `make` builds the term over `inputs`, and the same `expected` has to
// hold for the value the new term starts with and for a full evaluation. Each row gives at least
// one input; empty input appears only among the reducer rows.
struct ValueCase {
    const char* name;
    Maker make;
    std::vector<Value> inputs;
    // Fixes the kind as well as the number, so I(7) and D(7.0) are different expectations. The
    // second argument is the undefined flag: a mean over an undefined 2 and a 4 is D(3.0, 1).
    ExpectedValue expected;
};

// AggregationFixture is already a test fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second ::testing::Test base.
class PlainValue : public AggregationFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(PlainValue, FromTheConstructorAndFromAFullEvaluation) {
    const ValueCase& c = GetParam();
    auto* term = dynamic_cast<Vekton_Impl::Composite*>(plain(c.make, c.inputs));
    // Read before evaluateFull() runs, so that this check sees what building the term left in
    // `current` and not the result of the second evaluation.
    EXPECT_TRUE(matches(dynamic_cast<Term*>(term)->current, c.expected));
    EXPECT_TRUE(matches(term->evaluateFull(), c.expected));
}

// Mean 2.5, squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5: the variance is 5 / 4 = 1.25 and the
// sample variance 5 / 3.
const std::vector<Value> oneToFour{i(1), i(2), i(3), i(4)};
// The parentheses choose the count constructor, giving five copies of 0.3. Their true variance is
// 0, so whatever else a row expects for them is rounding.
const std::vector<Value> fiveTimesPointThree(5, d(0.3));

// Several rows fix a choice that equal mathematics would hide. The sample variance of 1 to 4 is 5
// * (1.0 / 3), which ends in ...665, where 5.0 / 3 ends in ...667. The square of 4000000000 is
// 1.6e19, beyond a signed 64-bit integer. A maximum starts at -1e20, so inputs of -1e21 and -5e20
// leave that floor as the value and -1 as the argmax. A product of -6 gives the integer 0, while
// -2 * -8 = 16 gives 4.0. The lambda turns `name` into the test's name, so names must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Classes, PlainValue,
    ::testing::Values(
        ValueCase{"MeanOfIntegersIsADouble", maker<Mean>(), {i(2), i(4)}, D(3.0)},
        ValueCase{"MeanOfOne", maker<Mean>(), {i(5)}, D(5.0)},
        ValueCase{"MeanOfAnUndefinedInput", maker<Mean>(), {undefined(i(2)), i(4)}, D(3.0, 1)},
        ValueCase{"MeanAbsoluteValue", maker<AveAbsValue>(), {i(-3), i(3)}, D(3.0)},
        ValueCase{"RootMeanSquare", maker<RMSV>(), {i(3), i(4)}, D(std::sqrt(12.5))},
        ValueCase{"Norm1OfIntegers", maker<Norm1>(), {i(-3), i(4)}, I(7)},
        ValueCase{"Norm1WithADouble", maker<Norm1>(), {i(-3), d(4.5)}, D(7.5)},
        ValueCase{"Norm1OfBools", maker<Norm1>(), {Value(true), Value(true)}, I(2)},
        ValueCase{"Norm2", maker<Norm2>(), {i(3), i(4)}, D(5.0)},
        ValueCase{"GeometricMean", maker<GeoMean>(), {i(2), i(8)}, D(4.0)},
        ValueCase{"GeometricMeanWithAZero", maker<GeoMean>(), {i(2), i(0), i(8)}, I(0)},
        ValueCase{"GeometricMeanOfANegativeProduct", maker<GeoMean>(), {i(-2), i(3)}, I(0)},
        ValueCase{"GeometricMeanOfTwoNegatives", maker<GeoMean>(), {i(-2), i(-8)}, D(4.0)},
        ValueCase{"GeometricMeanOfAnUndefinedInput", maker<GeoMean>(), {undefined(i(2)), i(8)}, D(4.0, 1)},
        ValueCase{"Variance", maker<Variance>(), oneToFour, D(1.25)},
        ValueCase{"SampleVarianceMultipliesByTheReciprocal", maker<SampleVariance>(), oneToFour,
                  D(1.6666666666666665)},
        ValueCase{"StandardDeviation", maker<StandardDeviation>(), oneToFour, D(std::sqrt(1.25))},
        ValueCase{"VarianceIsNotClamped", maker<Variance>(), fiveTimesPointThree, D(-2.7755575615628914e-17)},
        ValueCase{"SampleVarianceIsNotClamped", maker<SampleVariance>(), fiveTimesPointThree,
                  D(-1.3877787807814457e-17)},
        ValueCase{"StandardDeviationIsClamped", maker<StandardDeviation>(), fiveTimesPointThree, D(0.0)},
        ValueCase{"SampleVarianceOfOne", maker<SampleVariance>(), {i(3)}, I(0)},
        ValueCase{"VarianceOfOne", maker<Variance>(), {i(3)}, D(0.0)},
        ValueCase{"VarianceOfHugeIntegersTurnsDouble", maker<Variance>(), {i(4000000000LL), i(-4000000000LL)},
                  D(1.6e19)},
        ValueCase{"MaxKeepsTheFirstOfEqualValues", maker<MaxTerm>(), {i(2), d(2.0)}, I(2)},
        ValueCase{"MaxNeedsMoreThanTheMargin", maker<MaxTerm>(), {d(1.0), d(1.00000005), d(0.5)}, D(1.0)},
        ValueCase{"MaxOfBools", maker<MaxTerm>(), {Value(true), Value(false)}, B(true)},
        ValueCase{"MaxStartsAtItsFloor", maker<MaxTerm>(), {d(-1e21), d(-5e20)}, D(-1e20)},
        ValueCase{"MaxOfAnUndefinedWinner", maker<MaxTerm>(), {undefined(i(7)), i(3)}, I(7, 1)},
        ValueCase{"ArgmaxBelowTheFloor", maker<ArgmaxTerm>(), {d(-1e21), d(-5e20)}, I(-1)},
        ValueCase{"ArgmaxOfAnUndefinedWinner", maker<ArgmaxTerm>(), {undefined(i(7)), i(3)}, I(0)},
        ValueCase{"Argmax", maker<ArgmaxTerm>(), {i(3), i(5), i(0)}, I(1)},
        ValueCase{"Argmin", maker<ArgminTerm>(), {i(3), i(5), i(0)}, I(2)},
        ValueCase{"MinAboveItsCeiling", maker<MinTerm>(), {d(1e20), d(2e20)}, D(1e20)},
        ValueCase{"ArgminAboveTheCeiling", maker<ArgminTerm>(), {d(1e20), d(2e20)}, I(-1)}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for a reducer, which folds the values that one term took over several futures into a
// single value. No term or environment is built for it.
struct ReducerCase {
    const char* name;
    // A plain function pointer, so each reduceFutures has to stay a static member with exactly
    // this signature.
    Value (*reduce)(const FutureValues&);
    std::vector<Value> values;
    ExpectedValue expected;
};

class Reducer : public ::testing::TestWithParam<ReducerCase> {};

TEST_P(Reducer, ReducesTheFuturesValues) {
    const ReducerCase& c = GetParam();
    FutureValues futures;
    futures.values = c.values;
    EXPECT_TRUE(matches(c.reduce(futures), c.expected));
}

// The reducers do not copy the aggregations in every edge case. Five times 0.3 has variance
// exactly 0.0 here, since each deviation from the mean is 0, where the aggregation leaves
// -2.8e-17. The variance of one value is the integer 0 here and the double 0.0 there. Over no
// futures the mean is a plain 0, but the mean absolute value, root mean square and geometric mean
// are flagged undefined. An undefined zero still makes the conjunction a defined false, and 1e-8
// already counts as true for the disjunction.
INSTANTIATE_TEST_SUITE_P(
    Classes, Reducer,
    ::testing::Values(
        ReducerCase{"MeanOfNone", &Mean::reduceFutures, {}, I(0)},
        ReducerCase{"Mean", &Mean::reduceFutures, {i(1), i(2), i(4)}, D(7.0 / 3)},
        ReducerCase{"MeanAbsoluteValueOfNone", &AveAbsValue::reduceFutures, {}, D(0.0, 1)},
        ReducerCase{"MeanAbsoluteValue", &AveAbsValue::reduceFutures, {i(1), i(-2), i(4)}, D(7.0 / 3)},
        ReducerCase{"RootMeanSquareOfNone", &RMSV::reduceFutures, {}, D(0.0, 1)},
        ReducerCase{"RootMeanSquare", &RMSV::reduceFutures, {i(1), i(2), i(4)}, D(std::sqrt(7.0))},
        ReducerCase{"GeometricMean", &GeoMean::reduceFutures, {i(1), i(10), i(100)},
                    D(std::exp(std::log(1000.0) / 3))},
        ReducerCase{"GeometricMeanWithAZero", &GeoMean::reduceFutures, {i(1), i(0)}, D(0.0, 1)},
        ReducerCase{"GeometricMeanOfNone", &GeoMean::reduceFutures, {}, D(1.0, 1)},
        ReducerCase{"Variance", &Variance::reduceFutures, oneToFour, D(1.25)},
        ReducerCase{"SampleVarianceDivides", &SampleVariance::reduceFutures, oneToFour, D(1.6666666666666667)},
        ReducerCase{"StandardDeviation", &StandardDeviation::reduceFutures, oneToFour, D(std::sqrt(1.25))},
        ReducerCase{"VarianceOfOne", &Variance::reduceFutures, {d(2.5)}, I(0)},
        ReducerCase{"SampleVarianceOfNone", &SampleVariance::reduceFutures, {}, I(0)},
        ReducerCase{"StandardDeviationOfOne", &StandardDeviation::reduceFutures, {i(7)}, I(0)},
        ReducerCase{"VarianceOfEqualValues", &Variance::reduceFutures, {i(2), i(2)}, D(0.0)},
        ReducerCase{"SampleVarianceOfEqualValues", &SampleVariance::reduceFutures, {i(2), i(2)}, D(0.0)},
        ReducerCase{"StandardDeviationOfEqualValues", &StandardDeviation::reduceFutures, {i(2), i(2)}, D(0.0)},
        ReducerCase{"VarianceCentresFirst", &Variance::reduceFutures, fiveTimesPointThree, D(0.0)},
        ReducerCase{"VarianceOfAnUndefinedValue", &Variance::reduceFutures, {undefined(i(1)), i(3)}, D(1.0, 1)},
        ReducerCase{"MaxOfNone", &MaxTerm::reduceFutures, {}, D(-1e20)},
        ReducerCase{"MaxKeepsTheFirstOfEqualValues", &MaxTerm::reduceFutures, {i(2), d(2.00000001)}, I(2)},
        ReducerCase{"Max", &MaxTerm::reduceFutures, {i(2), d(-3.5), d(2.5)}, D(2.5)},
        ReducerCase{"MinOfNone", &MinTerm::reduceFutures, {}, D(1e20)},
        ReducerCase{"Min", &MinTerm::reduceFutures, {i(2), d(-3.5), undefined(i(-7))}, I(-7, 1)},
        ReducerCase{"AndOfNone", &AndTerm::reduceFutures, {}, B(true)},
        ReducerCase{"AndOfTrueValues", &AndTerm::reduceFutures, {i(1), d(2.5), i(-3)}, B(true)},
        ReducerCase{"AndWithAZero", &AndTerm::reduceFutures, {i(1), d(0.0)}, B(false)},
        ReducerCase{"AndOfAnUndefinedZero", &AndTerm::reduceFutures, {undefined(i(0))}, B(false)},
        ReducerCase{"OrOfNone", &OrTerm::reduceFutures, {}, B(false)},
        ReducerCase{"OrOfFalseValues", &OrTerm::reduceFutures, {i(0), d(0.0), Value(false)}, B(false)},
        ReducerCase{"OrAtTheTolerance", &OrTerm::reduceFutures, {i(0), d(1e-8)}, B(true)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aggregation_test
