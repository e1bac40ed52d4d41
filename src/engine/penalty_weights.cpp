// Penalty weights: one mutable weight per constraint (and one for the bound
// term when requested) and the penalised objective, the sum of every
// constraint times its weight. Weights live in penaltyWeights; the weight
// terms hold them only after applyPenaltyWeights.
#include "engine/env.h"

#include <utility>
#include <vector>

#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "core/mutable_data.h"

namespace Vekton_Impl {

// With a scenario environment the weight exists twice, as `main` and as the first scenario term,
// both starting at the same value; applyPenaltyWeights relies on that position.
TermWrapper* Env::makePenaltyWeightTerm(double weight) {
    auto* handle = new TermWrapper(this);
    handle->main = new MutableData(this, 0, 0, DataStructures::Value(weight, 0));
    if (scenarioEnv != nullptr)
        handle->scenarioTerms.push_back(new MutableData(scenarioEnv.get(), 0, 0, DataStructures::Value(weight, 0)));
    return handle;
}

// Returns false without constraints and then leaves the old weights and objective in place. Weight
// terms are made in constraint order, so index c means the same constraint in the weights and in
// `constraints`. Each term starts at 1, so violations of 0, 3 and 4 sum to 7.
bool Env::rebuildPenaltyTerms() {
    if (constraints.empty()) return false;
    std::vector<TermWrapper*> weightTerms;
    std::vector<TermWrapper*> weighted;
    for (TermWrapper* constraint : constraints) {
        weightTerms.push_back(makePenaltyWeightTerm(1.0));
        weighted.push_back(aggregate(Vekton::Product, {constraint, weightTerms.back()}));
    }
    penaltyWeights.start(std::move(weightTerms));
    penalisedObjective = aggregate(Vekton::Sum, weighted);
    return true;
}

void Env::applyPenaltyWeights() {
    const std::vector<TermWrapper*>& terms = penaltyWeights.carriers();
    for (std::size_t c = 0; c < terms.size(); ++c) {
        const DataStructures::Value weight(penaltyWeights.values()[c], 0);
        // The cast holds because the terms handed to penaltyWeights here all come from
        // makePenaltyWeightTerm.
        static_cast<MutableData*>(terms[c]->main)->setValue(weight);
        if (scenarioEnv != nullptr) static_cast<MutableData*>(terms[c]->scenarioTerm(0))->setValue(weight);
    }
}

void Env::updatePenaltyWeights() {
    // The count is that of the constraints, not of the weights: the bound term's weight has no
    // constraint behind it, and the test would index past the end. A violation of exactly 2 does
    // not count.
    penaltyWeights.grow(penaltyGrowth, constraints.size(),
                        [this](std::size_t c) { return constraints[c]->main->current.toDouble() > 2; });
}

void Env::halvePenaltyWeights() { penaltyWeights.halve(); }

void Env::resetPenaltyWeights() {
    penaltyWeights.reset();
    applyPenaltyWeights();
}

// Needs the objective from rebuildPenaltyTerms, which it wraps in a new sum; a second call would
// add the bound again. With 4 constraints the weight is 10.
void Env::addBoundPenalty() {
    if (!boundPenalty) return;
    const double weight = 2.5 * static_cast<double>(constraints.size());
    TermWrapper* weightTerm = makePenaltyWeightTerm(weight);
    penaltyWeights.add(weight, weightTerm);
    TermWrapper* bound = aggregate(Vekton::Product, {boundTerm, weightTerm});
    penalisedObjective = aggregate(Vekton::Sum, {penalisedObjective, bound});
}

bool Env::hasBoundPenalty() { return boundPenalty; }

double Env::evaluateAssignment(const double values[], bool checkUndefined) {
    evaluated = false;
    const bool scenario = scenarioEnv != nullptr;
    for (std::size_t i = 0; i < variableTerms.size(); ++i) writeVariable(static_cast<int>(i), values[i], scenario);
    return evaluatePenalised(checkUndefined);
}

double Env::evaluatePenalised(bool checkUndefined) {
    const bool scenario = scenarioEnv != nullptr;
    (scenario ? scenarioEnv.get() : this)->propagate();
    const DataStructures::Value& value = sideTerm(penalisedObjective, scenario)->current;
    if (checkUndefined && value.undefined) {
        // 3.0 can also be an ordinary objective value, so only `status` tells the two apart.
        status = Vekton::malformed;
        return 3.0;
    }
    return value.toDouble();
}

}  // namespace Vekton_Impl
