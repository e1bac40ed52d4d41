#pragma once

namespace Corrobane {

// Fisher-Yates from the front over items[0..count) with drawRandomInt: every
// draw of a full shuffle (count - 1 of them, none when count <= 1), swaps
// only in the first `settled` steps. items[0..settled) then hold what a full
// shuffle puts there (later steps never touch them); the rest is left partly
// shuffled, at the cost of the draws alone.
void shuffleFront(int* items, int count, int settled);

// A permutation of 0..count-1 that is shuffled in place. The owner may
// refill `order` and use `aux` as it likes; shuffle touches only `order`.
class ShuffleOrder {
public:
    int count;     // number of positions
    int* aux;      // owner's companion array of `count` entries, zeroed at creation
    int* order;    // the permutation, 0..count-1 at creation

    // Arrays of `count` entries with `order` the identity.
    explicit ShuffleOrder(int count);
    ~ShuffleOrder() { release(); }
    ShuffleOrder(const ShuffleOrder&) = delete;
    ShuffleOrder& operator=(const ShuffleOrder&) = delete;

    // Fisher-Yates from the front with drawRandomInt; draws nothing when count <= 1.
    void shuffle() { shuffleFront(order, count, count); }
    // Frees `aux` and `order` and sets them to null.
    void release();
};

}  // namespace Corrobane
