// Propagating changes through the aggregations, switching their inputs on
// and off included, takes no memory once the change stacks are allocated
// and the changed-input lists have grown to their size.
#include <iostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"
#include "support/allocation_count.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Collection;
using Vekton_Impl::Term;

TEST(AggregationAllocation, PropagationTakesNoMemory) {
    Vekton_Impl::Env env(false);
    std::vector<Vekton_Impl::MutableData*> leaves;
    for (int k = 0; k < 6; ++k) leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, Value(0.5 * k + 1, 0)));
    const std::vector<Term*> in(leaves.begin(), leaves.end());
    const std::vector<Collection*> collections{
        new Vekton_Impl::Mean(&env, in),          new Vekton_Impl::AveAbsValue(&env, in),
        new Vekton_Impl::RMSV(&env, in),          new Vekton_Impl::Norm1(&env, in),
        new Vekton_Impl::Norm2(&env, in),         new Vekton_Impl::GeoMean(&env, in),
        new Vekton_Impl::Variance(&env, in),      new Vekton_Impl::SampleVariance(&env, in),
        new Vekton_Impl::StandardDeviation(&env, in), new Vekton_Impl::MaxTerm(&env, in),
        new Vekton_Impl::ArgmaxTerm(&env, in),    new Vekton_Impl::ArgminTerm(&env, in)};
    env.allocateChangeStacks();

    // Round r moves every leaf and switches input r % 6 of each aggregation
    // off and the previous one on again.
    auto round = [&](int r) {
        for (Collection* c : collections) {
            c->deactivate(r % 6);
            c->activate((r + 5) % 6);
        }
        for (int k = 0; k < 6; ++k) leaves[k]->setValue(Value(((r + k) % 7) * 0.5 - 1, 0));
        env.propagate();
    };
    std::streambuf* out = std::cout.rdbuf(nullptr);  // the variance's correction notes
    round(0);  // the changed-input lists reach their size
    const long before = test_support::allocationCount;
    for (int r = 1; r < 50; ++r) round(r);
    const long after = test_support::allocationCount;
    std::cout.rdbuf(out);
    std::cout.clear();
    EXPECT_EQ(after, before);
}

}  // namespace
