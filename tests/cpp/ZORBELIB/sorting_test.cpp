/*
 * Checks the index-carrying sorts, order statistics, partition and merge steps by comparing them
 * with answers from the standard library or small results written out by hand. The size-driven
 * tests draw tied keys from a fixed seed, run one routine on a copy, then check both the key order
 * and that the index array still leads back to the input. Hand-written cases pin down what random
 * keys reach poorly: tie order, clamped ranks, NaN and the extremes of 64-bit integers. The last
 * test reads the library's shared random engine, so it seeds that engine first.
 */
#include "ZORBELIB/sorting.h"

#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "ZORBELIB/random.h"

namespace {

using namespace Corrobane;

// Keys with many ties, so stability and tie rules matter.
std::vector<double> tiedKeys(int n, unsigned seed) {
    // The engine is local, so a seed repeats its keys and the library's own random state is
    // untouched. Halves from -2.5 to 2.5 are exact in binary, which lets the tests compare with
    // plain equality. Only 11 values exist, so 12 or more keys must contain a tie.
    boost::random::mt19937 engine(seed);
    boost::random::uniform_int_distribution<int> value(-5, 5);
    std::vector<double> keys(n);
    for (double& k : keys) k = value(engine) * 0.5;
    return keys;
}

// Stable ascending (or descending) order of the positions of `keys`.
std::vector<int> stableOrder(const std::vector<double>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Both comparisons are strict, so equal keys keep rising positions in either direction.
    // Reversing an ascending order instead would also reverse the ties.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return descending ? keys[a] > keys[b] : keys[a] < keys[b]; });
    return order;
}

// Every key still sits beside the index of the input it came from.
void expectCarried(const std::vector<double>& input, const std::vector<double>& keys, const std::vector<int>& index) {
    // Showing first that the indices are a permutation of 0 to n-1 keeps input[index[i]] in bounds
    // in the loop below. A failed ASSERT leaves only this helper; the calling test goes on.
    std::vector<int> seen(index);
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(input.size());
    std::iota(all.begin(), all.end(), 0);
    ASSERT_EQ(seen, all);
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], input[index[i]]) << "position " << i;
}

// Sizes around the thresholds of insertion and selection sorts.
class SortSizeTest : public ::testing::TestWithParam<int> {};

// 11 and 12 lie on either side of the size at which sortWithIndex starts to draw random numbers,
// as the last test shows.
INSTANTIATE_TEST_SUITE_P(Sizes, SortSizeTest, ::testing::Values(0, 1, 2, 10, 11, 12, 13, 40, 300));

TEST_P(SortSizeTest, FullSortsOrderAndCarryIndex) {
    const int n = GetParam();
    const std::vector<double> input = tiedKeys(n, 7 + n);
    std::vector<double> expected(input);
    std::sort(expected.begin(), expected.end());

    std::vector<double> keys(input);
    // The -1 entries show that the sort numbers the index itself when its last argument is true:
    // one left over would fail the permutation check.
    std::vector<int> index(n, -1);
    sortWithIndex(n, keys.data(), index.data(), true);
    EXPECT_EQ(keys, expected);
    expectCarried(input, keys, index);

    keys = input;
    std::iota(index.begin(), index.end(), 0);
    // This call takes an inclusive last position and no fill flag, so the index is numbered
    // beforehand and n = 0, whose last position would be -1, is skipped.
    if (n > 0) quickSortWithIndex(keys.data(), 0, n - 1, index.data());
    EXPECT_EQ(keys, expected);
    expectCarried(input, keys, index);

    keys = input;
    std::iota(index.begin(), index.end(), 0);
    insertionSortWithIndex(n, keys.data(), index.data());
    // Insertion sort must match the stable permutation exactly, whereas the two checks above
    // accept tied keys in any order.
    EXPECT_EQ(index, stableOrder(input, false));
}

