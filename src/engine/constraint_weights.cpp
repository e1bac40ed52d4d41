/*
 * Keeps a list of weights, the terms that carry them and a running total in step, so the total is
 * read without summing.
 */
#include "engine/constraint_weights.h"

#include <numeric>
#include <utility>

namespace Vekton_Impl {

void ConstraintWeights::start(std::vector<TermWrapper*> weightTerms) {
    terms = std::move(weightTerms);
    weights.assign(terms.size(), 1.0);
    sum = static_cast<double>(terms.size());
}

void ConstraintWeights::add(double weight, TermWrapper* term) {
    weights.push_back(weight);
    terms.push_back(term);
    sum += weight;
}

void ConstraintWeights::halve() {
    for (double& w : weights) w /= 2;
    resum();
}

void ConstraintWeights::reset() {
    weights.assign(weights.size(), 1.0);
    sum = static_cast<double>(weights.size());
}

// Summing afresh leaves no rounding error from earlier totals behind.
void ConstraintWeights::resum() { sum = std::accumulate(weights.begin(), weights.end(), 0.0); }

}  // namespace Vekton_Impl
