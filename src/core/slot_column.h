#pragma once

#include <vector>

#include "core/composite.h"
#include "core/slot_store.h"

namespace Vekton_Impl {

// A composite of a kind with a slot form, in every scenario slot at once:
// one column holding each slot's value (and the per-slot state the kind's
// update keeps), in place of one copy of the composite per slot. Its inputs
// hold one value shared by every slot (a deterministic term), a column of
// slots, or one term per slot (a kind that keeps a copy per slot); it
// registers once with each term, so once per slot with an input of the
// last form. An evaluation updates only the slots in which an input's move
// was told, each by the update the kind's term runs (over SlotInputs) with
// the changes that reached that slot in order of report, decides per slot
// whether the move is told or held back, and tells its consumers once when
// any slot's move is told: they read which slots from its store.
class SlotColumn : public Composite {
public:
    // The column of `kind` (a composite of the main environment, whose form
    // the slots take) in env, `slots` slots, over the input terms by
    // position: one term (shared, or a column of slots) or `slots` terms,
    // one per slot; registers with each term and evaluates every slot afresh.
    SlotColumn(Env* env, Composite* kind, const std::vector<std::vector<Term*>>& inputs, int slots);

    // Updates the slots whose inputs' moves were told (every slot afresh
    // when full), telling the consumers unless full.
    DataStructures::Value evaluate(bool full) override;
    // Every slot afresh, then tells the consumers of the slots that moved.
    DataStructures::Value evaluateFull() override;
    // Every slot afresh, nothing held back, nobody told.
    void refresh() override;
    // Forgets every held-back move.
    void markTold() override;
    // The values of every slot.
    SlotStore* slots() override { return &store; }

private:
    // Where a registration of this column leads: the input position, and the
    // slot of a term standing for one slot (-1 for an input of every slot).
    struct Origin {
        int position;
        int slot;
    };

    // Slot j by the kind's update: afresh when `full`, else by the changes.
    void evaluateSlot(int j, const ColumnChanges& changes, bool full);
    // Updates each slot that a change reported since the last evaluation
    // reached, by its changes in order of report.
    void evaluateChangedSlots(bool holdsBack);

    Composite* kind;                  // the term whose update each slot runs
    SlotStore store;                  // the slots' values
    std::vector<SlotSource> sources;  // by input position
    std::vector<Origin> origins;      // by registration (index into `inputs`)
    std::vector<double> state;        // the kind's per-slot state, `words` per slot
    std::vector<int> slotChanges;     // scratch: the changes of one slot, as positions in order of report
    std::vector<int> everySlot;       // scratch: the changes reaching every slot's input, in order of report
    std::vector<int> bySlot;          // scratch: the changes of single slots, grouped by slot, in order of report
    std::vector<int> slotStarts;      // scratch: where each slot's group begins in bySlot; empty without terms per slot
    int words;                        // state words per slot
};

}  // namespace Vekton_Impl
