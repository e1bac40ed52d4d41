#include "ZORBELIB/random.h"

namespace Corrobane {

void seedRandom(int seed) {
    randomEngine.seed(static_cast<unsigned int>(seed));
    randomByteTable.clear();
    boost::random::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < randomByteCount; ++i) randomByteTable.push_back(static_cast<unsigned char>(byte(randomEngine)));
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
