#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/term.h"
#include "core/value.h"

namespace Vekton_Impl {

class Env;

// One scenario slot's value and the value before its last change, as a
// term holds its current and previous values.
struct SlotCell {
    DataStructures::Value current;
    DataStructures::Value previous;
};

// The values of one quantity in every scenario slot, held as one column
// instead of one term per slot: each slot's value and previous value, the
// moves below the tolerance held back per slot, the slots whose move the
// last change told its consumers (one bit each, reused from change to
// change), and the terms standing for single slots where a consumer needs
// one (made on demand, told when their slot's move is told). A held-back
// move keeps the value the consumers last saw for its slot alone, in a
// table in order of slot beside one bit per slot that has an entry (the
// entry of a slot is the count of such bits below it); a slot told again
// leaves its entry until the table empties, and the table takes no memory
// while no slot holds a move back.
class SlotStore {
public:
    // `slots` slots, each holding `initial` as value and previous value.
    SlotStore(int slots, const DataStructures::Value& initial);
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;
    ~SlotStore();

    // The number of slots.
    int size() const { return static_cast<int>(cells.size()); }
    // Slot j's value and previous value.
    SlotCell& cell(int j) { return cells[static_cast<std::size_t>(j)]; }
    // Slot j's value and previous value.
    const SlotCell& cell(int j) const { return cells[static_cast<std::size_t>(j)]; }
    // The value of slot j its consumers last saw (Term::seen for one slot),
    // where it lies: a reference, so that a reader never copies a value made afresh.
    const DataStructures::Value& seen(int j) const { return isUntold(j) ? toldIn(heldEntry(j)) : cell(j).current; }
    // True while slot j holds a move back.
    bool isUntold(int j) const {
        return !untoldBits.empty() && (untoldBits[static_cast<std::size_t>(j) >> 6] >> (j & 63)) & 1u;
    }
    // How many slots hold a move back.
    int untoldCount() const { return held; }
    // True when the last change told slot j's move.
    bool toldIn(int j) const { return (toldBits[static_cast<std::size_t>(j) >> 6] >> (j & 63)) & 1u; }
    // True when the last change told any slot's move.
    bool anyTold() const { return toldCount > 0; }
    // How many slots' moves the last change told.
    int toldSlotCount() const { return toldCount; }
    // Writes offset + j for each slot j the last change told, ascending,
    // from `at` on; returns the end of what it wrote.
    int* listToldSlots(int* at, int offset) const;
    // Starts a change: no slot is told yet.
    void beginChange();
    // Decides as Term::mustTell whether slot j's move since `previous` is
    // told (`holdsBack`: moves below the tolerance may be held back) and
    // notes it; tells slot j's view, where one was made, either way.
    bool settle(int j, bool holdsBack) {
        SlotCell& c = cell(j);
        const double move = c.current.toDouble() - c.previous.toDouble();
        const bool tell =
                (!isUntold(j) && !(std::fabs(move) < DataStructures::valueTolerance)) || settleSlowly(j, holdsBack);
        if (tell) {
            toldBits[static_cast<std::size_t>(j) >> 6] |= std::uint64_t{1} << (j & 63);
            ++toldCount;
        }
        if (!views.empty() && views[static_cast<std::size_t>(j)] != nullptr) tellView(j, tell);
        return tell;
    }
    // Forgets every held-back move: the consumers read the values afresh.
    void markTold();
    // Copies every slot into its view, where one was made, telling nobody.
    void copyToViews();
    // The term standing for slot j, made in `env` at `depth` on first request.
    Term* view(int j, Env* env, int depth);
    // Forgets slot j's view (its build was undone).
    void forgetView(int j) { views[static_cast<std::size_t>(j)] = nullptr; }

private:
    // settle where a move is held back or the move is below the tolerance.
    bool settleSlowly(int j, bool holdsBack);
    // The entry of slot j in the table of held-back moves (where it holds one or held one last).
    std::size_t heldEntry(int j) const;
    // True when slot j has an entry in the table.
    bool hasEntry(int j) const { return (entryBits[static_cast<std::size_t>(j) >> 6] >> (j & 63)) & 1u; }
    // The value the consumers of the entry's slot last saw.
    const DataStructures::Value& toldIn(std::size_t entry) const { return heldTold[entry]; }
    // Slot j holds a move back, its consumers having last seen `seen`.
    void hold(int j, const DataStructures::Value& seen);
    // Slot j's move is told; the table is freed once no slot holds one.
    void release(int j);
    // Frees the table: no slot holds a move back.
    void releaseAll();
    // Copies slot j into its view and tells the view's consumers when `tell`.
    void tellView(int j, bool tell);

    std::vector<SlotCell> cells;                        // by slot
    std::vector<std::uint64_t> untoldBits;              // slots holding a move back, as bits; empty with none
    std::vector<std::uint64_t> entryBits;               // slots with an entry in the table, as bits; empty with none
    std::vector<DataStructures::Value> heldTold;        // by entry: the value the consumers last saw
    int held = 0;                                       // slots holding a move back
    std::vector<std::uint64_t> toldBits;                // slots the last change told, as bits
    int toldCount = 0;                                  // how many
    std::vector<Term*> views;                           // the view of each slot, or null; empty until one is made
};

}  // namespace Vekton_Impl
