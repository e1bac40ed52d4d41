#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/collection.h"
#include "core/variable_term.h"
#include "model/model_fixture.h"
#include "structures/partition.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::PartitionWrapper;

// Weights 2, 4, 6 on three items of a partition into two sets, items 0 and
// 2 starting in set 1.
struct Model {
    explicit Model(bool stochastic) : env(stochastic) {
        for (long long v : {2LL, 4LL, 6LL}) weights.push_back(env.makeConstant(Value(v, 0)));
        partition = env.partition(2, 3, {1, 0, 1});
    }
    void move(int item, double set) {
        env.allocateChangeStacks();
        partition->main->itemVariables[static_cast<std::size_t>(item)]->setValue(set);
        env.propagate();
    }

    Env env;
    std::vector<TermWrapper*> weights;
    PartitionWrapper* partition;
};

// Each set's sum and maximum follow the items moving between the sets; the
// scenario copy is built over the twin and is the only one for
// deterministic inputs.
TEST(PartitionAggregation, FollowsTheItemsBetweenTheSets) {
    Model m(true);
    TermWrapper* inOne = m.env.aggregateIf(Vekton::Sum, m.weights, m.partition, 1);
    TermWrapper* inZero = m.env.aggregateIf(Vekton::Sum, m.weights, m.partition, 0);
    TermWrapper* largestInOne = m.env.aggregateIf(Vekton::Max, m.weights, m.partition, 1);
    EXPECT_EQ(inOne->main->current.toDouble(), 8);
    EXPECT_EQ(inZero->main->current.toDouble(), 4);
    EXPECT_EQ(largestInOne->main->current.toDouble(), 6);
    ASSERT_EQ(inOne->scenarioTerms.size(), 1u);
    EXPECT_EQ(inOne->scenarioTerms[0]->current.toDouble(), 8);
    EXPECT_GT(inOne->main->depth, m.partition->main->depth);
    EXPECT_TRUE(inOne->main->deterministic);
    m.move(2, 0);
    EXPECT_EQ(inOne->main->current.toDouble(), 2);
    EXPECT_EQ(inZero->main->current.toDouble(), 10);
    EXPECT_EQ(largestInOne->main->current.toDouble(), 2);
    m.move(1, 1);
    EXPECT_EQ(inOne->main->current.toDouble(), 6);
    EXPECT_EQ(largestInOne->main->current.toDouble(), 4);
}

struct GroupRefusal {
    const char* name;
    int set;
    std::size_t inputs;
    const char* message;
};

class PartitionAggregationRefusal : public ::testing::TestWithParam<GroupRefusal> {};

// A set outside the partition or a list that is not one term per item is
// refused before anything is registered.
TEST_P(PartitionAggregationRefusal, ChangesNothing) {
    const GroupRefusal& r = GetParam();
    Model m(true);
    const std::vector<TermWrapper*> inputs(m.weights.begin(), m.weights.begin() + static_cast<long>(r.inputs));
    const Snapshot before(m.env);
    try {
        m.env.aggregateIf(Vekton::Sum, inputs, m.partition, r.set);
        FAIL() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_TRUE(Snapshot(m.env) == before);
}

const char* const tooLargeText =
    "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for that "
    "condition!\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionAggregationRefusal,
    ::testing::Values(GroupRefusal{"setBeyond", 2, 3, tooLargeText}, GroupRefusal{"negativeSet", -1, 3, tooLargeText},
                      GroupRefusal{"fewerTermsThanItems", 0, 2, Vekton_Impl::conditionCountMismatch}),
    [](const ::testing::TestParamInfo<GroupRefusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace model_test
