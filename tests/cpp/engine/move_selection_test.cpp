/*
 * Checks which variables Env::selectMoveVariables returns for a number of guided picks, a number
 * of random picks and a flag that chooses main or scenario terms. Most exact expectations come
 * from replaying the draws: the test puts the global Corrobane::randomEngine in a known state,
 * repeats the shuffles and draws itself, restores that state and compares the selection, often
 * with the engine state left behind. The order of draws is therefore part of what is tested, and
 * an extra draw in the selection breaks these tests even if its picks look reasonable. Other tests
 * change block or priority terms and compare sets or counts instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <boost/random/uniform_real_distribution.hpp>

#include "ZORBELIB/indexed_heap.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/shuffle_order.h"
#include "core/dependent_list.h"
#include "engine/env.h"
#include "engine/weighted_sample.h"
#include "engine_fixture.h"

namespace {

using namespace engine_test;

// The expected sets and the case table below are written out for ten variables, so they must
// change along with this number.
constexpr int kVariables = 10;

class MoveSelection : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kVariables; ++i) continuous(env, 0, 1);
        env.allocateChangeStacks();
    }

    // Returns the condition so that a test can flip it later with setValue followed by propagate.
    // Calling this twice for one variable adds a second condition and does not replace the first.
    TermWrapper* block(int variable, const Value& flag) {
        TermWrapper* condition = dataHandle(env, flag);
        env.variableBlock(env.variableTerms[variable], condition);
        return condition;
    }

    // Repeated calls for one variable add up: priorities 2 and 3 give it a score of 5.
    TermWrapper* prioritise(int variable, long long score) {
        TermWrapper* priority = dataHandle(env, Value(score, 0));
        env.variablePriority(env.variableTerms[variable], priority);
        return priority;
    }

    // The candidates in the random order a selection seeded with `seed` sees.
    static std::vector<int> shuffledOrder(int seed, const std::set<int>& blocked = {}) {
        // Reseeds the global engine and leaves it just after the shuffle, which callers rely on to
        // replay the draws that follow. Blocked variables are shuffled too and dropped afterwards,
        // so blocking does not change the number of draws.
        Corrobane::seedRandom(seed);
        Corrobane::ShuffleOrder order(kVariables);
        order.shuffle();
        std::vector<int> candidates;
        for (int i = 0; i < kVariables; ++i)
            if (blocked.count(order.order[i]) == 0) candidates.push_back(order.order[i]);
        return candidates;
    }

    Env env{false};
};

// With no priorities the two counts are simply added and capped by the unblocked variables: 4 + 4
// with three blocked gives 7, and 6 + 6 with none blocked gives 10.
TEST_F(MoveSelection, WithoutPrioritiesTheFirstUnblockedVariablesOfARandomOrder) {
    struct Case {
        int guided;
        int random;
        std::set<int> blocked;
        int taken;  // how many candidates of the random order come back
    } cases[] = {
        {2, 3, {}, 5},           {0, 4, {1, 3}, 4},      {6, 6, {}, 10},
        {4, 4, {2, 5, 7}, 7},    {3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.guided << "+" << c.random);
        // A new environment for each case, because blocks would otherwise pile up from one case to
        // the next.
        Env fresh(false);
        for (int i = 0; i < kVariables; ++i) continuous(fresh, 0, 1);
        for (int v : c.blocked) fresh.variableBlock(fresh.variableTerms[v], dataHandle(fresh, Value(true)));
        fresh.allocateChangeStacks();
        std::vector<int> expected = shuffledOrder(17, c.blocked);
        expected.resize(c.taken);
        const auto engineAfterShuffle = Corrobane::randomEngine;
        Corrobane::seedRandom(17);
        EXPECT_EQ(fresh.selectMoveVariables(c.guided, c.random, true), expected);
        EXPECT_EQ(Corrobane::randomEngine, engineAfterShuffle);  // no draw besides the order
    }
}

// Selections one after another, with no reseeding in between, each take the
// first variables of a full shuffle made from the engine's state at that
// moment, whatever the selections before them took (sizes from one to all
// but one, and all).
TEST(MoveSelectionSequence, EachSelectionMatchesAFreshShuffle) {
    constexpr int n = 60;
    Env env(false);
    for (int i = 0; i < n; ++i) continuous(env, 0, 1);
    env.allocateChangeStacks();
    Corrobane::seedRandom(31);
    for (int size : {1, 59, 7, 30, 1, 60, 2, 58, 13, 13}) {
        SCOPED_TRACE(size);
        const auto before = Corrobane::randomEngine;
        Corrobane::ShuffleOrder order(n);
        order.shuffle();
        const std::vector<int> expected(order.order, order.order + size);
        const auto after = Corrobane::randomEngine;
        // Puts back the state from before the replay instead of reseeding, so that the selections
        // form one continuous sequence. Even a selection of one variable must leave the engine
        // where a full shuffle of all 60 does.
        Corrobane::randomEngine = before;
        EXPECT_EQ(env.selectMoveVariables(0, size, true), expected);
        EXPECT_EQ(Corrobane::randomEngine, after);
    }
}

TEST_F(MoveSelection, BlockFlagsAreReadAsTruthValuesAndFollowTheirTerms) {
    TermWrapper* first = block(0, Value(1.0, 0));
    block(1, Value(0.0, 0));
    block(2, Value(3LL, 0));
    // A flag this close to zero counts as false, so variable 3 stays selectable, whereas 1.0 and
    // the integer 3 block theirs.
    block(3, Value(5e-9, 0));
    auto selectedAll = [&] {
        const std::vector<int> picked = env.selectMoveVariables(kVariables, 0, true);
        return std::set<int>(picked.begin(), picked.end());
    };
    // Asking for all ten variables returns exactly the unblocked ones, and the set drops their
    // random order.
    EXPECT_EQ(selectedAll(), (std::set<int>{1, 3, 4, 5, 6, 7, 8, 9}));
    datum(first)->setValue(Value(false));
    env.propagate();
    EXPECT_EQ(selectedAll(), (std::set<int>{0, 1, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(MoveSelection, SeveralBlocksOfAVariableCombineWithOr) {
    block(0, Value(false));
    TermWrapper* second = block(0, Value(false));
    block(4, Value(true));
    auto selectedAll = [&] {
        const std::vector<int> picked = env.selectMoveVariables(0, kVariables, true);
        return std::set<int>(picked.begin(), picked.end());
    };
    EXPECT_EQ(selectedAll().count(0), 1u);
    // One true condition is enough to block variable 0 although its first one is still false.
    datum(second)->setValue(Value(true));
    env.propagate();
    EXPECT_EQ(selectedAll(), (std::set<int>{1, 2, 3, 5, 6, 7, 8, 9}));
}

// Variables without a priority score 0, the same as variable 6 here. With the weights replayed
// further down, a score of 10 against zeros weighs 101 to 1, so in a pool of five variable 3 is
// drawn with probability 101/105. The bound of 160 out of 400 lies well above the 40 of uniform
// picks and leaves room for chance.
TEST_F(MoveSelection, GuidedPicksFavourHighPriorities) {
    prioritise(3, 10);
    prioritise(6, 0);
    int picked3 = 0;
    const int runs = 400;
    for (int seed = 1; seed <= runs; ++seed) {
        Corrobane::seedRandom(seed);
        const std::vector<int> picked = env.selectMoveVariables(1, 0, true);
        ASSERT_EQ(picked.size(), 1u);
        picked3 += picked[0] == 3;
    }
    // Uniform picks would choose variable 3 about 40 times; it is in the
    // pool about half of the time and then almost always chosen.
    EXPECT_GT(picked3, runs * 2 / 5);
}

TEST_F(MoveSelection, MixedPicksAreDistinctAndReproducibleFromTheSeed) {
    // The scores repeat (0, 4 and 8 share score 0), so ties must not disturb repeatability either.
    // The second selection is compared as a vector, order included.
    for (int v = 0; v < kVariables; ++v) prioritise(v, v % 4);
    for (int seed : {1, 2, 3, 50}) {
        Corrobane::seedRandom(seed);
        const std::vector<int> first = env.selectMoveVariables(2, 3, true);
        EXPECT_EQ(first.size(), 5u);
        EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 5u);
        Corrobane::seedRandom(seed);
        EXPECT_EQ(env.selectMoveVariables(2, 3, true), first);
    }
}

TEST_F(MoveSelection, GuidedPicksBeyondThePoolTakeTheFirstCandidates) {
    // One priority is enough to leave the path without priorities, where the result would be just
    // the start of the random order.
    prioritise(0, 1);
    Corrobane::seedRandom(23);
    const std::vector<int> picked = env.selectMoveVariables(8, 1, true);
    // This runs after the selection and reseeds, so the engine now stands right behind the
    // candidate order, ready for the draws replayed below.
    const std::vector<int> order = shuffledOrder(23);
    // The pool holds at most 7 candidates, so the 8 guided picks are the
    // first 8 candidates; the random pick is the first left in the
    // swap-remove list, which is the last candidate.
    std::vector<int> chosen(order.begin(), order.begin() + 8);
    // Removing position 0 moves 9 into its place and removing 1 moves 8 into its own; once
    // positions 0 to 7 are gone, 9 and 8 remain, with 9 in front.
    chosen.push_back(order[9]);
    // Draws after the candidate order: the pool size, then the reshuffle of
    // the picks (guided and random ones are mixed).
    boost::random::uniform_real_distribution<double>(0.4, 0.7)(Corrobane::randomEngine);
    // Nine is the 8 guided picks plus the random one. The draw between weighted and top picks does
    // not occur when the pool is too small.
    Corrobane::ShuffleOrder mix(9);
    mix.shuffle();
    std::vector<int> expected;
    for (int i = 0; i < 9; ++i) expected.push_back(chosen[mix.order[i]]);
    EXPECT_EQ(picked, expected);
}

// Replays a selection draw by draw: the candidate order, the pool size, the
// choice between weighted and top picks, the weighted sample, the random
// fill from the swap-remove list and the final reshuffle. Variable v has the
// distinct priority 3 v; variables 2 and 7 are blocked.
TEST_F(MoveSelection, PrioritisedSelectionFollowsTheDrawsInOrder) {
    for (int v = 0; v < kVariables; ++v) prioritise(v, 3LL * v);
    const std::set<int> blocked = {2, 7};
    for (int v : blocked) block(v, Value(true));
    const int guided = 2;
    const int random = 2;
    int weightedRuns = 0;
    int topRuns = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<int> candidates = shuffledOrder(seed, blocked);
        const int u = static_cast<int>(candidates.size());
        // Each call advances the global engine, so the calls below must keep the order in which
        // the selection makes its draws.
        auto uniform = [](double a, double b) {
            return boost::random::uniform_real_distribution<double>(a, b)(Corrobane::randomEngine);
        };
        // With 8 unblocked candidates the pool has 3 to 6 of them; a draw of 0.5 gives 4. That is
        // more than the two guided picks, so the fallback to the first candidates is not reached.
        const int m = std::min(u, static_cast<int>(std::round(u * uniform(0.4, 0.7))));
        ASSERT_GT(m, guided);
        std::vector<int> pool;  // chosen pool positions, in the order obtained
        if (uniform(0, 1) < 0.8) {
            ++weightedRuns;
            std::vector<double> weights;
            double lo = 1e10, hi = -1e10;
            for (int j = 0; j < m; ++j) {
                lo = std::min(lo, 3.0 * candidates[j]);
                hi = std::max(hi, 3.0 * candidates[j]);
            }
            double total = 0;
            // Scores are stretched to the range 1 to 101, so the lowest keeps a small chance.
            // Candidates 9, 1 and 4 score 27, 3 and 12 and get 101, 1 and 38.5, later divided by
            // their total of 140.5. The distinct scores keep hi above lo, so the division is
            // defined.
            for (int j = 0; j < m; ++j) total += weights.emplace_back((3.0 * candidates[j] - lo) / (hi - lo) * 100 + 1);
            for (double& w : weights) w /= total;
            Corrobane::IndexedHeap reservoir(m);
            Vekton_Impl::weightedSample(weights.data(), m, guided, reservoir, pool);
        } else {
            // Top picks use no further draw. Sorting by variable number is sorting by priority, as
            // the priority is three times that number, and there are no ties.
            ++topRuns;
            for (int j = 0; j < m; ++j) pool.push_back(j);
            std::sort(pool.begin(), pool.end(), [&](int a, int b) { return candidates[a] > candidates[b]; });
            pool.resize(guided);
        }
        std::vector<int> left;  // candidate positions as a swap-remove list
        for (int p = 0; p < u; ++p) left.push_back(p);
        std::vector<int> picked;
        for (int p : pool) {
            picked.push_back(candidates[p]);
            // The position is searched by value because earlier removals may have moved it. From 0
            // to 7, removing 1 gives 0 7 2 3 4 5 6, and removing 4 then gives 0 7 2 3 6 5, so the
            // random picks take positions 0 and 7.
            const auto at = std::find(left.begin(), left.end(), p);
            *at = left.back();
            left.pop_back();
        }
        // No draw is needed here, since the candidates are already in random order.
        for (int i = 0; i < random; ++i) picked.push_back(candidates[left[i]]);
        Corrobane::ShuffleOrder mix(guided + random);
        mix.shuffle();
        std::vector<int> expected;
        for (int i = 0; i < guided + random; ++i) expected.push_back(picked[mix.order[i]]);
        const auto after = Corrobane::randomEngine;

        Corrobane::seedRandom(seed);
        EXPECT_EQ(env.selectMoveVariables(guided, random, true), expected);
        EXPECT_EQ(Corrobane::randomEngine, after);
    }
    // Both branches must have come up among the 40 seeds; otherwise one of them would pass without
    // being checked.
    EXPECT_GT(weightedRuns, 0);
    EXPECT_GT(topRuns, 0);
}

TEST_F(MoveSelection, RebuildingScoresRetiresTheReplacedSums) {
    TermWrapper* a = prioritise(0, 2);
    TermWrapper* b = prioritise(0, 3);
    // Called for its side effect: the selection builds the combined scores. Variable 1 has no
    // priority and gets an integer 0.
    env.selectMoveVariables(1, 1, true);
    EXPECT_EQ(valueOf(env.priorities.combined[0]), 5);
    EXPECT_EQ(env.priorities.combined[1]->main->current.kind(), Value::integerKind);
    EXPECT_EQ(valueOf(env.priorities.combined[1]), 0);
    EXPECT_EQ(a->main->dependents.count, 1);

    // A third priority and an eleventh variable make the next selection rebuild the scores. The
    // count of one dependent on a and b shows that the old sum no longer hangs on them next to the
    // new one.
    TermWrapper* c = prioritise(0, 4);
    continuous(env, 0, 1);
    env.allocateChangeStacks();
    env.selectMoveVariables(1, 1, true);
    ASSERT_EQ(env.priorities.combined.size(), static_cast<std::size_t>(kVariables + 1));
    EXPECT_EQ(valueOf(env.priorities.combined[0]), 9);
    EXPECT_EQ(a->main->dependents.count, 1);
    EXPECT_EQ(b->main->dependents.count, 1);
    EXPECT_EQ(c->main->dependents.count, 1);
    // The new sum must still follow its terms: 12 + 3 + 4 = 19.
    datum(a)->setValue(Value(12LL, 0));
    env.propagate();
    EXPECT_EQ(valueOf(env.priorities.combined[0]), 19);
}

TEST(MoveSelectionStochastic, ScenarioFlagsDecideUnlessAskedForTheMainTerms) {
    Env env(true);
    for (int i = 0; i < 4; ++i) continuous(env, 0, 1);
    TermWrapper* condition = dataHandle(env, Value(false));
    env.variableBlock(env.variableTerms[2], condition);
    // The main condition stays false while its scenario copy becomes true, so the two selections
    // differ in variable 2 and show which version was read.
    datum(condition, 1)->setValue(Value(true));
    env.allocateChangeStacks();
    auto selected = [&](bool fromMain) {
        const std::vector<int> picked = env.selectMoveVariables(4, 0, fromMain);
        return std::set<int>(picked.begin(), picked.end());
    };
    EXPECT_EQ(selected(false), (std::set<int>{0, 1, 3}));
    EXPECT_EQ(selected(true), (std::set<int>{0, 1, 2, 3}));
}

}  // namespace
