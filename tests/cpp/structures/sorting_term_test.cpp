#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "ZORBELIB/sorting.h"
#include "core/mutable_data.h"
#include "core/sum.h"
#include "engine/env.h"
#include "structures/sorting_term.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::D;
using test_support::I;
using test_support::matches;
using Vekton_Impl::DoubleSorting;
using Vekton_Impl::Env;
using Vekton_Impl::ExtremeSorting;
using Vekton_Impl::LongSorting;
using Vekton_Impl::MutableData;
using Vekton_Impl::Sorting;
using Vekton_Impl::Term;

const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<MutableData*> leaves(Env& env, const std::vector<double>& xs) {
    std::vector<MutableData*> out;
    for (double x : xs) out.push_back(new MutableData(&env, 0, 0, Value(x, 0)));
    return out;
}

std::vector<Term*> terms(const std::vector<MutableData*>& ls) { return {ls.begin(), ls.end()}; }

std::vector<double> read(const std::vector<MutableData*>& outputs) {
    std::vector<double> v;
    for (MutableData* o : outputs) v.push_back(o->current.toDouble());
    return v;
}

std::vector<double> ds(std::initializer_list<double> xs) { return xs; }

// Rounded keys, equal keys in input order, and integer outputs throughout.
TEST(LongSorting, RoundsKeysAndKeepsEqualKeysInInputOrder) {
    Env env(false);
    auto* s = new LongSorting(&env, terms(leaves(env, {3, -1, 2.6})));
    EXPECT_EQ(read(s->sortedValues), ds({-1, 3, 3}));
    EXPECT_EQ(read(s->permutation), ds({1, 0, 2}));
    EXPECT_EQ(read(s->inversePermutation), ds({1, 0, 2}));
    EXPECT_TRUE(matches(s->sortedValues[0]->current, I(-1)));
    EXPECT_TRUE(matches(s->permutation[0]->current, I(1)));
    EXPECT_GT(s->sortedValues[0]->depth, s->depth);

    auto* negative = new LongSorting(&env, terms(leaves(env, {-2, -2})));
    EXPECT_EQ(read(negative->permutation), ds({1, 0}));
}

// NaN keys come first in every sorting; keys beyond the integers clamp.
TEST(Sortings, NotANumberSortsFirst) {
    Env env(false);
    const std::vector<Term*> in = terms(leaves(env, {2, nan, 1e300, 1}));
    auto* whole = new LongSorting(&env, in);
    EXPECT_EQ(read(whole->permutation), ds({1, 3, 0, 2}));
    EXPECT_EQ(whole->sortedValues[0]->current.toInteger(), LLONG_MIN);
    EXPECT_EQ(whole->sortedValues[3]->current.toInteger(), LLONG_MAX);
    auto* real = new DoubleSorting(&env, in);
    EXPECT_EQ(read(real->permutation), ds({1, 3, 0, 2}));
    EXPECT_TRUE(matches(real->sortedValues[1]->current, D(1)));
    auto* front = new ExtremeSorting(&env, in, 1, false);
    EXPECT_EQ(front->permutation[0]->current.toInteger(), 1);
}

struct Step {
    const char* name;
    int n;                        // inputs hold 0, 1, ..., n-1
    std::vector<int> changed;     // each set to the value `to`
    double to;
    std::vector<double> expected;  // permutation afterwards
};

std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.name; }

class FullSortingStep : public ::testing::TestWithParam<Step> {};

