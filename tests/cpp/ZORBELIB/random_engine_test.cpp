/*
 * Runs the engine and Boost's mt19937 from equal seeds and compares them output by output, then
 * through Boost's distributions, then through a whole shuffle. The shuffle test works on the
 * shared engine and byte table that seedRandom resets, so each case reseeds before it draws.
 */
#include "ZORBELIB/random_engine.h"

#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cstdint>
#include <vector>

#include "ZORBELIB/random.h"
#include "ZORBELIB/shuffle_order.h"

namespace {

using Corrobane::RandomEngine;

TEST(RandomEngine, OutputsAreThoseOfBoostsMersenneTwister) {
    for (std::uint32_t seed : {5489u, 0u, 1u, 12177u, 4294967295u}) {
        RandomEngine engine(seed);
        boost::random::mt19937 reference(seed);
        for (int i = 0; i < 5 * RandomEngine::stateSize + 7; ++i) ASSERT_EQ(engine(), reference()) << seed << " " << i;
    }
    RandomEngine byDefault;
    boost::random::mt19937 referenceDefault;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(byDefault(), referenceDefault());
}

TEST(RandomEngine, DistributionsDrawWhatTheyDrawFromBoostsEngine) {
    RandomEngine engine(77);
    boost::random::mt19937 reference(77);
    for (int i = 0; i < 3000; ++i) {
        // The width of the range changes from call to call: i = 0 gives hi = 1, i = 127 gives
        // 1005713 % 1000003 + 1 = 5711.
        const int hi = 1 + i * 7919 % 1000003;
        ASSERT_EQ(boost::random::uniform_int_distribution<int>(-3, hi)(engine),
                  boost::random::uniform_int_distribution<int>(-3, hi)(reference));
        ASSERT_EQ(boost::random::uniform_real_distribution<double>(0, 1)(engine),
                  boost::random::uniform_real_distribution<double>(0, 1)(reference));
        ASSERT_EQ(boost::random::normal_distribution<double>(0, 1)(engine),
                  boost::random::normal_distribution<double>(0, 1)(reference));
    }
    EXPECT_EQ(engine(), reference());
}

TEST(RandomEngine, EqualWhenTheComingOutputsAreEqual) {
    RandomEngine a(3), b(3);
    EXPECT_TRUE(a == b);
    a();
    EXPECT_FALSE(a == b);
    b.discard(1);
    EXPECT_TRUE(a == b);
    for (int i = 0; i < 1000; ++i) a();
    b.discard(1000);
    EXPECT_TRUE(a == b);
}

// The shuffle's draws, one drawRandomInt(i, count - 1) per step, through
// Boost's engine and distribution with the 1-in-289 rule.
std::vector<int> referenceShuffle(boost::random::mt19937& engine, int count, int settled) {
    std::vector<int> items(count);
    for (int i = 0; i < count; ++i) items[i] = i;
    for (int i = 0; i + 1 < count; ++i) {
        int j = boost::random::uniform_int_distribution<int>(i, count - 1)(engine);
        // With count 1000 and i = 3, a draw of 578 = 2 * 289 asks for a byte: 40 lies in 3..999
        // and replaces it, 2 does not and 578 stays. Past i = 255 no byte can fit, yet the extra
        // draw is still taken.
        if (j % 289 == 0) {
            const int c = Corrobane::randomByteTable[boost::random::uniform_int_distribution<int>(0, 255)(engine)];
            if (i <= c && c <= count - 1) j = c;
        }
        // Only the swaps stop at settled. The draws run on to the end, so the engine finishes in
        // the same state whatever settled is.
        if (i < settled) std::swap(items[i], items[j]);
    }
    return items;
}

TEST(ShuffleFront, DrawsAndSwapsAsTheUniformDistributionWould) {
    struct Case {
        int seed, count, settled;
    };
    const Case cases[] = {{1, 2, 2},       {2, 9, 9},          {3, 300, 300},       {4, 1000, 3},
                          {5, 70000, 17},  {6, 100000, 100000}, {7, 3000000, 40},    {8, 1, 1},
                          {9, 65537, 65537}, {10, 500, 0}};
    for (const Case& c : cases) {
        Corrobane::seedRandom(c.seed);
        boost::random::mt19937 reference(static_cast<std::uint32_t>(c.seed));
        // seedRandom has already spent this many outputs on the byte table, so the reference must
        // skip them to start level.
        reference.discard(Corrobane::randomByteCount);
        std::vector<int> items(c.count);
        for (int i = 0; i < c.count; ++i) items[i] = i;
        Corrobane::shuffleFront(items.data(), c.count, c.settled);
        EXPECT_EQ(items, referenceShuffle(reference, c.count, c.settled)) << c.count;
        EXPECT_EQ(Corrobane::randomEngine(), reference()) << c.count;
    }
}

}  // namespace
