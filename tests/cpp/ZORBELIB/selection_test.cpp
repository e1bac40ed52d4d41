// Selection of order statistics and tail means: the three-way partition
// against a two-way selection kept here as it was before ties were grouped.
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "ZORBELIB/random.h"
#include "ZORBELIB/sorting.h"

namespace {

using namespace Corrobane;

// A strict weak order that std::sort can use even with NaN among the keys: ascending, NaN comes
// before every number; descending, after every number. Two NaNs count as equal, and so do 0.0 and
// -0.0.
bool before(double a, double b, bool descending) {
    if (descending) std::swap(a, b);
    return a < b || (std::isnan(a) && !std::isnan(b));
}

// The selection with a two-way partition (smaller keys in front of the
// pivot, equal ones behind it), as the routines selected before.
double twoWaySelect(double* keys, int* index, int lo, int hi, int k, int& outIndex, bool descending) {
    // Rank k stays within lo..hi on every pass, so the caller must pass lo <= k <= hi. Each pass
    // takes one pivot draw, except that a range of one key takes none. The index entries move with
    // their keys throughout.
    for (;;) {
        const int p = drawRandomInt(lo, hi);
        std::swap(keys[p], keys[hi]);
        std::swap(index[p], index[hi]);
        int front = lo;
        // Keys in lo..front-1 come before the pivot parked at hi. Ascending, 5 2 9 with pivot 4
        // becomes 2 5 9 with front = 1, and the swap after the loop gives 2 4 9 5. The pivot is
        // then at its final rank 1: k = 1 ends the search, k = 3 goes on with lo = 2.
        for (int j = lo; j < hi; ++j) {
            if (!before(keys[j], keys[hi], descending)) continue;
            std::swap(keys[j], keys[front]);
            std::swap(index[j], index[front++]);
        }
        std::swap(keys[front], keys[hi]);
        std::swap(index[front], index[hi]);
        if (front == k) break;
        if (k < front) hi = front - 1;
        else lo = front + 1;
    }
    outIndex = index[k];
    return keys[k];
}

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN match a NaN of the same bit pattern.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Selection, DistinctKeysDrawAndMoveAsTheTwoWaySelection) {
    boost::random::mt19937 engine(2718);
    boost::random::uniform_int_distribution<int> size(1, 3000);
    boost::random::uniform_real_distribution<double> spread(-1e3, 1e3);
    for (int round = 0; round < 400; ++round) {
        const int n = size(engine);
        std::vector<double> input(static_cast<std::size_t>(n));
        for (double& key : input) key = spread(engine);
        if (round % 7 == 0) input[static_cast<std::size_t>(n / 2)] = std::numeric_limits<double>::quiet_NaN();
        // Sorting brings equal keys side by side so that the next step can skip inputs with ties,
        // where the two partitions may move keys differently. The shuffle afterwards undoes the
        // order.
        std::sort(input.begin(), input.end(), [](double a, double b) { return before(a, b, false); });
        if (std::adjacent_find(input.begin(), input.end()) != input.end()) continue;
        std::shuffle(input.begin(), input.end(), engine);
        const int k = boost::random::uniform_int_distribution<int>(0, n - 1)(engine);
        const bool descending = round % 2 == 1;
        const bool tail = round % 3 == 0;

        // Both selections start from the same seed, so any difference in pivot draws shows up in
        // the index order or in the final engine state.
        seedRandom(round + 1);
        std::vector<double> keys(input);
        // Passed in as zeros, while oldIndex is numbered by hand: the final comparison holds only
        // if selectInPlace numbers the positions itself.
        std::vector<int> index(static_cast<std::size_t>(n));
        int position = -1;
        const double got = selectInPlace(n, keys.data(), index.data(), k, position, descending, tail);
        const Corrobane::RandomEngine after = randomEngine;

        seedRandom(round + 1);
        std::vector<double> oldKeys(input);
        std::vector<int> oldIndex(static_cast<std::size_t>(n));
        std::iota(oldIndex.begin(), oldIndex.end(), 0);
        int oldPosition = -1;
        double want = twoWaySelect(oldKeys.data(), oldIndex.data(), 0, n - 1, k, oldPosition, descending);
        // Once rank k is settled, the first k + 1 slots hold the keys up to that rank. The mean is
        // compared bit for bit, so the order in which they are added matters too.
        if (tail) want = std::accumulate(oldKeys.begin(), oldKeys.begin() + k + 1, 0.0) / (k + 1);

        ASSERT_TRUE(sameBits(got, want)) << "round " << round;
        ASSERT_EQ(position, oldPosition) << "round " << round;
        ASSERT_EQ(index, oldIndex) << "round " << round;
        ASSERT_TRUE(randomEngine == after) << "round " << round;
    }
}

