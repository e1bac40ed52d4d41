#pragma once

#include <cstddef>

#include "core/column_inputs.h"
#include "core/slot_store.h"
#include "core/slot_switches.h"

namespace Vekton_Impl {

// One evaluation of a column of scenario slots over the slots it updates:
// which slots, the changes that reached each in order of report (or none,
// each slot afresh), and whether each slot's move is then settled for the
// column's consumers. The column's kind runs it (Composite::evaluateSlots)
// with its update of one slot, which the loop over the slots inlines: one
// call per column and evaluation, the kind's own state set aside once.
class SlotPass {
public:
    // Runs update(in, changes, value, state, full) in each slot of the pass,
    // in ascending order: `in` reads the slot's inputs, `changes` lists the
    // changes that reached it, `value` is the slot's value (its previous
    // value set to it first) and `state` its words of state; the slot's
    // switching state is the kind's own meanwhile. Settles each slot's move
    // afterwards where the pass settles.
    template <class Update>
    void run(Update&& update) const {
        for (int k = 0; k < count; ++k) {
            const int j = listed != nullptr ? listed[k] : k;
            const ColumnChanges changes = changesAt(k);
            SlotCell& c = store->cell(j);
            c.previous = c.current;
            if (switches != nullptr) switches->enter(j);
            update(SlotInputs(sources, j), changes, c.current,
                   state + static_cast<std::size_t>(j) * static_cast<std::size_t>(words), full);
            if (switches != nullptr) switches->leave(j);
            if (settles) store->settle(j, holdsBack);
        }
    }

    SlotStore* store = nullptr;          // the slots' values
    const SlotSource* sources = nullptr;  // the column's inputs by position
    double* state = nullptr;             // the kind's state, `words` per slot
    int words = 0;                       // state words per slot
    SlotSwitches* switches = nullptr;    // each slot's switching state; null where the inputs never switch
    const int* listed = nullptr;         // the slots updated, ascending; null: slots 0 to count - 1
    int count = 0;                       // how many slots are updated
    const int* changes = nullptr;        // input positions in order of report: the changes of the slots
    const int* starts = nullptr;         // listed slot k's changes at [starts[k], starts[k + 1]); null: all share them
    int shared = 0;                      // where the slots share their changes, how many
    bool full = false;                   // every slot afresh, no changes read
    bool settles = false;                // each slot's move is settled for the consumers
    bool holdsBack = false;              // settled moves below the tolerance may be held back

private:
    // The changes that reached the k-th slot of the pass.
    ColumnChanges changesAt(int k) const {
        if (full) return ColumnChanges{nullptr, 0};
        if (starts == nullptr) return ColumnChanges{changes, shared};
        return ColumnChanges{changes + starts[k], starts[k + 1] - starts[k]};
    }
};

}  // namespace Vekton_Impl
