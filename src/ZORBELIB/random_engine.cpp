#include "ZORBELIB/random_engine.h"

namespace Corrobane {

namespace {

using Word = RandomEngine::result_type;
using Lanes = Word __attribute__((vector_size(16)));

constexpr int shift = 397;  // the distance of the twist's third operand

Lanes load(const Word* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(Word* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// One twist step: the upper bit of `a`, the lower bits of `b`, mixed into `c`.
template <class T>
T twist(T a, T b, T c) {
    const T y = (a & 0x80000000u) | (b & 0x7fffffffu);
    return c ^ (y >> 1) ^ (-(b & 1u) & 0x9908b0dfu);
}

// Twists state[from, to) four at a time (then one at a time), reading the
// third operand `offset` places away.
void twistRange(Word* state, int from, int to, int offset) {
    int j = from;
    for (; j + 4 <= to; j += 4) store(state + j, twist(load(state + j), load(state + j + 1), load(state + j + offset)));
    for (; j < to; ++j) state[j] = twist(state[j], state[j + 1], state[j + offset]);
}

}  // namespace

void RandomEngine::refill() {
    constexpr int n = stateSize;
    // Entries below n - shift read the old generation further on, the
    // others the new one already made: the same order as one step at a time.
    twistRange(state, 0, n - shift, shift);
    twistRange(state, n - shift, n - 1, shift - n);
    state[n - 1] = twist(state[n - 1], state[0], state[shift - 1]);
    for (int k = 0; k < n; k += 4) {
        Lanes z = load(state + k);
        z ^= z >> 11;
        z ^= (z << 7) & 0x9d2c5680u;
        z ^= (z << 15) & 0xefc60000u;
        z ^= z >> 18;
        store(outputs + k, z);
    }
    next = 0;
}

}  // namespace Corrobane
