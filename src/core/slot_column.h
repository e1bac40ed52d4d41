#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/collection.h"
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
//
// The column of a kind whose inputs switch keeps each slot's switching
// state (SlotSwitches) and is a row of each input's condition in every
// slot. It stays registered with every input; a change reaches a slot only
// where the input was on there when it was reported, as it reaches a copy
// in that slot only while registered with it; a switch in a slot takes the
// input's value there as its consumers saw it then, and updates the slot
// even where no input changed.
class SlotColumn : public DynamicCompositeTerm {
public:
    // The column of `kind` (a composite of the main environment, whose form
    // the slots take) in env, `slots` slots, over the input terms by
    // position: one term (shared, or a column of slots) or `slots` terms,
    // one per slot; registers with each term and evaluates every slot
    // afresh. `switches`: the slots' switching state where the kind's inputs
    // switch (Composite::slotSwitches), else null.
    SlotColumn(Env* env, Composite* kind, const std::vector<std::vector<Term*>>& inputs, int slots,
               std::unique_ptr<SlotSwitches> switches = nullptr);

    // For a kind whose inputs switch: ties input i of slot j to its
    // condition in `conditionsOf(j)` as row j * (number of inputs) + i,
    // switching it on where the condition holds, lies above the conditions
    // and evaluates every slot afresh.
    void tie(const std::function<std::unique_ptr<InputConditions>(int)>& conditionsOf);
    // Switches on the input and slot of row `row` (see tie).
    void activate(int row) override;
    // Switches off the input and slot of row `row`.
    void deactivate(int row) override;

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

#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // Slots a column checks against copies of its kind, the first ones.
    static constexpr int checkedSlots = 8;
    // Leaves the checks due.
    ~SlotColumn() override;
    // Checks the first slots against `copies` of the kind, copy j made over
    // the inputs' terms for slot j and evaluated from the heap beside the
    // column: after each propagation that evaluates the column (see
    // checkSlots), registered with its environment.
    void checkAgainst(std::vector<Term*> copies);
    // Stops the process with a text naming the kind where a checked slot's
    // value or undefined mark, or the value its consumers last saw, differs
    // from its copy's; then waits for the column's next evaluation.
    void checkSlots();
#endif

private:
    // Where a registration of this column leads: the input position, and the
    // slot of a term standing for one slot (-1 for an input of every slot).
    struct Origin {
        int position;
        int slot;
    };

    // A switch of an input in a slot since the last evaluation.
    struct Switch {
        int slot;
        int position;
        int reportsBefore;  // the changes reported before it
    };
    // What the column of a kind whose inputs switch keeps beside its slots.
    struct Switched {
        std::unique_ptr<SlotSwitches> states;  // each slot's switching state
        std::vector<std::uint64_t> on;         // the inputs on in each slot: bits by slot, input after input
        int wordsPerInput = 0;                 // words of `on` per input
        std::vector<Switch> log;               // the switches since the last evaluation, in order
        std::vector<int> starts;               // scratch: where each slot's switches begin in bySlot
        std::vector<int> bySlot;               // scratch: the switches (into log) grouped by slot, in order
        std::vector<unsigned char> flips;      // scratch by position: the slot's switches not passed yet, odd or even
        std::size_t mostSwitches = 0;          // most switches one evaluation of the current window logged
        int windowEvaluations = 0;             // evaluations in the current window
    };

    // Every slot afresh, each previous value its current one.
    void startSlots();
    // Switches on or off the input and slot of row `row`, noting the switch.
    void switchRow(int row, bool on);
    // A pass over every slot, reading this column's slots, state and inputs,
    // settling each slot's move where `settles` (see SlotPass).
    SlotPass pass(bool settles, bool holdsBack);
    // Every slot afresh by the kind's update, settled where `settles`.
    void evaluateEverySlot(bool settles, bool holdsBack);
    // Updates each slot that a change reported or a switch since the last
    // evaluation reached, by its changes in order of report.
    void evaluateChangedSlots(bool holdsBack);
    // Lists the slots that the changes since the last evaluation reached and
    // each one's changes in order of report (updatedSlots, changeStarts,
    // changeLists), where every changed input holds one value or a column
    // and no input switches.
    void listColumnChanges();
    // The same where inputs switch or a term standing for one slot changed
    // (`single`), with the switches and each slot's own changes merged in.
    void listMergedChanges(bool single);
    // Groups the switches by slot in order (Switched::starts and bySlot).
    void groupSwitches();
    // True when input `position` is on in slot j.
    bool isOn(int j, int position) const { return (switched->on[onWord(j, position)] >> (j & 63)) & 1u; }
    // The word of `Switched::on` holding input `position` in slot j.
    std::size_t onWord(int j, int position) const {
        return static_cast<std::size_t>(position) * static_cast<std::size_t>(switched->wordsPerInput) +
               static_cast<std::size_t>(j >> 6);
    }
    // Notes input `position` on (`on`) or off in slot j.
    void noteSwitch(int j, int position, bool on);
    // The s-th switch grouped by slot.
    const Switch& switchAt(int s) const {
        return switched->log[static_cast<std::size_t>(switched->bySlot[static_cast<std::size_t>(s)])];
    }
    // Forgets the changes and switches since the last evaluation.
    void forgetChanges();
    // Counts an evaluation that logged `switches` switches; at the end of a
    // window of evaluations, frees the scratch of switches beyond what the
    // window needed (a burst of switches, as when the slots take other
    // futures, leaves none behind; evaluations that switch as much keep it).
    void trimSwitchScratch(std::size_t switches);

    Composite* kind;                  // the term whose update each slot runs
    SlotStore store;                  // the slots' values
    std::vector<SlotSource> sources;  // by input position
    std::vector<Origin> origins;      // by registration (index into `inputs`)
    std::vector<double> state;        // the kind's per-slot state, `words` per slot
    std::vector<int> changeLists;     // scratch: the updated slots' changes, slot after slot, as positions by report
    std::vector<int> changeStarts;    // scratch: where each updated slot's changes begin in changeLists, and the end
    std::vector<int> updatedSlots;    // scratch: the slots updated, ascending
    std::vector<int> changePositions;             // scratch: the input position of each change reported
    std::vector<const SlotStore*> changeColumns;  // scratch: the column telling each change; null: one value
    std::vector<int> everySlot;       // scratch: the changes reaching every slot's input, in order of report
    std::vector<int> bySlot;          // scratch: the changes of single slots, grouped by slot, in order of report
    std::vector<int> slotStarts;      // scratch: where each slot's group begins in bySlot; empty without terms per slot
    int words;                        // state words per slot
    std::unique_ptr<Switched> switched;  // null for a kind whose inputs never switch
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // Marks the column due for checkSlots once its environment's propagation ends.
    void dueForCheck();

    std::vector<Term*> slotCopies;  // copy j stands for slot j; empty when unchecked
    bool checkDue = false;          // evaluated since the last check
#endif
};

}  // namespace Vekton_Impl
