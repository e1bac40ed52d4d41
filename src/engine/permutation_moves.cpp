/*
 * Fits the working storage of a permutation move to the largest permutation made so far.
 */
#include "engine/permutation_moves.h"

namespace Vekton_Impl {

void PermutationMoves::fitMoveScratch() {
    const auto size = static_cast<std::size_t>(maxPermutationSize);
    movePositions.resize(size);
    moveElements.resize(size);
    // Each call replaces the four sets with new ones, so a pointer to an old set dangles
    // afterwards.
    pendingPositions = std::make_unique<Corrobane::IndexSet>(maxPermutationSize, false);
    pendingElements = std::make_unique<Corrobane::IndexSet>(maxPermutationSize, false);
    appliedPositions = std::make_unique<Corrobane::IndexSet>(maxPermutationSize, false);
    appliedElements = std::make_unique<Corrobane::IndexSet>(maxPermutationSize, false);
}

}  // namespace Vekton_Impl