// Up to a third of the inputs changed are merged in ahead of equal
// unchanged keys; more changes sort everything, equal keys in input order.
TEST_P(FullSortingStep, MergesFewChangesAndSortsMany) {
    const Step& s = GetParam();
    for (int real = 0; real < 2; ++real) {
        Env env(false);
        std::vector<double> start;
        for (int i = 0; i < s.n; ++i) start.push_back(i);
        const std::vector<MutableData*> in = leaves(env, start);
        Sorting* sorting = real != 0 ? static_cast<Sorting*>(new DoubleSorting(&env, terms(in)))
                                     : static_cast<Sorting*>(new LongSorting(&env, terms(in)));
        env.allocateChangeStacks();
        for (int i : s.changed) in[i]->setValue(Value(s.to, 0));
        env.propagate();
        EXPECT_EQ(read(sorting->permutation), s.expected) << (real != 0 ? "double" : "integer");
        for (int j = 0; j < s.n; ++j)
            EXPECT_EQ(sorting->inversePermutation[static_cast<std::size_t>(s.expected[j])]->current.toDouble(), j);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullSortingStep,
    ::testing::Values(Step{"oneOfNineMerged", 9, {5}, 2, {0, 1, 5, 2, 3, 4, 6, 7, 8}},
                      Step{"twoOfNineInChangeOrder", 9, {8, 5}, 2, {0, 1, 8, 5, 2, 3, 4, 6, 7}},
                      Step{"fourOfNineSorted", 9, {5, 6, 7, 8}, 2, {0, 1, 2, 5, 6, 7, 8, 3, 4}},
                      Step{"twoInputsAlwaysSorted", 2, {1}, 0, {0, 1}}),
    [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

// The k smallest come first; a change behind the front that does not beat
// the k-th value writes only its own value; one that beats it re-sorts.
TEST(ExtremeSorting, ResortsOnlyWhenTheFrontChanges) {
    Env env(false);
    const std::vector<MutableData*> in = leaves(env, {5, 1, 4, 2});
    auto* s = new ExtremeSorting(&env, terms(in), 2, false);
    EXPECT_EQ(read(s->sortedValues)[0], 1);
    EXPECT_EQ(read(s->sortedValues)[1], 2);
    EXPECT_EQ(read(s->permutation)[0], 1);
    EXPECT_EQ(read(s->permutation)[1], 3);
    std::vector<double> behind = {read(s->sortedValues)[2], read(s->sortedValues)[3]};
    std::sort(behind.begin(), behind.end());
    EXPECT_EQ(behind, ds({4, 5}));

    env.allocateChangeStacks();
    const std::vector<double> order = read(s->permutation);
    const int at = static_cast<int>(s->inversePermutation[0]->current.toDouble());
    in[0]->setValue(Value(6.0, 0));
    env.propagate();
    EXPECT_EQ(read(s->permutation), order);
    EXPECT_EQ(s->sortedValues[at]->current.toDouble(), 6);

    in[0]->setValue(Value(0.0, 0));
    env.propagate();
    EXPECT_EQ(read(s->sortedValues)[0], 0);
    EXPECT_EQ(read(s->permutation)[0], 0);
    EXPECT_EQ(read(s->permutation)[1], 1);

    auto* largest = new ExtremeSorting(&env, terms(in), 3, true);
    EXPECT_EQ(read(largest->sortedValues), ds({4, 2, 1, 0}));
}

// A front beyond the inputs orders everything; an empty list is accepted.
TEST(ExtremeSorting, FrontLongerThanTheInputs) {
    Env env(false);
    const std::vector<MutableData*> in = leaves(env, {3, 1, 2});
    auto* s = new ExtremeSorting(&env, terms(in), 7, false);
    EXPECT_EQ(read(s->sortedValues), ds({1, 2, 3}));
    env.allocateChangeStacks();
    in[2]->setValue(Value(0.5, 0));
    env.propagate();
    EXPECT_EQ(read(s->sortedValues), ds({0.5, 1, 3}));
    auto* none = new ExtremeSorting(&env, {}, 1, true);
    EXPECT_TRUE(none->sortedValues.empty());
}

TEST(ExtremeSorting, RefusesAnEmptyFrontBeforeRegistering) {
    Env env(false);
    const std::vector<Term*> in = terms(leaves(env, {1, 2}));
    const std::size_t composites = env.composites.size(), data = env.dataTerms.size();
    for (int k : {0, -4}) {
        try {
            new ExtremeSorting(&env, in, k, false);
            FAIL() << "not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "Error when creating partial sorting: number of leading values must be at least 1!\n");
        }
    }
    EXPECT_EQ(env.composites.size(), composites);
    EXPECT_EQ(env.dataTerms.size(), data);
    EXPECT_EQ(in[0]->dependents.count, 0);
}

// Sorting draws exactly what the sorting routine draws: real sorts of more
// than 11 keys use the process's engine, integer sorts never do.
TEST(Sortings, RandomDrawsAreThoseOfTheRoutines) {
    Env env(false);
    std::vector<double> xs;
    for (int i = 0; i < 30; ++i) xs.push_back((i * 7) % 13);
    const std::vector<Term*> in = terms(leaves(env, xs));

    const Corrobane::RandomEngine before = Corrobane::randomEngine;
    new DoubleSorting(&env, in);
    const Corrobane::RandomEngine after = Corrobane::randomEngine;
    EXPECT_FALSE(after == before);
    Corrobane::randomEngine = before;
    std::vector<double> keys = xs;
    std::vector<int> index(xs.size());
    Corrobane::sortWithIndex(static_cast<int>(xs.size()), keys.data(), index.data(), true);
    EXPECT_TRUE(Corrobane::randomEngine == after);

    new LongSorting(&env, in);
    EXPECT_TRUE(Corrobane::randomEngine == after);
}

// The key every input sorts by, for the checks below.
double keyOf(double x, bool integer) {
    if (!integer) return x;
    if (std::isnan(x)) return static_cast<double>(LLONG_MIN);
    return std::round(x);
}

bool before(double a, double b) { return a < b || (std::isnan(a) && !std::isnan(b)); }

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Checks one sorting against the inputs: the outputs are a permutation and
// its inverse, each sorted value is the key of the input placed there, the
// front is ordered and holds the most extreme keys.
void checkSorting(const Sorting& s, const std::vector<double>& xs, bool integer, int front, bool maximize,
                  const std::string& where) {
    const int n = static_cast<int>(xs.size());
    std::vector<double> keys;
    for (double x : xs) keys.push_back(keyOf(x, integer));
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (int j = 0; j < n; ++j) {
        const long long input = s.permutation[j]->current.toInteger();
        ASSERT_TRUE(input >= 0 && input < n && !seen[input]) << where << " position " << j;
        seen[input] = true;
        ASSERT_EQ(s.inversePermutation[input]->current.toInteger(), j) << where;
        ASSERT_TRUE(same(s.sortedValues[j]->current.toDouble(), keys[input])) << where << " position " << j;
    }
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end(),
              [maximize](double a, double b) { return maximize ? before(b, a) : before(a, b); });
    for (int j = 0; j < std::min(front, n); ++j)
        ASSERT_TRUE(same(s.sortedValues[j]->current.toDouble(), sorted[j])) << where << " position " << j;
}

class SortingDifferential : public ::testing::TestWithParam<unsigned> {};

// Random changes of the inputs, a few or many at a time, with repeated keys
// and NaN in half the seeds: after every propagation each sorting is a correct sort of the
// present inputs, and a sum over its sorted values (which hears only the
// outputs that moved, and relies on each output being set once per
// evaluation) equals the sum of the values.
TEST_P(SortingDifferential, OutputsFollowTheInputs) {
    const unsigned seed = GetParam();
    std::mt19937 rng(seed);
    auto draw = [&rng](int m) { return static_cast<int>(rng() % static_cast<unsigned>(m)); };
    // Half of the seeds mix in NaN; a sum over NaN stays NaN until it is
    // recomputed, so only the others check the sum.
    const bool withNaN = seed % 2 == 0;
    auto value = [&]() -> double {
        if (withNaN && draw(20) == 0) return nan;
        return draw(4) == 0 ? draw(13) / 2.0 - 3 : draw(7) - 3;
    };
    Env env(false);
    const int n = 1 + draw(24);
    std::vector<double> xs;
    for (int i = 0; i < n; ++i) xs.push_back(value());
    const std::vector<MutableData*> in = leaves(env, xs);
    const int k = 1 + draw(n + 2);
    const bool maximize = draw(2) == 1;
    auto* whole = new LongSorting(&env, terms(in));
    auto* real = new DoubleSorting(&env, terms(in));
    auto* front = new ExtremeSorting(&env, terms(in), k, maximize);
    auto* total = new Vekton_Impl::Sum(&env, {real->sortedValues.begin(), real->sortedValues.end()});
    auto* frontTotal = new Vekton_Impl::Sum(&env, {front->sortedValues.begin(), front->sortedValues.end()});
    env.allocateChangeStacks();
    for (int round = 0; round < 60; ++round) {
        const int changes = draw(3) == 0 ? 1 + draw(n) : 1 + draw(2);
        std::vector<bool> changed(static_cast<std::size_t>(n), false);
        for (int c = 0; c < changes; ++c) {
            const int i = draw(n);
            if (changed[i]) continue;
            changed[i] = true;
            xs[i] = value();
            in[i]->setValue(Value(xs[i], 0));
        }
        env.propagate();
        const std::string where = "seed " + std::to_string(seed) + " round " + std::to_string(round);
        checkSorting(*whole, xs, true, n, false, where + " integer");
        checkSorting(*real, xs, false, n, false, where + " double");
        checkSorting(*front, xs, false, k, maximize, where + " partial k=" + std::to_string(k));
        double sum = 0;
        for (double x : xs) sum += x;
        if (!withNaN) {
            EXPECT_NEAR(total->current.toDouble(), sum, 1e-9) << where;
            EXPECT_NEAR(frontTotal->current.toDouble(), sum, 1e-9) << where << " partial k=" << k;
        }
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SortingDifferential, ::testing::Range(1u, 41u));

}  // namespace
