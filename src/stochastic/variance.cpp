#include "stochastic/variance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Fraction of the contributions' size below which an incremental double
// spread is recomputed about a new reference: at most ten bits are lost.
constexpr double momentCancellationFraction = 1.0 / 1024;

// The double x with the flag of v.
Value flagged(double x, const Value& v) { return Value(x, v.undefined); }

// The reference a value gives: its number in its kind, defined; the long
// long 0 for an undefined or infinite value.
Value referenceOf(const Value& x) {
    if (x.undefined != 0 || !std::isfinite(x.toDouble())) return Value(0LL, 0);
    if (x.isDouble()) return Value(x.toDouble(), 0);
    return Value(DataStructures::detail::integerOf(x), 0);
}

// Takes the reference from x when the sums have none yet.
void anchor(Moments& s, const Value& x) {
    if (s.anchored) return;
    s.reference = referenceOf(x);
    s.anchored = true;
}

// x - c, with the flag of x.
Value deviation(const Moments& s, const Value& x) { return wideMinus(x, s.reference); }

// Re-expresses the sums about the reference c: with x - c = (x - r) + d for
// d = r - c, S2 gains 2 d S1 + count d^2 and S1 gains count d.
void rebase(Moments& s, const Value& c) {
    const Value d = wideMinus(s.reference, c);
    s.reference = c;
    if (d.toDouble() == 0) return;
    const Value count(s.count, 0);
    s.squares.add(wideTimes(wideTimes(Value(2LL, 0), d), s.sum.total));
    s.squares.add(wideTimes(count, wideSquare(d)));
    s.sum.add(wideTimes(count, d));
}

// True while both sums are exact integers.
bool exact(const Moments& s) { return !s.sum.total.isDouble() && !s.squares.total.isDouble(); }

// The spread S2 - S1^2/k, the sum of the squared deviations from the mean,
// as a double; undefined when either sum is. Exact integer sums give the
// spread of the exact numerator k S2 - S1^2.
Value spread(const Moments& s, int k) {
    const int flag = (s.sum.total.undefined | s.squares.total.undefined) != 0 ? 1 : 0;
    if (exact(s)) {
        const __int128 s1 = DataStructures::detail::integerOf(s.sum.total);
        const __int128 s2 = DataStructures::detail::integerOf(s.squares.total);
        const __int128 numerator = k * s2 - s1 * s1;
        return Value(static_cast<double>(numerator) / k, flag);
    }
    const double s1 = s.sum.toDouble();
    return Value(s.squares.toDouble() - s1 * (s1 / k), flag);
}

// Sum of the squared deviations of the values from their mean, the mean
// being the sum divided by `count` (a double or a long long Value). Double
// deviations from the rounded mean m' are corrected by the square of their
// own sum over the count: sum (y - m')^2 - (sum (y - m'))^2 / n is the sum
// about the exact mean, however far from zero the values lie.
Value squaredDeviations(const FutureValues& values, const Value& count) {
    const Value mean = futureTotal(values, itself, Value(0LL, 0)).total / count;
    WideTotal q;
    WideTotal s;
    for (const Value& y : values.values) {
        const Value d = wideMinus(y, mean);
        q.add(wideSquare(d));
        s.add(d);
    }
    if (!s.total.isDouble()) return q.total;
    const double drift = s.toDouble();
    return flagged(q.toDouble() - drift * (drift / count.toDouble()), q.total);
}

}  // namespace

Moments MomentSums::pendingFor(const Sums& running) {
    Moments pending;
    pending.reference = running.reference;
    pending.anchored = running.anchored;
    return pending;
}

void MomentSums::add(Sums& s, const Value& x) {
    anchor(s, x);
    const Value d = deviation(s, x);
    s.sum.add(d);
    s.squares.add(wideSquare(d));
    ++s.count;
}

void MomentSums::remove(Sums& s, const Value& x) {
    anchor(s, x);
    const Value d = deviation(s, x);
    s.sum.subtract(d);
    s.squares.subtract(wideSquare(d));
    --s.count;
}

void MomentSums::move(Sums& s, const Value& now, const Value& before) {
    anchor(s, before);
    const Value dNow = deviation(s, now), dBefore = deviation(s, before);
    s.sum.move(dNow, dBefore);
    s.squares.move(wideSquare(dNow), wideSquare(dBefore));
}

void MomentSums::merge(Sums& s, const Sums& pending) {
    Moments p = pending;
    if (!s.anchored) {
        s.reference = p.reference;
        s.anchored = p.anchored;
    } else if (p.anchored) {
        rebase(p, s.reference);
    }
    s.sum.merge(p.sum);
    s.squares.merge(p.squares);
    s.count += p.count;
    // Sums of no contribution are zero: what rounding left of those that
    // came and went goes, and the next value to come gives the reference.
    if (s.count == 0) s = Moments();
}

double MomentSums::magnitude(const Sums& s, const Value& x) {
    const double d = x.toDouble() - s.reference.toDouble();
    return d * d;
}

double MomentSums::size(const Sums& s) { return std::fabs(s.squares.toDouble()); }

bool MomentSums::cancelled(const Sums& s, int active, double scale) {
    if (active <= 0 || exact(s)) return false;
    const double d = spread(s, active).toDouble();
    return !(std::fabs(d) >= momentCancellationFraction * scale && std::isfinite(d));
}

void VarianceRule::merge(Sums& s, const Sums& pending) {
    // The diagnostic reads what the switched inputs add to the plain sums
    // of the values and of their squares.
    Moments plain = pending;
    rebase(plain, Value(0LL, 0));
    const double added = (plain.sum.total + plain.squares.total).toDouble();
    if (added > DataStructures::valueTolerance + DataStructures::orderMargin) std::cout << "applying corrections\n";
    MomentSums::merge(s, pending);
}

Value VarianceRule::value(Sums& s, int active, int, Pass) {
    if (active <= 0) return Value(0LL, 0);
    const Value d = spread(s, active);
    return flagged(d.toDouble() / active, d);
}

Value SampleVarianceRule::value(Sums& s, int active, int, Pass) {
    if (active <= 1) return Value(0LL, 0);
    const Value d = spread(s, active);
    return flagged(d.toDouble() / (active - 1), d);
}

Value StandardDeviationRule::value(Sums& s, int active, int, Pass) {
    if (active <= 0) return Value(0LL, 0);
    const Value d = spread(s, active);
    const double v = d.toDouble() / active;
    // A double variance within the rounding of the mean square deviation is
    // no spread: its root would turn that rounding into a visible deviation.
    const double meanSquare = std::fabs(s.squares.toDouble()) / active;
    if (v <= 0 || (!exact(s) && v <= 16 * DBL_EPSILON * meanSquare)) return flagged(0.0, d);
    return flagged(std::sqrt(v), d);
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
