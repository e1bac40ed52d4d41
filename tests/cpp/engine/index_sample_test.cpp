/*
 * Checks a seeded sampler of k distinct indices below n in three ways: the properties of its
 * result, its exact draws against a shuffle written out here, and reuse of one object against new
 * ones. The comparisons rest on the shared random engine, seeded again before each side runs so
 * that both read the same stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/index_sample.h"
#include "ZORBELIB/random.h"

namespace {

using Vekton_Impl::IndexSample;

TEST(IndexSample, HoldsDistinctFuturesInIncreasingOrder) {
    struct Case {
        int n;
        int k;
    } cases[] = {{1, 1}, {10, 10}, {100, 7}, {2000, 300}, {300, 299}};
    for (const Case& c : cases) {
        Corrobane::seedRandom(c.n + c.k);
        IndexSample sample(c.n, c.k);
        sample.draw();
        // Stops the test on a wrong size, so front() and back() below never read an empty list.
        ASSERT_EQ(sample.chosen.size(), static_cast<std::size_t>(c.k));
        EXPECT_TRUE(std::is_sorted(sample.chosen.begin(), sample.chosen.end()));
        // In sorted order equal indices are neighbours, so finding no equal pair rules out
        // duplicates.
        EXPECT_EQ(std::adjacent_find(sample.chosen.begin(), sample.chosen.end()), sample.chosen.end());
        EXPECT_GE(sample.chosen.front(), 0);
        EXPECT_LT(sample.chosen.back(), c.n);
    }
}

TEST(IndexSample, ShufflesTheFrontWithOneDrawPerPosition) {
    // A partial Fisher-Yates shuffle: draw i lies in [i, n-1]; the last
    // position of a full sample is taken without a draw.
    const int n = 50;
    for (int k : {5, n}) {
        Corrobane::seedRandom(31);
        std::vector<int> expected(n);
        for (int i = 0; i < n; ++i) expected[i] = i;
        for (int i = 0; i < k; ++i) {
            const int a = i >= n - 1 ? i : Corrobane::drawRandomInt(i, n - 1);
            std::swap(expected[i], expected[a]);
        }
        expected.resize(k);
        std::sort(expected.begin(), expected.end());
        // A copy of the engine's state: comparing it later catches an extra or missing draw even
        // where the indices agree.
        const auto after = Corrobane::randomEngine;

        Corrobane::seedRandom(31);
        IndexSample sample(n, k);
        sample.draw();
        EXPECT_EQ(sample.chosen, expected);
        EXPECT_EQ(Corrobane::randomEngine, after);
    }
}

}  // namespace

namespace {

// Drawing again from the same object gives what a fresh object gives.
TEST(IndexSample, RedrawsLikeAFreshSample) {
    Corrobane::seedRandom(5);
    IndexSample reused(40, 12);
    std::vector<std::vector<int>> draws;
    for (int round = 0; round < 3; ++round) {
        reused.draw();
        draws.push_back(reused.chosen);
    }
    // Seeded once for three rounds, so round 2 matches only if earlier rounds consumed equally
    // many draws.
    Corrobane::seedRandom(5);
    for (int round = 0; round < 3; ++round) {
        IndexSample fresh(40, 12);
        fresh.draw();
        EXPECT_EQ(fresh.chosen, draws[round]) << round;
    }
}

}  // namespace
