/*
 * Checks a partition of items into sets, modelled as one categorical variable per item and one
 * condition per item with a case for each set. Setting an item's variable and propagating moves
 * the item, and indicators tied to an item and a set turn true or false accordingly. The second
 * half feeds bad arguments to the partition and indicator constructors. It compares list sizes of
 * the environment before and after, so a constructor that registers something before it refuses
 * fails the test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/constant_data.h"
#include "core/indicator.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/partition.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Boolean;
using Vekton_Impl::Env;
using Vekton_Impl::Partition;

// Items, set constants and conditions as the sets and items ask; indicators
// over the partition follow the item's set.
TEST(Partition, ItemsSelectTheCaseOfTheirSet) {
    Env env(false);
    auto* p = new Partition(&env, 3, 2);
    EXPECT_EQ(env.wrappers.back(), p);
    ASSERT_EQ(p->itemVariables.size(), 2u);
    // Both bounds are inclusive: three sets give each item the choices 0, 1 and 2.
    for (Vekton_Impl::VariableTerm* v : p->itemVariables) {
        EXPECT_EQ(v->kind, Vekton_Impl::categoricalKind);
        EXPECT_EQ(v->lowerBound, 0);
        EXPECT_EQ(v->upperBound, 2);
    }
    ASSERT_EQ(p->setConstants.size(), 3u);
    for (long long j = 0; j < 3; ++j) EXPECT_EQ(p->setConstants[j]->current.toInteger(), j);
    ASSERT_EQ(p->conditions.size(), 2u);
    EXPECT_EQ(p->conditions[1]->values.valueGroup.size(), 3u);
    EXPECT_EQ(p->conditions[1]->inputs[0], p->itemVariables[1]);

    std::vector<Boolean*> inSet;
    // One indicator per set, all for item 1, so exactly one of them should be true at a time.
    for (int j = 0; j < 3; ++j) inSet.push_back(new Boolean(&env, p, 1, j));
    // No value has been set yet, so this pins the starting choice of an item as set 0.
    EXPECT_TRUE(inSet[0]->current.toBool());
    EXPECT_FALSE(inSet[1]->current.toBool());
    // Runs once all terms exist and before the first setValue; the indicators are read again only
    // after propagate.
    env.allocateChangeStacks();
    p->itemVariables[1]->setValue(1);
    env.propagate();
    EXPECT_FALSE(inSet[0]->current.toBool());
    EXPECT_TRUE(inSet[1]->current.toBool());
    EXPECT_FALSE(inSet[2]->current.toBool());
    EXPECT_TRUE(inSet[1]->deterministic);
    // The indicator reads the condition, so it must lie deeper than it.
    EXPECT_GT(inSet[1]->depth, p->conditions[1]->depth);
}

struct Refusal {
    const char* name;
    int sets, items, item, set;  // item and set of an indicator when items are fine
    const char* message;
};

class PartitionRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused partition or indicator leaves the environment's lists as they were.
TEST_P(PartitionRefusal, LeavesNothingBehind) {
    const Refusal& r = GetParam();
    Env env(false);
    // An item of -2 marks a case where the partition itself is refused, and sets and items are
    // used. From -1 upwards a valid partition of 2 items in 3 sets is built first, and item and
    // set go to the indicator; -1 is thus a tested index, not a marker.
    Partition* p = r.item >= -1 ? new Partition(&env, 3, 2) : nullptr;
    // Counted after the valid partition is built, so only what the refused constructor adds can
    // change the sizes.
    const std::size_t wrappers = env.wrappers.size(), composites = env.composites.size(),
                      variables = env.variableTerms.size(), data = env.dataTerms.size();
    try {
        if (p != nullptr) new Boolean(&env, p, r.item, r.set);
        else new Partition(&env, r.sets, r.items);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not see it.
        FAIL() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_EQ(env.wrappers.size(), wrappers);
    EXPECT_EQ(env.composites.size(), composites);
    EXPECT_EQ(env.variableTerms.size(), variables);
    EXPECT_EQ(env.dataTerms.size(), data);
    if (p != nullptr) {
        // Matters most for the case with a valid item and set 3, where the item's condition exists
        // but has no such case: no row may have been added to it.
        for (auto* c : p->conditions) EXPECT_EQ(c->rows.size(), 0);
    }
}

const char* noRange = "Decision variable declared with no range for making decisions\n";
const char* noItems = "Error in Partition Initialization!\nNumber of items must be at least 1\n";

// A single set is refused because it leaves the range 0 to 0, with nothing to decide. The case
// with 0 sets and -1 items breaks both rules and expects the item message, so items are tested
// before sets.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionRefusal,
    ::testing::Values(Refusal{"oneSet", 1, 2, -2, 0, noRange}, Refusal{"noSet", 0, 3, -2, 0, noRange},
                      Refusal{"noItems", 3, 0, -2, 0, noItems}, Refusal{"negativeItems", 0, -1, -2, 0, noItems},
                      Refusal{"itemBelow", 0, 0, -1, 0, "Indicator tied to an item outside the partition!\n"},
                      Refusal{"itemBeyond", 0, 0, 2, 0, "Indicator tied to an item outside the partition!\n"},
                      Refusal{"setBeyond", 0, 0, 1, 3,
                              "Conditional aggregator tied to a case of a switch condition that exceeds the number "
                              "of cases for that condition!\n"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
