/*
 * Tests the weighted draw of k distinct indices below count: their range and distinctness, their
 * dependence on the seed alone, and their frequencies. The draws take normalised weights and the
 * global random engine, and write into a reservoir and a result list owned by the caller, which
 * may be reused between draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/weighted_sample.h"
#include "ZORBELIB/random.h"

namespace {

// The indices drawn with a fresh reservoir.
std::vector<int> weightedSample(const std::vector<double>& w, int count, int k) {
    Corrobane::IndexedHeap reservoir(1);
    std::vector<int> chosen;
    Vekton_Impl::weightedSample(w.data(), count, k, reservoir, chosen);
    return chosen;
}

// Scales the weights to sum to 1, so 1 and 2 become 1/3 and 2/3. The total must not be zero.
std::vector<double> normalised(std::vector<double> w) {
    double total = 0;
    for (double x : w) total += x;
    for (double& x : w) x /= total;
    return w;
}

TEST(WeightedSample, DrawsDistinctIndicesBelowCount) {
    struct Case {
        int count;
        int k;
    } cases[] = {{2, 1}, {5, 4}, {10, 3}, {40, 1}, {40, 39}, {7, 7}};
    for (const Case& c : cases) {
        std::vector<double> w(c.count);
        for (int i = 0; i < c.count; ++i) w[i] = i + 1;
        w = normalised(w);
        for (int seed = 1; seed <= 50; ++seed) {
            Corrobane::seedRandom(seed);
            const std::vector<int> chosen = weightedSample(w, c.count, c.k);
            // This must hold before the set is dereferenced below; as k is at least 1, the set is
            // then not empty.
            ASSERT_EQ(chosen.size(), static_cast<std::size_t>(c.k));
            const std::set<int> distinct(chosen.begin(), chosen.end());
            EXPECT_EQ(distinct.size(), chosen.size()) << c.count << " " << c.k << " seed " << seed;
            EXPECT_GE(*distinct.begin(), 0);
            EXPECT_LT(*distinct.rbegin(), c.count);
        }
    }
}

TEST(WeightedSample, ReproducibleFromTheSeed) {
    const std::vector<double> w = normalised({1, 5, 2, 8, 1, 1, 3, 2, 9, 4});
    Corrobane::seedRandom(99);
    const std::vector<int> first = weightedSample(w, 10, 4);
    // A copy of the engine's state. Equality after the second draw shows that both used up the
    // same random numbers.
    const auto state = Corrobane::randomEngine;
    Corrobane::seedRandom(99);
    EXPECT_EQ(weightedSample(w, 10, 4), first);
    EXPECT_EQ(Corrobane::randomEngine, state);

    // A reservoir and result list reused from a larger draw give the same picks.
    Corrobane::IndexedHeap reservoir(1);
    std::vector<int> chosen;
    Vekton_Impl::weightedSample(w.data(), 10, 9, reservoir, chosen);
    // Seeding comes after the larger draw, whose own use of random numbers would otherwise shift
    // the picks.
    Corrobane::seedRandom(99);
    Vekton_Impl::weightedSample(w.data(), 10, 4, reservoir, chosen);
    EXPECT_EQ(chosen, first);
}

TEST(WeightedSample, FrequenciesFollowTheWeights) {
    struct Case {
        std::vector<double> w;
        int k;
        // The shares add up to k: five times 0.4 is 2, and 0.91 plus nine times 0.01 is 1.
        std::vector<double> inclusion;  // expected share of draws holding each index
        double tolerance;
    } cases[] = {
        {{1, 1, 1, 1, 1}, 2, {0.4, 0.4, 0.4, 0.4, 0.4}, 0.05},
        {{91, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, {0.91, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01}, 0.03},
    };
    // With 3000 runs a share of 0.4 has a standard deviation of about 0.009, so the tolerance of
    // 0.05 exceeds five of them.
    const int runs = 3000;
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.w.size());
        const std::vector<double> w = normalised(c.w);
        std::vector<int> hits(count, 0);
        // Seeded once for all runs: seeding inside the loop would repeat the same draw 3000 times.
        Corrobane::seedRandom(2024);
        for (int run = 0; run < runs; ++run)
            for (int i : weightedSample(w, count, c.k)) ++hits[i];
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(hits[i] / double(runs), c.inclusion[i], c.tolerance) << "index " << i;
    }
}

}  // namespace