// Keys with long runs of equal values, each case selected at several ranks.
struct TiedCase {
    const char* name;
    std::vector<double> keys;
};

std::vector<double> repeated(int n, double (*value)(int)) {
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = value(i);
    return keys;
}

TEST(Selection, TiedKeysSelectTheirRankAndCarryTheirIndex) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TiedCase> cases = {
            {"all equal", repeated(5000, [](int) { return 2.5; })},
            {"two values", repeated(5000, [](int i) { return i % 3 == 0 ? -1.0 : 4.0; })},
            {"a long equal tail", repeated(5000, [](int i) { return i < 4500 ? 0.0 : 0.5 * i; })},
            {"few distinct", repeated(5000, [](int i) { return static_cast<double>((i * 7919) % 5); })},
            {"zeros of both signs", repeated(3000, [](int i) { return i % 2 ? 0.0 : -0.0; })},
            {"NaN among ties", {nan, 1, 1, nan, 1, 0, nan, 1, 1, 1, 0, 1, nan, 1}},
            {"one key", {7}},
    };
    for (const TiedCase& c : cases) {
        const int n = static_cast<int>(c.keys.size());
        for (bool descending : {false, true}) {
            std::vector<double> sorted(c.keys);
            std::sort(sorted.begin(), sorted.end(), [&](double a, double b) { return before(a, b, descending); });
            for (int k : {0, 1, n / 2, n - 2, n - 1}) {
                // With a single key the ranks tried include 1 and -1, and both are expected to
                // give the result of rank 0.
                const int rank = std::clamp(k, 0, n - 1);
                int position = -1;
                const double kth = kthValueOfArray(n, c.keys.data(), k, position, descending);
                const double expected = sorted[static_cast<std::size_t>(rank)];
                // Zeros of either sign tie in the order, so the selection may return the other one
                // than the sort did.
                EXPECT_TRUE(sameBits(kth, expected) || (kth == expected && expected == 0)) << c.name << " k " << k;
                // The position refers to the caller's unsorted keys, and there even the sign of a
                // zero must agree.
                EXPECT_TRUE(sameBits(c.keys[static_cast<std::size_t>(position)], kth)) << c.name << " k " << k;
                double sum = 0;
                for (int i = 0; i <= rank; ++i) sum += sorted[static_cast<std::size_t>(i)];
                const double mean = tailMeanOfArray(n, c.keys.data(), k, position, descending);
                // Ascending, the NaNs sort first and spoil every tail. Descending, the ten numbers
                // of the NaN case come first, so ranks 0, 1 and 7 have a finite mean and ranks 12
                // and 13 do not.
                if (std::isnan(sum)) EXPECT_TRUE(std::isnan(mean)) << c.name << " k " << k;
                else EXPECT_NEAR(mean, sum / (rank + 1), 1e-12 * (1 + std::fabs(sum))) << c.name << " k " << k;
            }
        }
    }
}

TEST(Selection, EqualKeysEndTheSelectionAtTheFirstPivot) {
    // Two-way partitions leave equal keys behind the pivot: n equal keys
    // took about n pivots (and n^2 / 2 comparisons). Grouped, one pivot does.
    const int n = 200000;
    std::vector<double> keys(static_cast<std::size_t>(n), 3.0);
    for (int k : {0, n / 2, n - 1}) {
        seedRandom(k + 11);
        Corrobane::RandomEngine expected = randomEngine;
        // Both engines are equal here. The draw advances the shared one, and the second swap moves
        // that advanced state into expected and puts the undrawn state back for the selection.
        std::swap(randomEngine, expected);
        drawRandomInt(0, n - 1);
        std::swap(randomEngine, expected);
        int position = -1;
        EXPECT_EQ(tailMeanOfArray(n, keys.data(), k, position, true), 3.0);
        EXPECT_TRUE(randomEngine == expected) << "k " << k;
    }
}

}  // namespace
