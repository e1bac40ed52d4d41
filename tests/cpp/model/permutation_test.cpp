/*
 * Checks the permutations made by Env::permutation, which keep two linked lists of handles: the
 * element at each position, and the position of each element. The tests cover the starting order
 * and its search records, the small sizes that need no variables, a swap made by evaluateMove, and
 * refused orders. The swap test builds a sum of squares over the positions, propagates once, and
 * then counts which terms the move evaluates again. Refusals are checked with a Snapshot before
 * and after, plus the permutation fields of the environment.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/composite.h"
#include "core/zorbe_variable.h"
#include "model/model_fixture.h"
#include "structures/permutation_wrapper.h"

namespace model_test {
namespace {

using Vekton_Impl::EfficientPermutationWrapper;

// Reads the main side of a handle only; scenario copies have to be checked separately.
double valueOf(const TermWrapper* handle) { return handle->main->current.toDouble(); }

// Operator code passed to makeBinary; with the constant 2 as second operand it yields squares, as
// the expected total below shows.
constexpr int powerCode = 6;

// Position i holds order[i]; element e holds the position where e stands;
// both sides of every handle agree; the records carry the permutation's
// index and the position's.
TEST(PermutationFactory, StartsFromTheInitialOrder) {
    Env env(true);
    // A first permutation of size 4 gives the one under test index 1, and shows that a later,
    // smaller one does not lower maxPermutationSize.
    env.permutation(4, {});
    const Snapshot before(env);
    EfficientPermutationWrapper* w = env.permutation(3, {2, 0, 1});
    ASSERT_EQ(env.permutationPositions.size(), 2u);
    ASSERT_EQ(env.permutationElements.size(), 2u);
    EXPECT_EQ(env.permutationPositions[1], w->permutation);
    EXPECT_EQ(env.permutationElements[1], w->inverse);
    EXPECT_EQ(w->variables, w->permutation);
    EXPECT_EQ(env.maxPermutationSize, 4);
    // The second list inverts the first: order {2, 0, 1} has element 0 at position 1, element 1 at
    // position 2 and element 2 at position 0, which gives {1, 2, 0}.
    const std::vector<double> positions{2, 0, 1}, elements{1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(valueOf(w->permutation[i]), positions[i]);
        EXPECT_EQ(valueOf(w->inverse[i]), elements[i]);
        ASSERT_EQ(w->inverse[i]->scenarioTerms.size(), 1u);
        EXPECT_EQ(w->inverse[i]->scenarioTerms[0]->current.toDouble(), elements[i]);
        Vekton_Impl::ZorbeVariable* r = env.searchVariables[before.main.searchVariables + i];
        EXPECT_EQ(r->type, 3);
        EXPECT_EQ(r->group, 1);
        EXPECT_EQ(r->member, i);
        EXPECT_EQ(r->values, (std::vector<std::int64_t>{0, 1, 2}));
        EXPECT_EQ(r->handle, w->permutation[i]);
    }
    EXPECT_EQ(env.variableTerms.size(), env.searchVariables.size());
}

// One position is the constant 0 in both lists and no variable; none or
// fewer positions are empty; neither touches the registries.
TEST(PermutationFactory, SmallSizesMakeNoVariable) {
    Env env(false);
    EfficientPermutationWrapper* one = env.permutation(1, {0});
    ASSERT_EQ(one->permutation.size(), 1u);
    EXPECT_EQ(one->permutation[0], one->inverse[0]);
    EXPECT_EQ(one->permutation[0]->main->current.toInteger(), 0);
    EXPECT_TRUE(one->variables.empty());
    // With no positions the given order is not checked, so even {5, 5} is accepted.
    EfficientPermutationWrapper* none = env.permutation(0, {5, 5});
    EXPECT_TRUE(none->permutation.empty() && none->inverse.empty() && none->variables.empty());
    EXPECT_TRUE(env.permutationPositions.empty());
    EXPECT_TRUE(env.searchVariables.empty());
    EXPECT_EQ(env.maxPermutationSize, 1);
}

// A search move of one position swaps it with the position holding the
// target value: only the terms over the two positions and their sum are
// evaluated again, and the permutation stays one.
TEST(PermutationFactory, ASwapReevaluatesOnlyWhatDependsOnTheTwoPositions) {
    Env env(false);
    EfficientPermutationWrapper* w = env.permutation(6, {});
    std::vector<TermWrapper*> squares;
    TermWrapper* two = env.makeConstant(DataStructures::Value(2LL, 0));
    for (TermWrapper* p : w->permutation) squares.push_back(TermWrapper::makeBinary(powerCode, p, two));
    TermWrapper* total = env.aggregate(Vekton::Sum, squares);
    env.objective = env.searchTarget = total;
    env.allocateChangeStacks();
    env.propagate();
    // Plants the marker 7 in the previous value of each composite. Evaluating a term again
    // overwrites it, so a missing marker identifies a term the move reached.
    for (Vekton_Impl::Composite* c : env.composites) dynamic_cast<Term*>(c)->previous.undefined = 7;
    env.evaluateMove(1, 4, -1, 0, false, false);
    int evaluated = 0;
    for (Vekton_Impl::Composite* c : env.composites) evaluated += dynamic_cast<Term*>(c)->previous.undefined != 7;
    // The squares at positions 1 and 4, and the sum.
    EXPECT_EQ(evaluated, 3);
    EXPECT_EQ(valueOf(w->permutation[1]), 4);
    EXPECT_EQ(valueOf(w->permutation[4]), 1);
    EXPECT_EQ(valueOf(w->inverse[4]), 1);
    EXPECT_EQ(valueOf(w->inverse[1]), 4);
    // The order is now 0, 4, 2, 3, 1, 5. The total is 55 both before and after the swap, so the
    // four position checks above are what prove that it happened.
    EXPECT_EQ(valueOf(total), 0 + 16 + 4 + 9 + 1 + 25);
}

struct OrderRefusal {
    const char* name;
    int n;
    std::vector<int> order;
    const char* message;
};

class PermutationFactoryRefusal : public ::testing::TestWithParam<OrderRefusal> {};

// A refused order leaves both environments and the largest size as they were.
TEST_P(PermutationFactoryRefusal, ChangesNothing) {
    const OrderRefusal& r = GetParam();
    Env env(true);
    const Snapshot before(env);
    try {
        env.permutation(r.n, r.order);
        FAIL() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_TRUE(Snapshot(env) == before);
    // Still 0, so the size is recorded only once the order has been accepted.
    EXPECT_EQ(env.maxPermutationSize, 0);
    EXPECT_TRUE(env.permutationElements.empty());
}

// The texts are compared whole, including the final newline.
const char* const rangeText = "Permutation initialization fails!\nAll values must be between 0 and n-1\n";
const char* const countText = "Permutation initialization fails!\nMust specify n values\n";
const char* const repeatText = "Permutation initialization fails!\nInitialization does nor define a permutation\n";

// In {0, 0, 3} the repeat at index 1 is reported although index 2 is out of range, so entries are
// checked one after another and the first failure decides. Size 1 makes no variable, but its order
// is still checked for length and range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermutationFactoryRefusal,
    ::testing::Values(
        OrderRefusal{"repeat", 3, {0, 0, 1}, repeatText},
        OrderRefusal{"outOfRange", 3, {0, 3, 1}, rangeText},
        OrderRefusal{"repeatBeforeRange", 3, {0, 0, 3}, repeatText},
        OrderRefusal{"tooShort", 3, {0, 1}, countText},
        OrderRefusal{"onePositionTwoValues", 1, {0, 0}, countText},
        OrderRefusal{"onePositionNotZero", 1, {1}, rangeText}),
    [](const ::testing::TestParamInfo<OrderRefusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace model_test
