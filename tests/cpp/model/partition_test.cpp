/*
 * Builds partitions through Env::partition and inspects what they leave in the environment: search
 * records, item variables, handles and the scenario twins. Two tests cover accepted input with and
 * without a scenario environment. The refusal cases run from a table, each comparing a Snapshot
 * taken before the call with one taken after it, so a refusal that came after a registration would
 * show up as a difference.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "model/model_fixture.h"
#include "structures/partition.h"

namespace model_test {
namespace {

using Vekton_Impl::PartitionWrapper;

// One categorical record per item over the sets, in item order, and one
// handle per item over the item variable and its twin.
TEST(PartitionFactory, RegistersOneRecordPerItem) {
    Env env(true);
    const Snapshot before(env);
    PartitionWrapper* w = env.partition(2, 3);
    ASSERT_NE(w->twin, nullptr);
    EXPECT_EQ(w->twin->env, env.scenarioEnv.get());
    // The earlier record count is the index of the first new record, so item j is found at that
    // offset plus j.
    ASSERT_EQ(env.searchVariables.size(), before.main.searchVariables + 3);
    for (int j = 0; j < 3; ++j) {
        Vekton_Impl::ZorbeVariable* r = env.searchVariables[before.main.searchVariables + j];
        EXPECT_EQ(r->type, 2);
        EXPECT_EQ(r->values, (std::vector<std::int64_t>{0, 1}));
        EXPECT_EQ(r->handle->main, w->main->itemVariables[j]);
        ASSERT_EQ(r->handle->scenarioTerms.size(), 1u);
        EXPECT_EQ(r->handle->scenarioTerms[0], w->twin->itemVariables[j]);
        EXPECT_EQ(env.variableRecords.at(w->main->itemVariables[j]), r);
    }
    // Further handles are new, over the same variables.
    const std::vector<TermWrapper*> again = w->getVariables();
    EXPECT_NE(again[0], env.searchVariables[before.main.searchVariables]->handle);
    EXPECT_EQ(again[0]->main, w->main->itemVariables[0]);
    // getVariables must not register its new handles; otherwise the two lists would differ in
    // length here.
    EXPECT_EQ(env.variableTerms.size(), env.searchVariables.size());
}

// Item i starts in its given set, in both environments; a packing (one
// set more) accepts the extra set.
TEST(PartitionFactory, StartsItemsInTheirInitialSets) {
    Env env(true);
    PartitionWrapper* w = env.partition(3, 3, {0, 1, 2});
    // Item j was given set j, so the loop index is also the expected value.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(w->main->itemVariables[j]->current.toDouble(), j);
        EXPECT_EQ(w->main->itemVariables[j]->previous.toDouble(), j);
        EXPECT_EQ(w->twin->itemVariables[j]->current.toDouble(), j);
    }
    Env plain(false);
    PartitionWrapper* p = plain.partition(2, 2, {1, 0});
    EXPECT_EQ(p->twin, nullptr);
    EXPECT_EQ(p->main->itemVariables[0]->current.toDouble(), 1);
}

// An empty initial list cannot stand for "no list", so withInitial selects which call the test
// makes.
struct FactoryRefusal {
    const char* name;
    int sets, items;
    std::vector<int> initial;
    bool withInitial;
    const char* message;
};

class PartitionFactoryRefusal : public ::testing::TestWithParam<FactoryRefusal> {};

// Every refusal comes before anything is made, in both environments.
TEST_P(PartitionFactoryRefusal, ChangesNothing) {
    const FactoryRefusal& r = GetParam();
    Env env(true);
    // One variable exists beforehand, so the snapshots compare an environment that already holds
    // something.
    env.makeVariable(0, 0, 1, false, 0);
    const Snapshot before(env);
    try {
        if (r.withInitial) env.partition(r.sets, r.items, r.initial);
        else env.partition(r.sets, r.items);
        FAIL() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_TRUE(Snapshot(env) == before);
}

const char* rangeText =
    "Error in Partition Initialization!\nInitial values must be in [0,numberPartitions-1] or [0,numberPackings]\n";

// With two sets the allowed values are 0 and 1, so {1, 0, 2} fails only at its last entry and the
// whole list has to be checked. In packingIntoNoSet the value 0 is in range, yet a single choice
// leaves nothing to decide, so the range of decisions is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionFactoryRefusal,
    ::testing::Values(
        FactoryRefusal{"lengthMismatch", 2, 3, {0, 1}, true,
                       "Error in Partition Initialization!\nNumber of initial values must match number of items\n"},
        FactoryRefusal{"lastValueBeyond", 2, 3, {1, 0, 2}, true, rangeText},
        FactoryRefusal{"negativeValue", 2, 2, {-1, 0}, true, rangeText},
        FactoryRefusal{"oneGroup", 1, 2, {}, false, "Decision variable declared with no range for making decisions\n"},
        FactoryRefusal{"packingIntoNoSet", 1, 1, {0}, true,
                       "Decision variable declared with no range for making decisions\n"},
        FactoryRefusal{"noItems", 2, 0, {}, false,
                       "Error in Partition Initialization!\nNumber of items must be at least 1\n"}),
    [](const ::testing::TestParamInfo<FactoryRefusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace model_test
