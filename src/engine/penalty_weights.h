#pragma once

#include <vector>

namespace Vekton_Impl {

class TermWrapper;

// The penalty weights of a constrained search: one weight per constraint
// (and one for the bound term when boundPenalty is set), grown at each
// update while the constraint's violation exceeds 2, and the penalised
// objective, the sum of every weighted violation. The weights live in
// penaltyWeights; the weight terms hold them only after applyPenaltyWeights.
struct PenaltyWeights {
    TermWrapper* penalisedObjective = nullptr;     // objective of the penalty-weight operations
    double penaltyWeightTotal = 0;                 // sum of penaltyWeights
    std::vector<double> penaltyWeights;            // one weight per constraint, then the bound term's
    std::vector<TermWrapper*> penaltyWeightTerms;  // one mutable weight term per entry of penaltyWeights
    double penaltyGrowth = 1.03;                   // factor on the weight of a violated constraint
    bool boundPenalty = false;                     // addBoundPenalty weighs the bound term too
};

}  // namespace Vekton_Impl
