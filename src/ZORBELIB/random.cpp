#include "ZORBELIB/random.h"

#include <boost/random/uniform_int_distribution.hpp>

namespace Corrobane {

namespace {

constexpr int substituteModulus = 289;
constexpr int byteTableSize = 256;

int uniformInt(int lo, int hi) { return boost::random::uniform_int_distribution<int>(lo, hi)(randomEngine); }

// Draws in [lo, hi] (lo < hi) and applies the substitute rule against [a, b].
int drawWithSubstitute(int lo, int hi, long long a, long long b) {
    const int r = uniformInt(lo, hi);
    if (r % substituteModulus != 0) return r;
    const int c = randomByteTable[uniformInt(0, byteTableSize - 1)];
    return (a <= c && c <= b) ? c : r;
}

}  // namespace

void seedRandom(int seed) {
    randomEngine.seed(static_cast<unsigned int>(seed));
    randomByteTable.clear();
    for (int i = 0; i < byteTableSize; ++i) randomByteTable.push_back(static_cast<unsigned char>(uniformInt(0, 255)));
}

int drawRandomInt(int a, int b) {
    if (b <= a) return a;
    return drawWithSubstitute(a, b, a, b);
}

int drawRandomInt(long long a, long long b) {
    const int lo = static_cast<int>(a);
    const int hi = static_cast<int>(b);
    // Bounds whose narrowed forms cross are outside the contract; they give
    // the narrowed lower bound rather than an inverted distribution.
    if (b <= a || hi <= lo) return lo;
    return drawWithSubstitute(lo, hi, a, b);
}

}  // namespace Corrobane
