#pragma once

#include <cstdint>

namespace Vekton_Impl {

// Input positions of a dependent as bits, a word of 64 at a time: bit b of
// masks[w] stands for position 64 * words[w] + b; the words ascend.
struct InputWords {
    const int* words;             // the words holding a position
    const std::uint64_t* masks;   // by word: its positions
    int count;                    // words
    int size;                     // positions, the bits set
};

}  // namespace Vekton_Impl
