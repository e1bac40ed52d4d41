#pragma once

#include <vector>

#include "core/collection.h"
#include "structures/interval_conditional.h"
#include "structures/partition.h"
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
    std::vector<GraphNode*> sources() const override { return {conditions.begin(), conditions.end()}; }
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
    // Records the row (dependent, position) with input i's condition; true when its case holds now.
    bool tie(DynamicCompositeTerm* dependent, int i, int position) const override;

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
    // Records the row (dependent, position) with input i's condition; true when the term lies in the interval now.
    bool tie(DynamicCompositeTerm* dependent, int i, int position) const override;

private:
    std::vector<double> lows;   // low bound of each input
    std::vector<double> highs;  // high bound of each input
};

// Input i counts while item i of the partition lies in set `set`: the
// condition of item i in case `set`. The collection lies above the
// partition; the partition never makes it vary between futures.
class PartitionRows : public InputConditions {
public:
    PartitionRows(Partition* partition, int set) : partition(partition), set(set) {}
    // One row per item.
    int count() const override { return partition->itemCount; }
    // Refuses a set outside the partition's (a negative one too).
    void check() const override;
    // Records the row (dependent, position) with item i's condition; true when item i lies in the set now.
    bool tie(DynamicCompositeTerm* dependent, int i, int position) const override;
    // The partition.
    std::vector<GraphNode*> sources() const override { return {partition}; }
    // Always: the items are decision variables with one value in every future.
    bool deterministic() const override { return true; }

private:
    Partition* partition;
    int set;
};

}  // namespace Vekton_Impl
