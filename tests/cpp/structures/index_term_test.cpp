/*
 * Drives index terms, which read one element of an array at positions given by other terms, over
 * arrays of plain constants and over arrays of terms. The tests build leaves on an Env, change
 * them with setValue, let propagate carry the changes through, and compare the index term's
 * current value. Beyond values, they look at bookkeeping: which elements list the index term as a
 * dependent, what is waiting in the Env, what a refused construction leaves registered, and
 * whether propagation allocates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "structures/index_term.h"
#include "support/allocation_count.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;
using test_support::matches;
using Vekton_Impl::ConstGenIndex;
using Vekton_Impl::Env;
using Vekton_Impl::GenIndexTensor;
using Vekton_Impl::MutableData;
using Vekton_Impl::NdArray;
using Vekton_Impl::Term;

// One table row; name becomes the test's suffix, so it must be unique and hold only letters,
// digits and underscores.
struct Rule {
    const char* name;
    Value index;
    ExpectedValue expected;  // element of [10, 11, 12, 13, 14] read
};

std::ostream& operator<<(std::ostream& os, const Rule& r) { return os << r.name; }

class IndexRule : public ::testing::TestWithParam<Rule> {};

// Rounding half away from zero; a position outside the axis (also NaN,
// infinities and numbers beyond 32 bits) reads position 0 unmarked; an
// undefined index reads position 0 and marks the result.
TEST_P(IndexRule, TurnsIndexValuesIntoPositions) {
    Env env(false);
    NdArray<long long> data(std::vector<long long>{10, 11, 12, 13, 14});
    // The index starts at 0 and takes the case's value afterwards, so the cases exercise an update
    // through propagate, not just construction.
    auto* index = new MutableData(&env, 0, 0, Value(0LL, 0));
    auto* term = new ConstGenIndex<long long>(&env, {index}, &data);
    index->setValue(GetParam().index);
    env.propagate();
    EXPECT_TRUE(matches(term->current, GetParam().expected));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// 2.5 expecting 13 rules out rounding to even, which would read 12. -0.4 rounds to 0 and is
// inside, while -1.5 rounds to -2 and falls back to 0. The two large numbers are 2^32 + 2 and 2^32
// + 3: cut to 32 bits they would become 2 and 3 and read 12 or 13 instead of 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexRule,
    ::testing::Values(Rule{"half_up", Value(1.5, 0), I(12)}, Rule{"half_up_again", Value(2.5, 0), I(13)},
                      Rule{"below_half", Value(2.49, 0), I(12)}, Rule{"small_negative", Value(-0.4, 0), I(10)},
                      Rule{"negative_half", Value(-1.5, 0), I(10)}, Rule{"last", Value(4LL, 0), I(14)},
                      Rule{"past_the_end", Value(5LL, 0), I(10)}, Rule{"true_is_one", Value(true), I(11)},
                      Rule{"nan", Value(nan, 0), I(10)}, Rule{"infinity", Value(inf, 0), I(10)},
                      Rule{"beyond_32_bits", Value(4294967298.0, 0), I(10)},
                      Rule{"huge_integer", Value(4294967299LL, 0), I(10)},
                      Rule{"undefined", Value(3LL, 1), I(10, 1)}),
    [](const ::testing::TestParamInfo<Rule>& info) { return std::string(info.param.name); });

TEST(IndexTerm, KindOfTheConstantsAndSeveralAxes) {
    Env env(false);
    NdArray<bool> flags(std::vector<std::vector<bool>>{{true, false, false}, {false, false, true}});
    NdArray<double> reals(std::vector<std::vector<double>>{{0.5, 1.5, 2.5}, {3.5, 4.5, 5.5}});
    auto* row = new MutableData(&env, 0, 0, Value(1LL, 0));
    auto* column = new MutableData(&env, 0, 0, Value(2LL, 0));
    auto* flag = new ConstGenIndex<bool>(&env, {row, column}, &flags);
    auto* real = new ConstGenIndex<double>(&env, {row, column}, &reals);
    // Row 1, column 2 is the last element of both arrays. No propagate has run yet, so the
    // constructor must already have computed the value.
    EXPECT_TRUE(matches(flag->current, B(true)));
    EXPECT_TRUE(matches(real->current, D(5.5)));
    EXPECT_EQ(flag->currentIndex, (std::vector<int>{1, 2}));

    // Both axes fall back to 0 for different reasons: the row is undefined, column 7 lies past the
    // three columns. The result is element (0, 0), marked because of the row alone.
    row->setValue(Value(0LL, 1));
    column->setValue(Value(7LL, 0));
    env.propagate();
    EXPECT_TRUE(matches(real->current, D(0.5, 1)));
}

// The index term is registered with the selected element only: after the
// index moves on, the old element no longer schedules it.
TEST(IndexTerm, FollowsTheSelectedElementOnly) {
    Env env(false);
    auto* a = new MutableData(&env, 0, 0, Value(1LL, 0));
    auto* b = new MutableData(&env, 0, 0, Value(2.5, 0));
    auto* c = new Vekton_Impl::ConstantData(&env, Value(true));
    // Integer, real and boolean elements share one array, so the result's kind must change with
    // the selection.
    NdArray<Term*> elements(std::vector<Term*>{a, b, c});
    auto* index = new MutableData(&env, 0, 0, Value(0LL, 0));
    auto* term = new GenIndexTensor(&env, {index}, &elements, true, 1, 0);
    EXPECT_TRUE(matches(term->current, I(1)));
    EXPECT_EQ(term->depth, 1);
    EXPECT_EQ(a->dependents.count, 1);

    // Here the element changes while the index stays put; its undefined mark must come through as
    // well.
    a->setValue(Value(7LL, 1));
    env.propagate();
    EXPECT_TRUE(matches(term->current, I(7, 1)));

    index->setValue(Value(1LL, 0));
    env.propagate();
    EXPECT_TRUE(matches(term->current, D(2.5)));
    EXPECT_EQ(a->dependents.count, 0);
    EXPECT_EQ(b->dependents.count, 1);
    // Checked without a propagate in between, so the queue is seen just as setValue left it.
    a->setValue(Value(8LL, 0));
    EXPECT_EQ(env.waiting.size(), 0);

    index->setValue(Value(2LL, 0));
    env.propagate();
    EXPECT_TRUE(matches(term->current, B(true)));
    EXPECT_EQ(b->dependents.count, 0);
}

// A new value within the tolerance of the last one tells nobody.
TEST(IndexTerm, TellsDependentsOfChangesAboveTheTolerance) {
    Env env(false);
    auto* a = new MutableData(&env, 0, 0, Value(1.0, 0));
    auto* b = new MutableData(&env, 0, 0, Value(1.0 + 1e-9, 0));
    auto* c = new MutableData(&env, 0, 0, Value(2.0, 0));
    NdArray<Term*> elements(std::vector<Term*>{a, b, c});
    auto* index = new MutableData(&env, 0, 0, Value(0LL, 0));
    auto* zero = new MutableData(&env, 0, 0, Value(0LL, 0));
    auto* term = new GenIndexTensor(&env, {index}, &elements, true, 1, 0);
    // The reader's own index stays at 0, so its value can change only when term notifies it.
    NdArray<Term*> selected(std::vector<Term*>{term});
    auto* reader = new GenIndexTensor(&env, {zero}, &selected, true, term->depth + 1, 0);
    index->setValue(Value(1LL, 0));
    env.propagate();
    // Term itself takes the new value exactly; only the notification is held back, leaving the
    // reader at 1.0.
    EXPECT_EQ(term->current.toDouble(), 1.0 + 1e-9);
    EXPECT_EQ(reader->current.toDouble(), 1.0);
    index->setValue(Value(2LL, 0));
    env.propagate();
    EXPECT_EQ(reader->current.toDouble(), 2.0);
}

// A refused index term leaves nothing registered, in a build scope or not.
TEST(IndexTerm, RefusalsLeaveNothingBehind) {
    Env env(false);
    auto* row = new MutableData(&env, 0, 0, Value(0LL, 0));
    NdArray<double> grid(std::vector<std::vector<double>>{{1, 2}, {3, 4}});
    NdArray<double> empty(std::vector<double>{});
    const std::size_t composites = env.composites.size();
    // Both passes share one Env and one row leaf, so anything left by the unscoped pass would also
    // upset the later counts.
    for (bool scoped : {false, true}) {
        // Expects make to throw with exactly this text. In the scoped case the throw skips commit,
        // so the scope closes uncommitted.
        auto refuse = [&](auto make, const char* text) {
            try {
                if (scoped) {
                    Vekton_Impl::BuildScope scope(env);
                    make();
                    scope.commit();
                } else {
                    make();
                }
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), text);
            }
        };
        refuse([&] { new ConstGenIndex<double>(&env, {row}, &grid); }, Vekton_Impl::indexCountText);
        refuse([&] { new ConstGenIndex<double>(&env, {row, row, row}, &grid); }, Vekton_Impl::indexCountText);
        // The index count is right here, but an empty axis has no position 0 to fall back to.
        refuse([&] { new ConstGenIndex<double>(&env, {row}, &empty); }, Vekton_Impl::indexEmptyText);
        EXPECT_EQ(env.composites.size(), composites);
        EXPECT_EQ(row->dependents.count, 0);
    }
}

// Moving indices and elements takes no memory once every element's
// dependents list has held the index terms that may select it.
TEST(IndexTerm, PropagationTakesNoMemory) {
    Env env(false);
    const int n = 8;
    std::vector<MutableData*> cells;
    std::vector<std::vector<Term*>> rows(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            cells.push_back(new MutableData(&env, 0, 0, Value(r * 10.0 + c, 0)));
            rows[r].push_back(cells.back());
        }
    NdArray<Term*> table(rows);
    NdArray<long long> constants(std::vector<std::vector<long long>>(n, std::vector<long long>(n, 3)));
    std::vector<MutableData*> tour;
    for (int k = 0; k < n; ++k) tour.push_back(new MutableData(&env, 0, 0, Value(static_cast<long long>(k), 0)));
    for (int k = 0; k < n; ++k) {
        // Indices pair up cyclically, k = 7 using tour[7] and tour[0], so each tour leaf is a row
        // index for two terms and a column index for two others.
        new GenIndexTensor(&env, {tour[k], tour[(k + 1) % n]}, &table, true, 1, 0);
        new ConstGenIndex<long long>(&env, {tour[k], tour[(k + 1) % n]}, &constants);
    }
    env.allocateChangeStacks();
    // For r = 10 this sets tour[2] to 2, tour[6] to 7 and cell 46 to 5.0. Positions stay within 0
    // to 7. When r is a multiple of 4 both index writes hit the same leaf and the second one wins.
    auto round = [&](int r) {
        tour[r % n]->setValue(Value(static_cast<long long>((r * 5) % n), 0));
        tour[(r * 3) % n]->setValue(Value(static_cast<long long>((r * 7 + 1) % n), 0));
        cells[(r * 11) % (n * n)]->setValue(Value(r * 0.5, 0));
        env.propagate();
    };
    // Index writes repeat every 8 rounds and touch all tour leaves in that span, so this warm-up
    // passes through the selections the measured rounds will make.
    for (int r = 0; r < 400; ++r) round(r);
    const long before = test_support::allocationCount;
    for (int r = 400; r < 800; ++r) round(r);
    EXPECT_EQ(test_support::allocationCount, before);
}

}  // namespace
