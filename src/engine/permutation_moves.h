#pragma once

#include <memory>
#include <vector>

#include "ZORBELIB/index_set.h"

namespace Vekton_Impl {

class TermWrapper;

// The permutations of the model and what a move within one works with: per
// permutation its position variables and element terms, and the buffers
// and change sets of a swap, which fitMoveScratch sizes to the largest
// permutation (Env::allocateChangeStacks calls it) so that a move
// allocates nothing.
struct PermutationMoves {
    // Sizes the buffers and change sets of a move to maxPermutationSize.
    void fitMoveScratch();

    std::vector<std::vector<TermWrapper*>> permutationPositions;  // per permutation, its position variables
    std::vector<std::vector<TermWrapper*>> permutationElements;   // per permutation, its element terms
    int maxPermutationSize = 0;                                   // largest permutation made so far
    std::vector<int> movePositions;                               // scratch position values of a permutation move
    std::vector<int> moveElements;                                // scratch element values of a permutation move
    std::unique_ptr<Corrobane::IndexSet> pendingPositions;        // change sets of a permutation move
    std::unique_ptr<Corrobane::IndexSet> pendingElements;
    std::unique_ptr<Corrobane::IndexSet> appliedPositions;
    std::unique_ptr<Corrobane::IndexSet> appliedElements;
};

}  // namespace Vekton_Impl
