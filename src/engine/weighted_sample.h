#pragma once

#include <vector>

namespace Vekton_Impl {

// Draws k of the first `count` indices without replacement, index i with
// weight w[i] (weighted reservoir sampling with exponential jumps). Returns
// the indices in the reservoir heap's array order. Needs 1 <= k <= count.
std::vector<int> weightedSample(const std::vector<double>& w, int count, int k);

}  // namespace Vekton_Impl
