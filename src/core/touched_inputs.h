#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/input_words.h"

namespace Vekton_Impl {

// The distinct input positions of a term touched (changed or switched)
// since the last clear: each counts once, however often and in whatever
// order it is touched, so that the count is a function of which inputs were
// touched whichever way they were reported. Clearing takes constant time:
// a position counts in the round that stamped it last.
class TouchedInputs {
public:
    // Over positions 0..n-1, none touched.
    explicit TouchedInputs(int n) : roundOf(std::make_unique<unsigned[]>(static_cast<std::size_t>(n))), n(n) {}
    // Counts position i, unless counted since the last clear.
    void touch(int i) {
        unsigned& stamped = roundOf[static_cast<std::size_t>(i)];
        count += stamped != round ? 1 : 0;
        stamped = round;
    }
    // Touches the entries of the change list `changes` added since the
    // last look; a list emptied behind its back is read again from its start.
    template <class List>
    void catchUp(const List& changes) {
        if (read > changes.size()) read = 0;
        for (; read < changes.size(); ++read) touch(static_cast<int>(changes[read]));
    }
    // Touches the positions of `positions` whose bits are set in bits[w], word by word.
    void touchWords(const InputWords& positions, const std::uint64_t* bits) {
        // The stamps are written through a local: they may alias the round.
        unsigned* stamps = roundOf.get();
        const unsigned now = round;
        std::size_t counted = count;
        for (int w = 0; w < positions.count; ++w) {
            unsigned* word = stamps + 64 * static_cast<std::size_t>(positions.words[w]);
            for (std::uint64_t b = bits[w]; b != 0; b &= b - 1) {
                unsigned& stamped = word[__builtin_ctzll(b)];
                counted += stamped != now ? 1 : 0;
                stamped = now;
            }
        }
        count = counted;
    }
    // The positions touched since the last clear.
    std::size_t distinct() const { return count; }
    // Forgets every touch and the part of the change list looked at.
    void clear() {
        count = 0;
        read = 0;
        if (++round == 0) {
            std::fill(roundOf.get(), roundOf.get() + n, 0U);
            round = 1;
        }
    }

private:
    std::unique_ptr<unsigned[]> roundOf;  // by position: the round that counted it last (0: none)
    int n;                                // positions
    unsigned round = 1;                   // the round since the last clear
    std::size_t count = 0;                // positions counted in this round
    std::size_t read = 0;                 // entries of the change list touched in this round
};

}  // namespace Vekton_Impl
