// The scalar product term: values and kinds over fixed inputs, the pairs an
// update recomputes, sticky undefined products, and a differential check in
// random graphs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "stochastic/scalar_product.h"
#include "support/allocation_count.h"
#include "support/random_graph.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::D;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::ScalarProduct;
using Vekton_Impl::Term;

Value i(long long x) { return Value(x, 0); }
Value d(double x) { return Value(x, 0); }

// The leaves lie in one list, first the xs and then the ys, so with n pairs leaf k and leaf n + k
// are the factors of pair k. Tests address them by that index through set.
class ScalarProductTest : public ::testing::Test {
protected:
    // The scalar product of leaves holding xs and ys.
    ScalarProduct* make(const std::vector<Value>& xs, const std::vector<Value>& ys) {
        // Only the pointers are dropped here; the leaves of a product made earlier are not
        // deleted.
        leaves.clear();
        for (const Value& v : xs) leaves.push_back(new MutableData(&env, 0, 0, v));
        for (const Value& v : ys) leaves.push_back(new MutableData(&env, 0, 0, v));
        return new ScalarProduct(&env, std::vector<Term*>(leaves.begin(), leaves.end()));
    }
    // Several calls before one propagate reach the product as a single update, which is how the
    // tests choose the number of reported inputs.
    void set(int k, const Value& v) { leaves[k]->setValue(v); }
    // The change stacks are allocated before propagating, on every call. A test that counts
    // allocations has to split these two steps.
    void propagate() {
        env.allocateChangeStacks();
        env.propagate();
    }

    Env env{false};
    std::vector<MutableData*> leaves;
};

TEST_F(ScalarProductTest, SumsThePairwiseProductsInTheKindOfTheirSum) {
    EXPECT_TRUE(matches(make({i(1), i(2), i(3)}, {i(4), i(5), i(6)})->current, I(32)));
    // A single double factor makes the whole sum a double: 4 + 10 + 19.5. A boolean counts as an
    // integer 1, and an empty product is the integer 0.
    EXPECT_TRUE(matches(make({i(1), i(2), i(3)}, {i(4), i(5), d(6.5)})->current, D(33.5)));
    EXPECT_TRUE(matches(make({Value(true)}, {i(7)})->current, I(7)));
    EXPECT_TRUE(matches(make({}, {})->current, I(0)));
}

TEST_F(ScalarProductTest, UpdatesEachReportedPairOnce) {
    ScalarProduct* p = make({i(1), i(2), i(3)}, {i(4), i(5), i(6)});
    set(1, i(10));  // x2 and y2 of the same pair
    set(4, i(-1));
    // Both factors of the second pair have changed, yet its product must go from 10 to -10 only
    // once; applying the difference for each report would subtract 20 twice.
    propagate();
    EXPECT_TRUE(matches(p->current, I(4 - 10 + 18)));
    EXPECT_TRUE(matches(p->products[1], I(-10)));
    // The list of touched pairs must be empty after an update, or the next one would start with
    // stale entries.
    EXPECT_EQ(p->touched.count, 0);
    set(0, d(0.5));
    // An integer factor becomes 0.5, so an incremental update must also change the kind of the sum
    // from integer to double.
    propagate();
    EXPECT_TRUE(matches(p->current, D(2.0 - 10 + 18)));
    EXPECT_TRUE(matches(p->evaluateFull(), D(10.0)));
}

TEST_F(ScalarProductTest, TakesTheFullBranchBeyondAThirdOfTheInputs) {
    ScalarProduct* p = make({i(1), i(2), i(3)}, {i(4), i(5), i(6)});
    // Three reports of six inputs: full; two: incremental. Both agree.
    set(0, i(2));
    set(1, i(3));
    set(2, i(4));
    propagate();
    EXPECT_TRUE(matches(p->current, I(8 + 15 + 24)));
    set(3, i(1));
    set(5, i(1));
    // Leaves 3 and 5 are the first and third y, so the sum is 2 * 1 + 3 * 5 + 4 * 1.
    propagate();
    EXPECT_TRUE(matches(p->current, I(2 + 15 + 4)));
}

