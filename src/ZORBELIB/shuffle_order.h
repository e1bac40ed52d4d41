#pragma once

namespace Corrobane {

// A permutation of 0..count-1 that is shuffled in place. The owner may
// refill `order` and use `aux` as it likes; shuffle touches only `order`.
class ShuffleOrder {
public:
    int count;     // number of positions
    int swapTemp;  // temporary of the last swap
    int* aux;      // owner's companion array of `count` entries, zeroed at creation
    int* order;    // the permutation, 0..count-1 at creation

    // Arrays of `count` entries with `order` the identity.
    explicit ShuffleOrder(int count);
    ~ShuffleOrder() { release(); }
    ShuffleOrder(const ShuffleOrder&) = delete;
    ShuffleOrder& operator=(const ShuffleOrder&) = delete;

    // Fisher-Yates from the front with drawRandomInt; draws nothing when count <= 1.
    void shuffle();
    // Frees `aux` and `order` and sets them to null.
    void release();
};

}  // namespace Corrobane
