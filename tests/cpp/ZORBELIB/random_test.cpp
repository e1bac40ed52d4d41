#include "ZORBELIB/random.h"

#include <gtest/gtest.h>

#include <boost/random/uniform_int_distribution.hpp>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Corrobane::drawRandomInt;
using Corrobane::randomByteTable;
using Corrobane::randomEngine;
using Corrobane::seedRandom;

// An independent model of the random source: the byte table as the top eight
// bits of the first 256 outputs, then uniform draws with the 1-in-289 rule.
class ReferenceSource {
public:
    explicit ReferenceSource(int seed) : engine(static_cast<std::uint32_t>(seed)) {
        for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(engine() >> 24));
    }
    int draw(int a, int b) {
        if (b <= a) return a;
        const int r = boost::random::uniform_int_distribution<int>(a, b)(engine);
        if (r % 289 != 0) return r;
        ++substitutions;
        const int c = bytes[boost::random::uniform_int_distribution<int>(0, 255)(engine)];
        return (a <= c && c <= b) ? c : r;
    }

    Corrobane::RandomEngine engine;
    std::vector<unsigned char> bytes;
    int substitutions = 0;
};

// Checks, in a freshly started process, the state the random source has at
// load: a default-seeded engine and 512 zero bytes, so that a substitute is 0
// and is taken only when 0 lies in the bounds.
bool loadStateHolds() {
    if (randomByteTable != std::vector<unsigned char>(512, 0)) return false;
    Corrobane::RandomEngine reference;
    if (!(randomEngine == reference)) return false;
    int substitutions = 0;
    for (int i = 0; i < 20000; ++i) {
        const int a = i % 2;  // 0 admits the substitute 0, 1 does not
        const int r = boost::random::uniform_int_distribution<int>(a, 10000)(reference);
        int expected = r;
        if (r % 289 == 0) {
            boost::random::uniform_int_distribution<int>(0, 255)(reference);
            ++substitutions;
            if (a == 0) expected = 0;
        }
        if (drawRandomInt(a, 10000) != expected) return false;
    }
    return substitutions > 0 && randomEngine == reference;
}

TEST(RandomSourceDeathTest, LoadStateBeforeTheFirstReseed) {
    // The threadsafe style runs the statement in a newly started copy of the
    // program, where nothing has reseeded the engine yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(loadStateHolds() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

struct Bounds {
    int a;
    int b;
};

TEST(DrawRandomInt, ReproducesTheReferenceAfterSeeding) {
    // Bounds around zero and multiples of 289 exercise both outcomes of the substitute rule.
    const Bounds bounds[] = {{0, 10000}, {-3000, 3000}, {300, 600}, {0, 1}, {-5, 5}, {250, 300}, {1, 100000}, {9, 2}};
    seedRandom(12177);
    ReferenceSource reference(12177);
    EXPECT_EQ(randomByteTable, reference.bytes);
    for (int round = 0; round < 2000; ++round) {
        for (const Bounds& b : bounds) ASSERT_EQ(drawRandomInt(b.a, b.b), reference.draw(b.a, b.b)) << "round " << round;
    }
    EXPECT_GT(reference.substitutions, 0);
    EXPECT_TRUE(randomEngine == reference.engine);
}

TEST(DrawRandomInt, EmptyOrSingleRangeReturnsLowerBoundWithoutDrawing) {
    seedRandom(3);
    const Corrobane::RandomEngine before = randomEngine;
    EXPECT_EQ(drawRandomInt(5, 5), 5);
    EXPECT_EQ(drawRandomInt(7, 3), 7);
    EXPECT_EQ(drawRandomInt(7LL, 3LL), 7);
    EXPECT_TRUE(randomEngine == before);
}

TEST(DrawRandomInt, SubstituteOnlyWhenTheByteLiesInRange) {
    seedRandom(12177);
    ReferenceSource reference(12177);
    int kept578 = 0;
    for (int i = 0; i < 20000; ++i) {
        const int r = drawRandomInt(300, 600);
        const int expected = reference.draw(300, 600);
        ASSERT_EQ(r, expected);
        ASSERT_GE(r, 300);
        ASSERT_LE(r, 600);
        kept578 += (r == 578);
    }
    // Every byte lies below 300, so a draw of 578 always stays.
    EXPECT_GT(kept578, 0);
}

TEST(DrawRandomInt, WideBoundsCompareTheSubstituteWithTheFullRange) {
    seedRandom(12177);
    ReferenceSource reference(12177);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(drawRandomInt(0LL, 10000LL), reference.draw(0, 10000));
}

TEST(SeedRandom, SameSeedRepeatsNegativeSeedIsItsUnsignedPattern) {
    seedRandom(-1);
    Corrobane::RandomEngine unsignedSeed(4294967295u);
    unsignedSeed.discard(256);
    EXPECT_TRUE(randomEngine == unsignedSeed);
    const std::vector<unsigned char> bytes = randomByteTable;
    const int first = drawRandomInt(0, 1000000);
    seedRandom(-1);
    EXPECT_EQ(randomByteTable, bytes);
    EXPECT_EQ(randomByteTable.size(), 256u);
    EXPECT_EQ(drawRandomInt(0, 1000000), first);
}

}  // namespace
