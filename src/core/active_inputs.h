#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/input_words.h"

namespace Vekton_Impl {

// The active positions among the inputs 0..n-1 of a collection, a bit each:
// a switch writes one bit, and the active positions are visited by
// increasing position, the order a sum adds its inputs in, reading n / 64
// words. Invariant: size() is the number of bits set, none at n or above.
class ActiveInputs {
public:
    // Over positions 0..n-1: every one active when `full`, else none.
    ActiveInputs(int n, bool full)
        : words(std::make_unique<std::uint64_t[]>(wordsFor(n))), wordCount(wordsFor(n)), active(full ? n : 0) {
        if (!full) return;
        for (std::size_t w = 0; w < wordCount; ++w) words[w] = ~std::uint64_t{0};
        if (n % wordBits != 0) words[wordCount - 1] = (std::uint64_t{1} << (n % wordBits)) - 1;
    }

    // Number of active positions.
    int size() const { return active; }
    // True when position i is active.
    bool contains(int i) const { return (words[word(i)] & bit(i)) != 0; }
    // Makes position i active; false when it was.
    bool insert(int i) {
        std::uint64_t& w = words[word(i)];
        const bool was = (w & bit(i)) != 0;
        w |= bit(i);
        active += was ? 0 : 1;
        return !was;
    }
    // Makes position i inactive; false when it was.
    bool erase(int i) {
        std::uint64_t& w = words[word(i)];
        const bool was = (w & bit(i)) != 0;
        w &= ~bit(i);
        active -= was ? 1 : 0;
        return was;
    }
    // Makes the positions of `positions` active (`on`) or inactive, setting
    // in changed[w] the bits of those that changed; true when any did.
    bool turnWords(const InputWords& positions, bool on, std::uint64_t* changed) {
        std::uint64_t any = 0;
        bool every = true;
        for (int w = 0; w < positions.count; ++w) {
            std::uint64_t& word = words[static_cast<std::size_t>(positions.words[w])];
            const std::uint64_t turned = (on ? ~word : word) & positions.masks[w];
            word ^= turned;
            changed[w] = turned;
            any |= turned;
            every = every && turned == positions.masks[w];
        }
        // Most often every position turns: the bits are counted otherwise.
        int moved = positions.size;
        if (!every) {
            moved = 0;
            for (int w = 0; w < positions.count; ++w) moved += __builtin_popcountll(changed[w]);
        }
        active += on ? moved : -moved;
        return any != 0;
    }
    // Calls take(i) for each active position i, by increasing position.
    template <class Take>
    [[gnu::always_inline]] void each(Take take) const {
        for (std::size_t w = 0; w < wordCount; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                take(static_cast<int>(w * wordBits + static_cast<std::size_t>(__builtin_ctzll(bits))));
    }

private:
    static constexpr std::size_t wordBits = 64;
    static std::size_t wordsFor(int n) { return (static_cast<std::size_t>(n) + wordBits - 1) / wordBits; }
    static std::size_t word(int i) { return static_cast<std::size_t>(i) / wordBits; }
    static std::uint64_t bit(int i) { return std::uint64_t{1} << (static_cast<std::size_t>(i) % wordBits); }

    std::unique_ptr<std::uint64_t[]> words;  // bit i % 64 of word i / 64: position i is active
    std::size_t wordCount;
    int active;  // bits set
};

// Calls take(*address(i)) for each position i that each(visit) visits, in
// that order, fetching each value `fetchAhead` visits before it is taken:
// the reads of values that lie far apart in memory overlap.
// Inlined, so that what `take` gathers stays in registers.
template <class Each, class Address, class Take>
[[gnu::always_inline]] inline void takeFetchedAhead(Each each, Address address, Take take) {
    constexpr unsigned fetchAhead = 16;
    using Place = decltype(address(0));
    Place ring[fetchAhead];
    unsigned visited = 0;
    each([&](int i) {
        const Place at = address(i);
        __builtin_prefetch(at);
        Place& slot = ring[visited % fetchAhead];
        if (visited >= fetchAhead) take(*slot);
        slot = at;
        ++visited;
    });
    for (unsigned v = visited > fetchAhead ? visited - fetchAhead : 0; v < visited; ++v) take(*ring[v % fetchAhead]);
}

}  // namespace Vekton_Impl