TEST_P(SortSizeTest, PartialSortsPlaceTheKExtremes) {
    const int n = GetParam();
    const std::vector<double> input = tiedKeys(n, 11 + n);
    for (bool descending : {false, true}) {
        std::vector<double> expected(input);
        std::sort(expected.begin(), expected.end());
        if (descending) std::reverse(expected.begin(), expected.end());
        // The ranks include 0, from n / 2 when n is 0 or 1, and values beyond n. For n = 10, k =
        // 13 must act like a full sort, so the number checked is capped at n.
        for (int k : {1, 5, 9, 10, 12, n / 2, n, n + 3}) {
            std::vector<double> keys(input);
            std::vector<int> index(n, -1);
            if (descending) partialSortWithIndexDescending(n, keys.data(), index.data(), k, true);
            else partialSortWithIndex(n, keys.data(), index.data(), k, true);
            // Keys behind the first k may stand in any order, but none may be lost or parted from
            // its index.
            expectCarried(input, keys, index);
            const int placed = std::min(k, n);
            for (int i = 0; i < placed; ++i) ASSERT_EQ(keys[i], expected[i]) << "k " << k << " position " << i;
        }
    }
}

TEST_P(SortSizeTest, SelectionSortTakesEarliestOfTies) {
    const int n = GetParam();
    const std::vector<double> input = tiedKeys(n, 3 + n);
    for (bool descending : {false, true}) {
        const std::vector<int> order = stableOrder(input, descending);
        for (int k : {-1, 0, 3, n}) {
            std::vector<double> keys(input);
            std::vector<int> index(n);
            std::iota(index.begin(), index.end(), 0);
            if (descending) partialSelectionSortWithIndexDescending(n, keys.data(), index.data(), k);
            else partialSelectionSortWithIndex(n, keys.data(), index.data(), k);
            expectCarried(input, keys, index);
            // At most n - 1 selections are expected, because the last key then falls into place.
            // For n = 12, k = -1 gives 11, k = 3 gives 3 and k = 12 gives 11. For n = 0 the count
            // is -1 and the loop does not run.
            const int placed = k < 0 ? n - 1 : std::min(n - 1, k);
            for (int i = 0; i < placed; ++i) ASSERT_EQ(keys[i], input[order[i]]) << "k " << k;
        }
    }
}

TEST_P(SortSizeTest, KthValueAndTailMeanMatchSortedOrder) {
    const int n = GetParam();
    // An empty array has no k-th value, and k = n - 1 would index sorted at -1.
    if (n == 0) return;
    const std::vector<double> input = tiedKeys(n, 5 + n);
    for (bool descending : {false, true}) {
        std::vector<double> sorted(input);
        std::sort(sorted.begin(), sorted.end());
        if (descending) std::reverse(sorted.begin(), sorted.end());
        for (int k : {0, n / 3, n - 1}) {
            int position = -1;
            const double kth = kthValueOfArray(n, input.data(), k, position, descending);
            EXPECT_EQ(kth, sorted[k]);
            // With ties several positions are right, so the reported one is judged by the value
            // found there, not by its number.
            EXPECT_EQ(input[position], kth);
            EXPECT_EQ(kthValueOfVector(input, k, position, descending), sorted[k]);
            // Ranks count from 0, so the tail holds k + 1 values: n = 10 and k = 3 average the
            // four most extreme. The small tolerance allows for a different order of addition.
            const double mean = std::accumulate(sorted.begin(), sorted.begin() + k + 1, 0.0) / (k + 1);
            EXPECT_NEAR(tailMeanOfArray(n, input.data(), k, position, descending), mean, 1e-12);
            EXPECT_NEAR(tailMeanOfVector(input, k, position, descending), mean, 1e-12);
            EXPECT_EQ(input[position], sorted[k]);
        }
    }
}

// The two -1 keys sit at inputs 1 and 3 and come out as 3, 1, so this sort is not stable for
// negative keys. Code that relies on tie order must allow for that.
TEST(SortLongs, NegativeTiesReverseNonNegativeTiesKeepOrder) {
    std::vector<long long> keys{3, -1, 2, -1, 0};
    std::vector<int> index(5);
    sortLongsWithIndex(5, keys.data(), index.data(), true);
    EXPECT_EQ(keys, (std::vector<long long>{-1, -1, 0, 2, 3}));
    EXPECT_EQ(index, (std::vector<int>{3, 1, 4, 2, 0}));
}

