/*
 * Checks that a ShuffleOrder starts as 0..n-1, that shuffle permutes order with draws from the
 * shared engine, and that aux is left to the caller. Expected results come from reseeding and
 * repeating the draws by hand.
 */
#include "ZORBELIB/shuffle_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "ZORBELIB/random.h"

namespace {

using Corrobane::ShuffleOrder;

TEST(ShuffleOrder, FisherYatesFromTheFrontWithTheProgramDraws) {
    Corrobane::seedRandom(12177);
    ShuffleOrder s(9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.order[i], i);
    s.shuffle();

    Corrobane::seedRandom(12177);
    std::vector<int> expected(9);
    std::iota(expected.begin(), expected.end(), 0);
    // Stops at 7 because the last position has nothing left to swap with. The draws match only
    // because the seed was set again after s.shuffle() had used the engine.
    for (int i = 0; i < 8; ++i) std::swap(expected[i], expected[Corrobane::drawRandomInt(i, 8)]);
    EXPECT_EQ(std::vector<int>(s.order, s.order + 9), expected);
}

TEST(ShuffleOrder, SinglePositionDrawsNothing) {
    Corrobane::seedRandom(5);
    const auto before = Corrobane::randomEngine;
    ShuffleOrder s(1);
    s.shuffle();
    EXPECT_EQ(s.order[0], 0);
    EXPECT_TRUE(Corrobane::randomEngine == before);
}

TEST(ShuffleOrder, LeavesAuxAloneAndReleaseNullsBoth) {
    ShuffleOrder s(4);
    for (int i = 0; i < 4; ++i) s.aux[i] = 10 + i;
    s.shuffle();
    std::vector<int> sorted(s.order, s.order + 4);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.aux[i], 10 + i);
    s.release();
    EXPECT_EQ(s.aux, nullptr);
    EXPECT_EQ(s.order, nullptr);
}

}  // namespace
