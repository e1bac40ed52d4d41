#pragma once

#include "stochastic/aggregation.h"
#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

// The running sums of the dispersion aggregates, kept about a reference
// value c: S1 of the deviations x - c and S2 of their squares. Taken about a
// value near the inputs, the sums stay small where values far from zero
// share a large offset, and the spread S2 - S1^2/k keeps its digits. The
// first value that reaches empty sums becomes c (0 for an undefined or
// infinite one); a full evaluation starts afresh. They stay 64-bit integers
// while every input and c are integers and the sums fit; a square or sum
// that would leave the 64-bit range is taken as a double instead. Both are
// compensated running totals.
struct Moments {
    DataStructures::Value reference{0LL, 0};  // c, always defined
    bool anchored = false;                    // c was taken from a value
    long long count = 0;                      // contributions added minus removed
    WideTotal sum;                            // S1
    WideTotal squares;                        // S2
};

// Accumulation of Moments shared by the three dispersion rules.
struct MomentSums {
    using Sums = Moments;
    static Sums zero() { return Sums(); }
    // Empty sums about the reference of `running`, where it has one.
    static Sums pendingFor(const Sums& running);
    static void add(Sums& s, const DataStructures::Value& x);
    static void remove(Sums& s, const DataStructures::Value& x);
    static void move(Sums& s, const DataStructures::Value& now, const DataStructures::Value& before);
    static void merge(Sums& s, const Sums& pending);
    static double magnitude(const Sums& s, const DataStructures::Value& x);
    static double size(const Sums& s);
    static bool cancelled(const Sums& s, int active, double scale);
};

// Population variance S2/k - (S1/k)^2, not clamped; the long long 0 over none.
// Writes "applying corrections\n" when switched inputs bring a net positive
// change into an incremental evaluation.
struct VarianceRule : MomentSums {
    static void merge(Sums& s, const Sums& pending);
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// Sample variance (S2 - S1^2/k) / (k - 1), not clamped; the long long 0 for
// fewer than two active inputs.
struct SampleVarianceRule : MomentSums {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// Population standard deviation, the root of the variance clamped at zero;
// the long long 0 over none.
struct StandardDeviationRule : MomentSums {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// The population variance of the active inputs.
class Variance : public RunningAggregate<VarianceRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The variance of the futures' values around their mean; the long long 0 for fewer than two.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

// The sample variance of the active inputs.
class SampleVariance : public RunningAggregate<SampleVarianceRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The sample variance of the futures' values; the long long 0 for fewer than two.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

// The population standard deviation of the active inputs.
class StandardDeviation : public RunningAggregate<StandardDeviationRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The standard deviation of the futures' values; the long long 0 for fewer than two.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

}  // namespace Vekton_Impl