TEST(SortLongs, ExtremesAndMixedByteLengths) {
    const long long lo = std::numeric_limits<long long>::min();
    const long long hi = std::numeric_limits<long long>::max();
    // 255 and 256 straddle a byte boundary, and lo has no positive counterpart in a long long, so
    // negating it would overflow. The two 1LL << 40 keys, inputs 0 and 9, end at positions 7 and
    // 8, where the last check wants them in input order.
    std::vector<long long> keys{1LL << 40, 1, hi, -(1LL << 40), lo, 0, 256, -1, 255, 1LL << 40};
    const std::vector<long long> input(keys);
    std::vector<int> index(keys.size());
    sortLongsWithIndex(static_cast<int>(keys.size()), keys.data(), index.data(), true);
    EXPECT_EQ(keys, (std::vector<long long>{lo, -(1LL << 40), -1, 0, 1, 255, 256, 1LL << 40, 1LL << 40, hi}));
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(input[index[i]], keys[i]);
    EXPECT_LT(index[7], index[8]);
}

TEST(RadixSort, StableAcrossByteLengths) {
    boost::random::mt19937 engine(99);
    boost::random::uniform_int_distribution<int> bytes(1, 8);
    boost::random::uniform_int_distribution<unsigned long long> any;
    std::vector<unsigned long long> keys(500);
    for (auto& k : keys) {
        const int b = bytes(engine);
        // Shifting leaves at most b significant bytes: b = 3 shifts by 40 and keeps 24 bits. The
        // mask below then turns each two-byte key into 0, which gives many ties.
        k = b == 8 ? any(engine) : any(engine) >> (64 - 8 * b);
        if (b > 1 && b < 8) k &= ~0xffffULL;  // zero low bytes under high ones
    }
    // Guarantees a non-adjacent tie whatever was drawn: 10, 20 and 30 must keep that order in the
    // index.
    keys[10] = keys[20] = keys[30];
    const std::vector<unsigned long long> input(keys);
    std::vector<int> index(keys.size());
    std::iota(index.begin(), index.end(), 0);
    radixSortWithIndex(static_cast<int>(keys.size()), keys.data(), index.data());
    std::vector<int> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return input[a] < input[b]; });
    EXPECT_EQ(index, expected);
}

// The pivot is the last key, 2 from input 3. Only 1 is strictly smaller, so the pivot lands at
// position 1, which is returned, and the equal key from input 2 stays behind it. Equal keys can
// thus change order, as index 1, 3, 2, 0 shows.
TEST(Partition, PivotFromTheEndEqualKeysStayBehind) {
    std::vector<double> keys{3, 1, 2, 2};
    std::vector<int> index{0, 1, 2, 3};
    EXPECT_EQ(partitionAscending(keys.data(), 0, 3, index.data()), 1);
    EXPECT_EQ(keys, (std::vector<double>{1, 2, 2, 3}));
    EXPECT_EQ(index, (std::vector<int>{1, 3, 2, 0}));
    keys = {1, 3, 2, 2};
    index = {0, 1, 2, 3};
    EXPECT_EQ(partitionDescending(keys.data(), 0, 3, index.data()), 1);
    EXPECT_EQ(keys, (std::vector<double>{3, 2, 2, 1}));
}

TEST(Merge, SecondRunWinsOnlyWhenStrictlySmaller) {
    const std::vector<double> keys{1, 2, 2, 5, 2, 3, 6};
    const std::vector<int> index{0, 1, 2, 3, 4, 5, 6};
    std::vector<double> outKeys(7);
    std::vector<int> outIndex(7);
    // The 3 is the last position of the first run, not its length: the runs are 1, 2, 2, 5 and 2,
    // 3, 6. On the tie at 2, inputs 1 and 2 go out before input 4.
    mergeWithIndex(7, keys.data(), index.data(), 3, outKeys.data(), outIndex.data());
    EXPECT_EQ(outKeys, (std::vector<double>{1, 2, 2, 2, 3, 5, 6}));
    EXPECT_EQ(outIndex, (std::vector<int>{0, 1, 2, 4, 5, 3, 6}));

    const std::vector<long long> longs{-4, 7, -4, 7, 9};
    std::vector<long long> outLongs(5);
    mergeLongsWithIndex(5, longs.data(), index.data(), 1, outLongs.data(), outIndex.data());
    EXPECT_EQ(outLongs, (std::vector<long long>{-4, -4, 7, 7, 9}));
    // The output buffer has seven entries from the first merge, but this one writes five, so only
    // those are compared.
    EXPECT_EQ(std::vector<int>(outIndex.begin(), outIndex.begin() + 5), (std::vector<int>{0, 2, 1, 3, 4}));
}

