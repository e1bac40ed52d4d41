#pragma once

#include "engine/constraint_weights.h"

namespace Vekton_Impl {

class TermWrapper;

// The penalty weights of a constrained search: one weight per constraint
// (and one for the bound term when boundPenalty is set), grown at each
// update while the constraint's violation exceeds 2, and the penalised
// objective, the sum of every weighted violation. The weights live in
// penaltyWeights; their terms hold them only after applyPenaltyWeights.
struct PenaltyWeights {
    TermWrapper* penalisedObjective = nullptr;  // objective of the penalty-weight operations
    ConstraintWeights penaltyWeights;           // one weight per constraint, then the bound term's
    double penaltyGrowth = 1.03;                // factor on the weight of a violated constraint
    bool boundPenalty = false;                  // addBoundPenalty weighs the bound term too
};

}  // namespace Vekton_Impl
