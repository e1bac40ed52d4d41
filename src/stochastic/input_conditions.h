#pragma once

#include <vector>

#include "core/collection.h"
#include "structures/interval_conditional.h"
#include "structures/switch_conditional.h"

namespace Vekton_Impl {

// Conditions given one per input (the switch and interval forms): the
// collection lies above all of them and is deterministic only when they are.
template <class Condition>
class RowsOf : public InputConditions {
public:
    explicit RowsOf(std::vector<Condition*> conditions) : conditions(std::move(conditions)) {}
    // One row per condition.
    int count() const override { return static_cast<int>(conditions.size()); }
    // The conditions themselves.
    std::vector<EnvObject*> sources() const override { return {conditions.begin(), conditions.end()}; }
    // True when every condition is.
    bool deterministic() const override {
        for (const Condition* c : conditions) {
            if (!c->deterministic) return false;
        }
        return true;
    }

protected:
    std::vector<Condition*> conditions;  // condition of each input
};

// Input i counts while case cases[i] of switch condition i holds (the value
// of that case equals the condition's selector).
class SwitchRows : public RowsOf<SwitchConditional> {
public:
    // Each input with its own case.
    SwitchRows(std::vector<SwitchConditional*> conditions, std::vector<int> cases);
    // Every input with the one case.
    SwitchRows(std::vector<SwitchConditional*> conditions, int caseIndex);

    // Refuses a case outside its condition's cases (a negative one too).
    void check() const override;
    // Records the row with the condition; true when its case holds now.
    bool tie(Collection* dependent, int i) const override;

private:
    std::vector<int> cases;  // case of each input
};

// Input i counts while the term of interval condition i lies in
// [lows[i], highs[i]] (with the Value margin); an empty interval keeps it
// out for good.
class IntervalRows : public RowsOf<IntervalConditional> {
public:
    // Each input with its own bounds.
    IntervalRows(std::vector<IntervalConditional*> conditions, std::vector<double> lows, std::vector<double> highs);
    // Every input with the one interval.
    IntervalRows(std::vector<IntervalConditional*> conditions, double low, double high);

    // Refuses bound lists of another length than the conditions.
    void check() const override;
    // Records the row with the condition; true when the term lies in the interval now.
    bool tie(Collection* dependent, int i) const override;

private:
    std::vector<double> lows;   // low bound of each input
    std::vector<double> highs;  // high bound of each input
};

}  // namespace Vekton_Impl
