// Propagating changes through the aggregations, switching their inputs on
// and off included, takes no memory once the change stacks are allocated
// and the changed-input lists have grown to their size.
#include <vector>

#include <gtest/gtest.h>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"
#include "support/switching_rounds.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Collection;
using Vekton_Impl::Term;

TEST(AggregationAllocation, PropagationTakesNoMemory) {
    Vekton_Impl::Env env(false);
    const std::vector<Vekton_Impl::MutableData*> leaves = test_support::sixLeaves(env);
    const std::vector<Term*> in(leaves.begin(), leaves.end());
    const std::vector<Collection*> collections{
        new Vekton_Impl::Mean(&env, in),          new Vekton_Impl::AveAbsValue(&env, in),
        new Vekton_Impl::RMSV(&env, in),          new Vekton_Impl::Norm1(&env, in),
        new Vekton_Impl::Norm2(&env, in),         new Vekton_Impl::GeoMean(&env, in),
        new Vekton_Impl::Variance(&env, in),      new Vekton_Impl::SampleVariance(&env, in),
        new Vekton_Impl::StandardDeviation(&env, in), new Vekton_Impl::MaxTerm(&env, in),
        new Vekton_Impl::ArgmaxTerm(&env, in),    new Vekton_Impl::ArgminTerm(&env, in)};
    EXPECT_EQ(test_support::allocationsOverSwitchingRounds(env, leaves, collections), 0);
}

}  // namespace
