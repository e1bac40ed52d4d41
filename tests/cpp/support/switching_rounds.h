#pragma once

// A fixed workload for allocation checks: six leaves feeding collections whose
// inputs are switched on and off while the leaves move.
#include <iostream>
#include <vector>

#include "core/collection.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "support/allocation_count.h"

namespace test_support {

// Six mutable leaves with the values 1, 1.5, ..., 3.5.
inline std::vector<Vekton_Impl::MutableData*> sixLeaves(Vekton_Impl::Env& env) {
    std::vector<Vekton_Impl::MutableData*> leaves;
    for (int k = 0; k < 6; ++k)
        leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, DataStructures::Value(0.5 * k + 1, 0)));
    return leaves;
}

// Allocates the change stacks, then runs rounds: round r switches input r % 6
// of each collection off and the previous one on again, moves every leaf and
// propagates. Round 0 lets the changed-input lists reach their size; returns
// the allocations made by rounds 1 to 49. Standard output is silenced meanwhile.
inline long allocationsOverSwitchingRounds(Vekton_Impl::Env& env,
                                           const std::vector<Vekton_Impl::MutableData*>& leaves,
                                           const std::vector<Vekton_Impl::Collection*>& collections) {
    env.allocateChangeStacks();
    auto round = [&](int r) {
        for (Vekton_Impl::Collection* c : collections) {
            c->deactivate(r % 6);
            c->activate((r + 5) % 6);
        }
        for (int k = 0; k < 6; ++k) leaves[k]->setValue(DataStructures::Value(((r + k) % 7) * 0.5 - 1, 0));
        env.propagate();
    };
    std::streambuf* out = std::cout.rdbuf(nullptr);
    round(0);
    const long before = allocationCount;
    for (int r = 1; r < 50; ++r) round(r);
    const long after = allocationCount;
    std::cout.rdbuf(out);
    std::cout.clear();
    return after - before;
}

}  // namespace test_support