// The fill flag works apart from k: with k = 0 the index is still renumbered to 0, 1, 2, while
// without the flag a k below zero leaves the 7s alone.
TEST(PartialSort, KZeroLeavesArraysApartFromFill) {
    std::vector<double> keys{3, 1, 2};
    std::vector<int> index{7, 7, 7};
    partialSortWithIndex(3, keys.data(), index.data(), 0, true);
    EXPECT_EQ(keys, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(index, (std::vector<int>{0, 1, 2}));
    index = {7, 7, 7};
    partialSortWithIndexDescending(3, keys.data(), index.data(), -2, false);
    EXPECT_EQ(index, (std::vector<int>{7, 7, 7}));
}

// Rank -3 is read as 0 and rank 9 as 3. The keys are distinct, so positions can be checked
// exactly: the ascending tail at k = 1 is (1 + 2) / 2 = 1.5 and reports position 3, where the 2
// stands.
TEST(OrderStatistics, RanksAreClampedAndTailMeansAverage) {
    const std::vector<double> keys{4, 1, 3, 2};
    int position = -1;
    EXPECT_EQ(kthValueOfArray(4, keys.data(), -3, position, false), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(kthValueOfArray(4, keys.data(), 4 + 5, position, false), 4);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(kthValueOfArray(4, keys.data(), 0, position, true), 4);
    EXPECT_EQ(tailMeanOfArray(4, keys.data(), 1, position, false), 1.5);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(tailMeanOfArray(4, keys.data(), 1, position, true), 3.5);
    EXPECT_EQ(position, 2);
}

TEST(Sorting, NanCountsAsSmallest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> keys(30);
    // The largest ordinary key is 10, for instance at i = 8, where 296 % 11 = 10. NaN breaks the
    // ordering std::sort needs, so no expected array is built that way and the two parts are
    // checked separately.
    for (int i = 0; i < 30; ++i) keys[i] = (i % 7 == 3) ? nan : (i * 37) % 11;
    std::vector<double> sorted(keys);
    std::vector<int> index(30);
    sortWithIndex(30, sorted.data(), index.data(), true);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(sorted[i]));  // keys 3, 10, 17, 24
    EXPECT_TRUE(std::is_sorted(sorted.begin() + 4, sorted.end()));

    std::vector<double> top(keys);
    partialSortWithIndexDescending(30, top.data(), index.data(), 30, true);
    for (int i = 26; i < 30; ++i) EXPECT_TRUE(std::isnan(top[i]));
    int position = -1;
    EXPECT_TRUE(std::isnan(kthValueOfArray(30, keys.data(), 0, position, false)));
    EXPECT_EQ(kthValueOfArray(30, keys.data(), 0, position, true), 10);
}

// Callers sharing randomEngine see their later draws shift once a sort reaches 12 keys, so moving
// this threshold changes seeded runs elsewhere. Comparing the engine with a saved copy detects
// even a single draw.
TEST(Sorting, QuickPathsDrawPivotsSmallRangesDoNot) {
    seedRandom(12177);
    const Corrobane::RandomEngine before = randomEngine;
    std::vector<double> keys = tiedKeys(11, 1);
    std::vector<int> index(11);
    sortWithIndex(11, keys.data(), index.data(), true);
    EXPECT_TRUE(randomEngine == before);
    keys = tiedKeys(12, 1);
    index.resize(12);
    sortWithIndex(12, keys.data(), index.data(), true);
    EXPECT_FALSE(randomEngine == before);
}

}  // namespace
