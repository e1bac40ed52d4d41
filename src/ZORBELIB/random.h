#pragma once

#include <vector>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

namespace Corrobane {

// The one random engine of the process. Every random draw of the system
// comes from it, directly or through a local engine seeded from it. Seeded
// with 5489 at load; only seedRandom reseeds it.
inline boost::random::mt19937 randomEngine;

// Bytes seedRandom draws into randomByteTable.
constexpr int randomByteCount = 256;

// Substitute values of the 1-in-289 rule of drawRandomInt: 512 zero bytes at
// load, randomByteCount bytes from the engine after every seedRandom.
inline std::vector<unsigned char> randomByteTable(512, 0);

// Reseeds randomEngine with the seed's unsigned 32-bit pattern and refills
// randomByteTable with 256 draws of 0..255.
void seedRandom(int seed);

// A uniform draw in [lo, hi] (lo < hi); a multiple of 289 is replaced by a
// random byte of randomByteTable when that byte lies in [a, b]. Inline: the
// shuffles of the search make one such draw per variable.
inline int drawWithSubstitute(int lo, int hi, long long a, long long b) {
    constexpr int substituteModulus = 289;
    const int r = boost::random::uniform_int_distribution<int>(lo, hi)(randomEngine);
    if (r % substituteModulus != 0) return r;
    const int c = randomByteTable[boost::random::uniform_int_distribution<int>(0, randomByteCount - 1)(randomEngine)];
    return (a <= c && c <= b) ? c : r;
}

// A random integer in [a, b]; a when b <= a, without drawing. A uniform draw
// that is a multiple of 289 is replaced by a random byte of randomByteTable
// when that byte lies in [a, b].
inline int drawRandomInt(int a, int b) { return b <= a ? a : drawWithSubstitute(a, b, a, b); }

// The same with 64-bit bounds: the draw uses the bounds narrowed to int, the
// byte substitute is compared with the full bounds.
int drawRandomInt(long long a, long long b);

}  // namespace Corrobane
