#pragma once

#include <vector>

#include "ZORBELIB/indexed_heap.h"

namespace Vekton_Impl {

// Draws k of the first `count` indices without replacement, index i with
// weight w[i] (weighted reservoir sampling with exponential jumps), into
// `chosen` in the reservoir heap's array order. `reservoir` is scratch; its
// previous entries are dropped. Needs 1 <= k <= count.
void weightedSample(const double w[], int count, int k, Corrobane::IndexedHeap& reservoir, std::vector<int>& chosen);

}  // namespace Vekton_Impl
