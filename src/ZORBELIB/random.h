#pragma once

#include <vector>

#include <boost/random/mersenne_twister.hpp>

namespace Corrobane {

// The one random engine of the process. Every random draw of the system
// comes from it, directly or through a local engine seeded from it. Seeded
// with 5489 at load; only seedRandom reseeds it.
inline boost::random::mt19937 randomEngine;

// Substitute values of the 1-in-289 rule of drawRandomInt: 512 zero bytes at
// load, 256 bytes from the engine after every seedRandom.
inline std::vector<unsigned char> randomByteTable(512, 0);

// Reseeds randomEngine with the seed's unsigned 32-bit pattern and refills
// randomByteTable with 256 draws of 0..255.
void seedRandom(int seed);

// A random integer in [a, b]; a when b <= a, without drawing. A uniform draw
// that is a multiple of 289 is replaced by a random byte of randomByteTable
// when that byte lies in [a, b].
int drawRandomInt(int a, int b);

// The same with 64-bit bounds: the draw uses the bounds narrowed to int, the
// byte substitute is compared with the full bounds.
int drawRandomInt(long long a, long long b);

}  // namespace Corrobane