TEST_F(ScalarProductTest, KeepsAnUndefinedProductWhileItsFactorHoldsIt) {
    // Four pairs make eight inputs, so the single report of each step below stays under a third
    // and takes the incremental branch.
    ScalarProduct* p = make({i(1), i(2), i(3), i(4)}, {i(1), i(1), i(1), i(1)});
    Value u = i(5);
    u.undefined = 1;
    set(0, u);
    propagate();
    EXPECT_EQ(p->current.undefined, 1);
    set(1, i(3));
    // The undefined pair is not touched here, but its product still counts: 5 + 3 + 3 + 4 is 15
    // and remains undefined. Only replacing the factor itself clears the mark.
    propagate();
    EXPECT_TRUE(matches(p->current, I(15, 1)));
    set(0, i(1));
    propagate();
    EXPECT_TRUE(matches(p->current, I(11)));
}

TEST_F(ScalarProductTest, RecomputesADoubleUpdateThatCancelsItsProducts) {
    // Doubles near 1e17 are 16 apart, so the three small products vanish in the first sum.
    // Subtracting 1e17 from it would leave 0 instead of about 0.6, hence the sum must be formed
    // anew.
    ScalarProduct* p = make({d(1e17), d(1.0), d(2.0), d(3.0)}, {d(1.0), d(0.1), d(0.1), d(0.1)});
    set(0, d(0.0));
    propagate();
    EXPECT_DOUBLE_EQ(p->current.toDouble(), 0.1 + 0.2 + 0.30000000000000004);
}

TEST_F(ScalarProductTest, UpdatesTakeNoMemory) {
    ScalarProduct* p = make({d(1), d(2), d(3), d(4)}, {d(5), d(6), d(7), d(8)});
    // Allocated once outside the rounds, so that this memory is not counted.
    env.allocateChangeStacks();
    // Leaves r % 8 and (r + 4) % 8 are the two factors of one pair. Two reports of eight inputs
    // stay below a third, so the rounds are incremental.
    auto round = [&](int r) {
        set(r % 8, d(r * 0.5));
        set((r + 4) % 8, d(1 - r * 0.25));
        env.propagate();
    };
    // One round runs before the count is read, which keeps allocations made on first use out of
    // the comparison.
    round(0);
    const long before = test_support::allocationCount;
    for (int r = 1; r < 40; ++r) round(r);
    EXPECT_EQ(test_support::allocationCount - before, 0);
    const double incremental = p->current.toDouble();
    EXPECT_DOUBLE_EQ(p->evaluateFull().toDouble(), incremental);
}

// Over the inputs of an odd count the last one is left out.
Term* makeScalarProduct(Env& env, const std::vector<Term*>& in) {
    // The constructor takes both factor lists as one, so the length must be even: five inputs give
    // the pairs (0, 2) and (1, 3).
    return new ScalarProduct(&env, std::vector<Term*>(in.begin(), in.begin() + (in.size() / 2) * 2));
}

class ScalarProductGraph : public ::testing::TestWithParam<unsigned> {};

TEST_P(ScalarProductGraph, EveryTermEqualsItsFromScratchValue) {
    // Built once by the lambda and then shared by the parameter values run in the same process.
    static const testsupport::TermFamily family = [] {
        testsupport::TermFamily f;
        f.name = "scalar products";
        f.factories = {{"scalar product", 2, 9, makeScalarProduct}};
        return f;
    }();
    testsupport::checkIncrementalAgainstScratch(family, GetParam());
}

// The upper end of Range is excluded, so the parameters are 1 to 20.
INSTANTIATE_TEST_SUITE_P(RandomGraphs, ScalarProductGraph, ::testing::Range(1u, 21u));

}  // namespace
