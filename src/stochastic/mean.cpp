/*
 * Turns sums over the active inputs, or over the futures, into a mean, a mean absolute value or a
 * root mean square. The rules work on running sums kept between evaluations, while the reductions
 * add up their whole list on each call.
 */
#include "stochastic/mean.h"

#include <algorithm>
#include <cmath>

namespace Vekton_Impl {

using DataStructures::Value;

Value rootOfMeanSquare(const Value& q) {
    const double x = q.toDouble();
    // With the margin of 1e-7, a mean square of -5e-8 gives the root 0.0, while -0.5 gives the
    // undefined 0.
    if (x < -DataStructures::orderMargin) return Value(0LL, 1);
    return Value(std::sqrt(std::max(x, 0.0)), q.undefined);
}

Value MeanRule::value(Sums& s, int active, int, Pass) {
    if (active <= 0) return Value(0LL, 0);
    // Multiplying by the reciprocal can differ from dividing in the last digit: 49 * (1.0 / 49) is
    // 0.9999999999999999.
    return Value(s.toDouble() * (1.0 / active), s.total.undefined);
}

Value AbsoluteMeanRule::value(Sums& s, int active, int, Pass pass) {
    if (active <= 0) return Value(0LL, 0);
    Value sum = s.total;
    // Clamps the copy, so the running total itself stays as it was.
    if (pass != Pass::fromScratch) clampAtZero(sum);
    return sum / Value(static_cast<double>(active), 0);
}

Value RootMeanSquareRule::value(Sums& s, int active, int, Pass pass) {
    if (pass == Pass::incremental) clampAtZero(s);
    if (active <= 0) return Value(0LL, 0);
    return rootOfMeanSquare(s.total / Value(static_cast<double>(active), 0));
}

Value Mean::reduceFutures(const FutureValues& values) {
    if (values.values.empty()) return Value(0LL, 0);
    const WideTotal s = futureTotal(values, itself, Value(0LL, 0));
    return Value(s.toDouble() / static_cast<double>(values.values.size()), s.total.undefined);
}

Value AveAbsValue::reduceFutures(const FutureValues& values) {
    const WideTotal s = futureTotal(values, wideAbs, Value(0.0, 0));
    return s.total / Value(static_cast<double>(values.values.size()), 0);
}

Value RMSV::reduceFutures(const FutureValues& values) {
    const WideTotal s = futureTotal(values, wideSquare, Value(0.0, 0));
    return rootOfMeanSquare(s.total / Value(static_cast<double>(values.values.size()), 0));
}

}  // namespace Vekton_Impl
