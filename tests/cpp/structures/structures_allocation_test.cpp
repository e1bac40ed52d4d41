// Propagating changes through if-then-else terms that switch branches,
// through the three sortings and through conditions that switch indicators
// and conditioned sums takes no memory once the change stacks, the
// changed-input lists, the dependents lists and the conditions' value maps
// have reached their size.
#include <vector>

#include <gtest/gtest.h>

#include "api/aggregator_type.h"
#include "core/indicator.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "stochastic/input_conditions.h"
#include "structures/const_switch_conditional.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/if_then_else.h"
#include "structures/interval_conditional.h"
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

// Every switch-condition class and an interval condition, each with an
// indicator per case or interval and a sum whose inputs count by case or
// interval; rounds move the selectors, the case terms (to values no case had,
// so groups and map entries are freed and taken) and the watched term.
TEST(StructuresAllocation, ConditionsSwitchRowsWithoutMemory) {
    Vekton_Impl::Env env(false);
    constexpr int cases = 8;
    auto leaf = [&](double v) { return new Vekton_Impl::MutableData(&env, 0, 0, Value(v, 0)); };
    Vekton_Impl::MutableData* selector = leaf(0);
    Vekton_Impl::MutableData* watched = leaf(0);
    std::vector<Vekton_Impl::MutableData*> caseLeaves;
    std::vector<Term*> inputs{selector};
    for (int k = 0; k < cases; ++k) {
        caseLeaves.push_back(leaf(k % 5));
        inputs.push_back(caseLeaves.back());
    }
    const std::vector<Term*> summed(inputs.begin() + 1, inputs.end());
    std::vector<Vekton_Impl::SwitchConditional*> switches{
        new Vekton_Impl::ConstSwitchConditional(&env, {selector}, cases),
        new Vekton_Impl::MapIntSwitchConditional(&env, inputs, 12),
        new Vekton_Impl::IntSwitchConditional(&env, inputs),
        new Vekton_Impl::FullSwitchConditional(&env, inputs)};
    std::vector<int> caseOfInput;
    for (int k = 0; k < cases; ++k) caseOfInput.push_back(k);
    for (Vekton_Impl::SwitchConditional* s : switches) {
        for (int k = 0; k < cases; ++k) new Vekton_Impl::Boolean(&env, s, k);
        env.makeAggregateIf(Vekton::Sum, &env, summed,
                            Vekton_Impl::SwitchRows(std::vector<Vekton_Impl::SwitchConditional*>(cases, s), caseOfInput));
    }
    auto* interval = new Vekton_Impl::IntervalConditional(&env, watched);
    std::vector<double> lows;
    std::vector<double> highs;
    for (int k = 0; k < cases; ++k) {
        lows.push_back(k - 2.5);
        highs.push_back(k + 0.5);
        new Vekton_Impl::Boolean(&env, interval, Value(lows.back(), 0), Value(highs.back(), 0));
    }
    env.makeAggregateIf(Vekton::Sum, &env, summed,
                        Vekton_Impl::IntervalRows(std::vector<Vekton_Impl::IntervalConditional*>(cases, interval),
                                                  lows, highs));
    env.allocateChangeStacks();

    auto round = [&](int r) {
        selector->setValue(Value(static_cast<double>((r * 3) % 11), 0));
        caseLeaves[r % cases]->setValue(Value(static_cast<double>((r * 5 + 3) % 11), 0));
        if (r % 4 == 0) caseLeaves[(r + 3) % cases]->setValue(Value(static_cast<double>(r % 11), 0));
        watched->setValue(Value(static_cast<double>((r * 7) % 13) - 2.0, 0));
        env.propagate();
    };
    // A first pass lets the maps, groups and dependents lists reach their
    // size; the same rounds again take no memory.
    for (int r = 0; r < 150; ++r) round(r);
    const long before = test_support::allocationCount;
    for (int r = 0; r < 150; ++r) round(r);
    EXPECT_EQ(test_support::allocationCount, before);
}

}  // namespace
