#include "stochastic/variance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The double x with the flag of v.
Value flagged(double x, const Value& v) { return Value(x, v.undefined); }

// S2/k - (S1/k)^2 as a double, undefined when either sum is.
Value populationVariance(const Moments& s, int k) {
    const Value m = flagged(s.sum.toDouble() * (1.0 / k), s.sum.total);
    const Value t = flagged(s.squares.toDouble() * (1.0 / k), s.squares.total);
    return t - m * m;
}

// Sum of the squared deviations of the values from their mean, the mean
// being the sum divided by `count` (a double or a long long Value).
Value squaredDeviations(const FutureValues& values, const Value& count) {
    const Value mean = futureTotal(values, itself, Value(0LL, 0)).total / count;
    WideTotal q;
    for (const Value& y : values.values) q.add(wideSquare(wideMinus(y, mean)));
    return q.total;
}

}  // namespace

void MomentSums::add(Sums& s, const Value& x) {
    s.sum.add(x);
    s.squares.add(wideSquare(x));
}

void MomentSums::remove(Sums& s, const Value& x) {
    s.sum.subtract(x);
    s.squares.subtract(wideSquare(x));
}

void MomentSums::move(Sums& s, const Value& now, const Value& before) {
    s.sum.move(now, before);
    s.squares.move(wideSquare(now), wideSquare(before));
}

void MomentSums::merge(Sums& s, const Sums& pending) {
    s.sum.merge(pending.sum);
    s.squares.merge(pending.squares);
}

double MomentSums::magnitude(const Value& x) { return x.toDouble() * x.toDouble(); }

double MomentSums::size(const Sums& s) { return std::fabs(s.squares.toDouble()); }

bool MomentSums::cancelled(const Sums& s, int active, double scale) {
    if (active <= 0 || (!s.sum.total.isDouble() && !s.squares.total.isDouble())) return false;
    const double spread = s.squares.toDouble() - s.sum.toDouble() * s.sum.toDouble() / active;
    return !(std::fabs(spread) >= cancellationFraction * scale && std::isfinite(spread));
}

void VarianceRule::merge(Sums& s, const Sums& pending) {
    if ((pending.sum.total + pending.squares.total).toDouble() > DataStructures::valueTolerance + DataStructures::orderMargin) {
        std::cout << "applying corrections\n";
    }
    MomentSums::merge(s, pending);
}

Value VarianceRule::value(Sums& s, int active, int, Pass) {
    if (active <= 0) return Value(0LL, 0);
    return populationVariance(s, active);
}

Value SampleVarianceRule::value(Sums& s, int active, int, Pass) {
    if (active <= 1) return Value(0LL, 0);
    Value q = wideTimes(s.sum.total, s.sum.total);
    q.undefined = s.sum.total.undefined;
    const Value r = flagged(q.toDouble() * (1.0 / active), q);
    const Value d = wideMinus(s.squares.total, r);
    return flagged(d.toDouble() * (1.0 / (active - 1)), d);
}

Value StandardDeviationRule::value(Sums& s, int active, int, Pass) {
    if (active <= 0) return Value(0LL, 0);
    const Value v = populationVariance(s, active);
    // A variance within the rounding of the mean square is no spread: its
    // root would turn that rounding into a visible deviation.
    const double meanSquare = std::fabs(s.squares.toDouble()) * (1.0 / active);
    if (v.toDouble() <= 16 * DBL_EPSILON * meanSquare) return flagged(0.0, v);
    return flagged(std::sqrt(v.toDouble()), v);
}

Value Variance::reduceFutures(const FutureValues& values) {
    const std::size_t n = values.values.size();
    if (n <= 1) return Value(0LL, 0);
    const Value count(static_cast<double>(n), 0);
    return squaredDeviations(values, count) / count;
}

Value SampleVariance::reduceFutures(const FutureValues& values) {
    const std::size_t n = values.values.size();
    if (n <= 1) return Value(0LL, 0);
    return squaredDeviations(values, Value(static_cast<double>(n), 0)) / Value(static_cast<double>(n - 1), 0);
}

Value StandardDeviation::reduceFutures(const FutureValues& values) {
    const std::size_t n = values.values.size();
    if (n <= 1) return Value(0LL, 0);
    const Value count(static_cast<long long>(n), 0);
    const Value q = squaredDeviations(values, count) / count;
    return flagged(std::sqrt(std::max(q.toDouble(), 0.0)), q);
}

}  // namespace Vekton_Impl
