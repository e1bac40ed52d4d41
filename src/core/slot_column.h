#pragma once

#include <vector>

#include "core/composite.h"
#include "core/slot_store.h"

namespace Vekton_Impl {

// A composite of a kind with a slot form, in every scenario slot at once:
// one column holding each slot's value (and the per-slot state the kind's
// update keeps), in place of one copy of the composite per slot. Its inputs
// hold one value shared by every slot (a deterministic term) or a column of
// slots; it registers once with each. An evaluation updates only the slots
// in which an input's move was told, each by the update the kind's term
// runs (over SlotInputs), decides per slot whether the move is told or held
// back, and tells its consumers once when any slot's move is told: they read
// which slots from its store.
class SlotColumn : public Composite {
public:
    // The column of `kind` (a composite of the main environment, whose form
    // the slots take) in env over `inputs`, `slots` slots; registers with
    // each input and evaluates every slot afresh.
    SlotColumn(Env* env, Composite* kind, std::vector<Term*> inputs, int slots);

    // Updates the slots whose inputs' moves were told (every slot afresh
    // when full), telling the consumers unless full.
    DataStructures::Value evaluate(bool full) override;
    // Every slot afresh, then tells the consumers of the slots that moved.
    DataStructures::Value evaluateFull() override;
    // Every slot afresh, nothing held back, nobody told.
    void refresh() override;
    // Forgets every slot's held-back move.
    void markTold() override;
    // The values of every slot.
    SlotStore* slots() override { return &store; }

private:
    // Slot j by the kind's update: afresh when `full`, else by the changes.
    void evaluateSlot(int j, const ColumnChanges& changes, bool full);

    Composite* kind;                  // the term whose update each slot runs
    SlotStore store;                  // the slots' values
    std::vector<SlotSource> sources;  // by input position
    std::vector<double> state;        // the kind's per-slot state, `words` per slot
    std::vector<int> slotChanges;     // scratch: the changes of one slot, in order of report
    int words;                        // state words per slot
};

}  // namespace Vekton_Impl
