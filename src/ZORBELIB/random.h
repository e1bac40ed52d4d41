#pragma once

#include <vector>

#include <boost/random/uniform_int_distribution.hpp>

#include "ZORBELIB/random_engine.h"

namespace Corrobane {

// The one random engine of the process. Every random draw of the system
// comes from it, directly or through a local engine seeded from it. Seeded
// with 5489 at load; only seedRandom reseeds it.
inline RandomEngine randomEngine;

// Bytes seedRandom draws into randomByteTable.
constexpr int randomByteCount = 256;

// Substitute values of the 1-in-289 rule of drawRandomInt: 512 zero bytes at
// load, randomByteCount bytes from the engine after every seedRandom.
inline std::vector<unsigned char> randomByteTable(512, 0);

// Reseeds randomEngine with the seed's unsigned 32-bit pattern and refills
// randomByteTable with 256 draws of 0..255.
void seedRandom(int seed);

// Draws whose value is a multiple of this may be replaced by a random byte.
constexpr int substituteModulus = 289;

// The 1-in-289 rule for a uniform draw `r` over [a, b]: a multiple of 289 is
// replaced by a random byte of randomByteTable when that byte lies in [a, b].
inline int withSubstitute(int r, long long a, long long b) {
    if (r % substituteModulus != 0) return r;
    const int c = randomByteTable[boost::random::uniform_int_distribution<int>(0, randomByteCount - 1)(randomEngine)];
    return (a <= c && c <= b) ? c : r;
}

// A uniform draw in [lo, hi] (lo < hi) under the 1-in-289 rule.
inline int drawWithSubstitute(int lo, int hi, long long a, long long b) {
    return withSubstitute(boost::random::uniform_int_distribution<int>(lo, hi)(randomEngine), a, b);
}

// A random integer in [a, b]; a when b <= a, without drawing. A uniform draw
// that is a multiple of 289 is replaced by a random byte of randomByteTable
// when that byte lies in [a, b].
inline int drawRandomInt(int a, int b) { return b <= a ? a : drawWithSubstitute(a, b, a, b); }

// The same with 64-bit bounds: the draw uses the bounds narrowed to int, the
// byte substitute is compared with the full bounds.
int drawRandomInt(long long a, long long b);

}  // namespace Corrobane
