#pragma once

#include <cstdint>
#include <cstring>

namespace Corrobane {

// The 32-bit Mersenne twister MT19937: the same outputs, seeding and state
// transitions as boost::random::mt19937, so every distribution built on it
// draws what it would draw from that engine. It twists and tempers its 624
// outputs together when they run out (four lanes at a time), so that a call
// is a load from a buffer.
class RandomEngine {
public:
    using result_type = std::uint32_t;
    static constexpr int stateSize = 624;

    // Seeded with 5489, as a default-constructed boost::random::mt19937.
    RandomEngine() { seed(5489u); }
    // Seeded with `value`.
    explicit RandomEngine(result_type value) { seed(value); }

    // Restarts the sequence from `value` (Knuth's initialisation of the state).
    void seed(result_type value) {
        state[0] = value;
        for (int i = 1; i < stateSize; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<result_type>(i);
        next = stateSize;
    }

    // The next output.
    result_type operator()() {
        if (__builtin_expect(next == stateSize, 0)) refill();
        return outputs[next++];
    }

    // Skips `count` outputs.
    void discard(unsigned long long count) {
        for (; count > 0; --count) (*this)();
    }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }

    // Engines are equal when they produce the same outputs from here on.
    friend bool operator==(const RandomEngine& a, const RandomEngine& b) {
        return a.next == b.next && std::memcmp(a.state, b.state, sizeof a.state) == 0;
    }
    friend bool operator!=(const RandomEngine& a, const RandomEngine& b) { return !(a == b); }

private:
    // Twists the state into its next generation and tempers it into `outputs`.
    void refill();

    result_type state[stateSize];    // the generation that `outputs` tempers
    result_type outputs[stateSize];  // the tempered generation; outputs[next..] are still to come
    int next;                        // the next output's place; stateSize when spent
};

}  // namespace Corrobane
