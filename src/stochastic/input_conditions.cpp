/*
 * Ties each input of an aggregator to the condition that decides whether it counts. A rows object
 * holds the conditions with their cases or bounds; check throws when these do not fit together,
 * and tie registers one row with its condition and returns whether that condition holds at
 * present. Since tie indexes its lists without testing them, check has to pass first.
 */
#include "stochastic/input_conditions.h"

#include <stdexcept>

#include "structures/grouping_switch_conditional.h"

namespace Vekton_Impl {

SwitchRows::SwitchRows(std::vector<SwitchConditional*> conditions, std::vector<int> cases)
    : RowsOf(std::move(conditions)), cases(std::move(cases)) {}

// The length is taken from the member through `this->`, because the parameter of the same name has
// already been moved from at this point.
SwitchRows::SwitchRows(std::vector<SwitchConditional*> conditions, int caseIndex)
    : RowsOf(std::move(conditions)), cases(this->conditions.size(), caseIndex) {}

namespace {

// Refuses a case outside [0, caseCount).
void checkCase(int caseIndex, int caseCount) {
    if (caseIndex < 0 || caseIndex >= caseCount) {
        throw std::runtime_error(
            "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases "
            "for that condition!\n");
    }
}

}  // namespace

void SwitchRows::check() const {
    // Lengths are compared first, since the loop reads conditions[i] for every index of cases.
    if (cases.size() != conditions.size()) throw std::runtime_error(conditionCountMismatch);
    for (std::size_t i = 0; i < cases.size(); ++i) checkCase(cases[i], conditions[i]->caseCount);
}

bool SwitchRows::tie(DynamicCompositeTerm* dependent, int i, int position) const {
    return conditions[i]->addDependent(dependent, position, cases[i]);
}

IntervalRows::IntervalRows(std::vector<IntervalConditional*> conditions, std::vector<double> lows,
                           std::vector<double> highs)
    : RowsOf(std::move(conditions)), lows(std::move(lows)), highs(std::move(highs)) {}

IntervalRows::IntervalRows(std::vector<IntervalConditional*> conditions, double low, double high)
    : RowsOf(std::move(conditions)), lows(this->conditions.size(), low), highs(this->conditions.size(), high) {}

void IntervalRows::check() const {
    if (lows.size() != conditions.size() || highs.size() != conditions.size()) {
        throw std::runtime_error(conditionCountMismatch);
    }
}

bool IntervalRows::tie(DynamicCompositeTerm* dependent, int i, int position) const {
    // Both bounds are passed as defined values, with an undefined flag of 0.
    return conditions[i]->addDependent(dependent, position, DataStructures::Value(lows[i], 0),
                                       DataStructures::Value(highs[i], 0));
}

void PartitionRows::check() const { checkCase(set, partition->setCount); }

bool PartitionRows::tie(DynamicCompositeTerm* dependent, int i, int position) const {
    return partition->conditions[static_cast<std::size_t>(i)]->addDependent(dependent, position, set);
}

}  // namespace Vekton_Impl
