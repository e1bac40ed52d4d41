// Propagating changes through if-then-else terms that switch branches and
// through the three sortings takes no memory once the change stacks, the
// changed-input lists and the dependents lists have reached their size.
#include <vector>

#include <gtest/gtest.h>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "structures/if_then_else.h"
#include "structures/sorting_term.h"
#include "support/allocation_count.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Term;

TEST(StructuresAllocation, PropagationTakesNoMemory) {
    Vekton_Impl::Env env(false);
    std::vector<Vekton_Impl::MutableData*> leaves;
    for (int k = 0; k < 20; ++k) leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, Value(k * 0.5, 0)));
    const std::vector<Term*> in(leaves.begin(), leaves.end());
    const std::vector<Term*> few(in.begin(), in.begin() + 6);
    for (int k = 0; k < 6; ++k) new Vekton_Impl::IfTerm(&env, {in[k], in[k + 6], in[k + 12]});
    new Vekton_Impl::LongSorting(&env, in);
    new Vekton_Impl::DoubleSorting(&env, in);
    new Vekton_Impl::DoubleSorting(&env, few);
    new Vekton_Impl::ExtremeSorting(&env, in, 12, false);
    new Vekton_Impl::ExtremeSorting(&env, few, 2, true);
    env.allocateChangeStacks();

    // Round r moves one, two or many leaves; conditions flip between 0 and 1.
    auto round = [&](int r) {
        const int moved = r % 3 == 0 ? 20 : 1 + r % 2;
        for (int k = 0; k < moved; ++k) {
            const int leaf = (r * 7 + k * 3) % 20;
            leaves[leaf]->setValue(Value(((r + leaf) % 5) * 1.0, 0));
        }
        env.propagate();
    };
    for (int r = 0; r < 20; ++r) round(r);  // every branch joined once: lists reach their size
    const long before = test_support::allocationCount;
    for (int r = 20; r < 80; ++r) round(r);
    EXPECT_EQ(test_support::allocationCount, before);
}

}  // namespace
