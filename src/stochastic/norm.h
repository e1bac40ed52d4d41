#pragma once

#include "stochastic/aggregation.h"

namespace Vekton_Impl {

// Sum of the absolute values, which is the value itself (its kind: a long
// long while every input is an integer).
struct AbsoluteSumRule : ContributionSum<wideAbs> {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// Sum of the squares; the value is its root, the undefined long long 0 for
// a sum below -1e-7.
struct SquareSumRule : ContributionSum<wideSquare> {
    static DataStructures::Value value(Sums& s, int active, int inputs, Pass pass);
};

// The 1-norm of the active inputs: the sum of their absolute values.
class Norm1 : public RunningAggregate<AbsoluteSumRule> {
public:
    using RunningAggregate::RunningAggregate;
};

// The 2-norm of the active inputs: the root of the sum of their squares
// (the double 0.0 over none).
class Norm2 : public RunningAggregate<SquareSumRule> {
public:
    using RunningAggregate::RunningAggregate;
};

}  // namespace Vekton_Impl
