#pragma once

#include "stochastic/aggregation.h"

namespace Vekton_Impl {

// Sum of the active inputs; the value is the sum times 1/k over k active
// inputs, the long long 0 over none.
struct MeanRule : ContributionSum<itself> {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// Sum of the absolute values; the value is the (non-negative) sum over k
// active inputs divided by k, the long long 0 over none.
struct AbsoluteMeanRule : ContributionSum<wideAbs> {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// Sum of the squares; the value is the root of the sum over k active inputs
// divided by k, the long long 0 over none, the undefined long long 0 for a
// mean square below -1e-7.
struct RootMeanSquareRule : ContributionSum<wideSquare> {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// The arithmetic mean of the active inputs.
class Mean : public RunningAggregate<MeanRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The mean over the futures; the long long 0 for none.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

// The mean absolute value of the active inputs.
class AveAbsValue : public RunningAggregate<AbsoluteMeanRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The mean absolute value over the futures; undefined for none.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

// The root mean square of the active inputs.
class RMSV : public RunningAggregate<RootMeanSquareRule> {
public:
    using RunningAggregate::RunningAggregate;
    // The root mean square over the futures; undefined for none.
    static DataStructures::Value reduceFutures(const FutureValues& values);
};

// The root of a mean square q: the undefined long long 0 below -1e-7, else
// the double sqrt(max(q, 0)) with q's flag.
DataStructures::Value rootOfMeanSquare(const DataStructures::Value& q);

}  // namespace Vekton_Impl
