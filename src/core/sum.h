#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "core/active_inputs.h"
#include "core/collection.h"
#include "core/compensated_sum.h"
#include "core/input_order.h"
#include "core/touched_inputs.h"

namespace Vekton_Impl {

// The sum of the active inputs. Between evaluations, current is the sum the
// collection last computed and the pending delta the net value of the inputs
// switched on (added) and off (subtracted) since; a changed input adds its
// move current - previous. Which inputs are active and the pending delta are
// made with the first switch (a conditioned sum makes them when built): a
// sum whose inputs never switch has every input active, in input order, and
// carries neither. The update is exact in integer arithmetic; a double
// update that cancels values far larger than its result, or that is no
// longer finite, is redone in full. Both the running total and the pending
// delta are compensated (CompensatedTotal): they keep the digits each
// addition rounds away, so many small moves and switches cannot drift the
// sum. The running total is `current` itself: between evaluations it is the
// total the digits belong to. An undefined contribution keeps the sum
// undefined while its input holds it: a change away from an undefined value,
// or its switch-off, recomputes the sum in full.
//
// A conditioned sum of an environment whose futures blocks evaluate
// (Collection::evaluatesFuturesInBlocks) adds the moves of an incremental
// update, and the switches waiting for it, in input order, whatever order
// the propagation reported them in: its value is a function of which inputs
// changed or switched and of their values, which a block of futures knows
// without replaying the propagation's order. Such a sum counts the inputs
// switched with those changed, each input once: where together they are
// more than a third of the inputs, the update recomputes in full, which
// reads fewer values than adding them one by one. An input both switched
// and changed counts once because the block and the heap need not both
// hear of its change: the heap does not where the switch-off comes first.
//
// A sum of fewer than three inputs whose inputs never switch (PairSum) keeps
// no digits: any change is more than a third of its inputs, so every update
// with a change recomputes it, and the update without one leaves the digits
// those of `current` afresh. It makes them beside the switching state if an
// input is ever switched.
template <bool KeepsDigits>
class SumOf : public Collection {
public:
    // Every input active and registered; computes the first value.
    SumOf(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    SumOf(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);

    // Full sum of the active inputs in input order, or the changed inputs' moves plus the pending delta.
    DataStructures::Value evaluate(bool full) override;
    // Full sum in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Without switched inputs, sums future after future.
    bool hasColumnForm() const override { return !switching; }
    // Updates by the changed inputs (or in full) in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // A slot keeps its value and the digits of its running total.
    int slotStateWords() const override { return KeepsDigits ? 2 : 0; }
    // Updates each slot's total and digits as evaluate updates the sum's,
    // with the slot's switches where the inputs switch.
    void evaluateSlots(const SlotPass& pass) override;
    // Where the inputs switch, which are on in each slot and the switches pending there.
    std::unique_ptr<SlotSwitches> slotSwitches(int slots) override;
    // Where every future adds every input afresh, the inputs' doubles are added.
    bool foldsColumns() const override { return !switching; }
    // The sum reads its inputs and its own totals alone.
    bool updatesAlone() const override { return true; }
    // An incremental update of two or more moves adds them in order, unless in input order.
    bool readsChangeOrder(int count) const override {
        return count >= 2 && !manyChanged(static_cast<std::size_t>(count)) && !(switching && switching->inInputOrder);
    }
    // Evaluates from a block's columns wherever its propagation is replayed.
    bool updatesFromColumns() const override { return true; }
    // The incremental update of evaluate(false) over the inputs `in`, telling nobody.
    void evaluateFromColumns(const ColumnInputs& in) override;
    // Switches input i on: its value joins the pending delta.
    void activate(int i) override;
    // Switches input i off: its value leaves through the pending delta.
    void deactivate(int i) override;
    // Switches input i on or off with the value `seen` through the pending delta.
    bool switchWith(int i, bool on, const DataStructures::Value& seen, bool registers) override;
    // switchWith for each of the list, the change list read once; the
    // values wait where they are until an update reads them.
    void switchEachWith(InputSwitch* list, int count, bool on) override;
    // Switches the inputs at once where the next update recomputes in full,
    // or where it adds in input order and their switches fit among those waiting.
    bool switchWordsWith(const InputWords& positions, bool on, const DataStructures::Value* const* seen,
                         std::uint64_t* changed) override;
    // False once the changes and switches make the next update recompute in full.
    bool readsSwitchedValues() const override;
    // Reads the values of the switches that wait.
    void settleSwitches() override;
    // Where the inputs switch: the next update recomputes in full, reading no switch.
    bool noteManyChanged() override;

private:
    // switchWith; where `ownChanges`, the sum's change list tells whether the
    // next update recomputes in full (not so for a scenario slot's switch).
    bool switchInput(int i, bool on, const DataStructures::Value& seen, bool registers, bool ownChanges);
    using Digits = CompensatedDigits<>;
    // Where digits are not kept.
    struct NoDigits {};
    // The contribution of the inputs switched since the last evaluation.
    // Once the changes (or the inputs switched or changed, where counted)
    // are more than a third of the inputs, the next update recomputes in
    // full and reads no delta: the switches after that leave it alone.
    struct Pending {
        CompensatedTotal<> delta;  // net contribution of switched inputs
        double scale = 0;          // largest magnitude that entered the delta
        // The update recomputes in full: switches were left out of the delta, or many changes went unlisted.
        bool dropped = false;
    };
    // A switch whose value has not entered the pending delta yet.
    struct Deferred {
        const DataStructures::Value* seen;  // where the input's value as its consumers saw it stays
        int position;                       // the input's position
        bool on;                            // switched on, else off
    };
    // What a sum whose inputs switch keeps.
    struct Switching {
        // Over n inputs, all active when `full`, else none; see inInputOrder.
        Switching(int n, bool full, bool inInputOrder = false)
            : active(n, full), inInputOrder(inInputOrder), order(inInputOrder ? n : 0), touched(inInputOrder ? n : 0) {}
        ActiveInputs active;                                       // active input positions
        // Moves and switches are added in input order: every switch waits
        // in `deferred` (its value copied to `copies` where its place may
        // change) until an update reads it.
        bool inInputOrder;
        std::unique_ptr<DataStructures::Value[]> copies;           // by entry of `deferred`, made with the first copy
        InputOrder order;                                          // where inInputOrder: the switches and moves in order
        // Where inInputOrder: the inputs switched or changed since the last evaluation.
        TouchedInputs touched;
        Pending pending;                                           // switches since the last evaluation
        // The switches of batches since then that follow those in `pending`,
        // in order: they enter it only where an update reads it, their values
        // read from where the batches left them. The first
        // `waiting` entries hold them (room for one per input, made with the
        // first; a scenario slot's state never makes it).
        std::unique_ptr<Deferred[]> deferred;
        int waiting = 0;
        std::conditional_t<KeepsDigits, NoDigits, Digits> running;  // a pair sum's digits
    };

    // The switching state of every scenario slot, lent to the sum one slot at a time.
    class SlotStates;
    // Whether an update may find switched inputs, or knows their switching state absent.
    enum class Switches { never, possibly };
    // evaluateSlots, the update compiled for S.
    template <Switches S>
    void updateSlots(const SlotPass& pass);

    static const Pending none;  // the pending state of a sum without one

    // The switching state, made on first use with every input active.
    Switching& switchingState() { return switching ? *switching : madeSwitchingState(); }
    // Makes the switching state with every input active.
    Switching& madeSwitchingState();
    // Adds the switch of an input on or off with the value `seen` to `pending`.
    [[gnu::always_inline]] static void addSwitch(Pending& pending, bool on, const DataStructures::Value& seen);
    // Adds the deferred switches of `state` to its pending delta (in input
    // order where it keeps it), unless dropped, and empties them.
    static void settleDeferred(Switching& state);
    // True once the changes, or the inputs switched or changed where
    // `state` counts them (as far as it has counted), are more than a third
    // of the inputs: the next update recomputes in full.
    bool manyTouched(const Switching& state) const {
        return manyChanged(changedInputs.size()) || manyChanged(state.touched.distinct());
    }
    // True when the next update recomputes in full, the touched inputs of
    // `state` caught up with the change list where it counts them.
    bool recomputesNext(Switching& state);
    // Makes the room of `state.deferred`, one entry per input.
    void makeDeferredRoom(Switching& state) const;
    // The digits of current: the kept ones, or those of current afresh, set in `fresh`.
    Digits& digits(Digits& fresh);
    // Drops the carried digits: current is the total afresh.
    void resetDigits();
    // current := the sum updated by the changed inputs `changes` (the
    // change list or ColumnChanges, taken in input order when `inOrder`)
    // and the pending delta, or in full when `full` or when many changed,
    // reading the inputs through `in` (TermInputs or ColumnInputs).
    // Inlined, so that the evaluation one future at a time makes no call for it.
    // With Switches::never the sum's inputs have never switched: the
    // switching state is not read.
    template <Switches S = Switches::possibly, class Inputs, class Changes>
    [[gnu::always_inline]] void update(const Inputs& in, const Changes& changes, bool full, bool inOrder);
    // previous := current, then update and an empty pending delta.
    template <class Inputs>
    void step(const Inputs& in, bool full);
    // current := the sum of the active inputs in input order, each its
    // current value when `fresh`, else the value its consumers last saw.
    template <class Inputs>
    void addActive(const Inputs& in, bool fresh);
    // out[k] := the sum of every input in future k of a block, for each k,
    // as addActive forms it in that future: the inputs are added one after
    // another across the block, each column read along its length; current
    // and its digits are left as the last future's sum leaves them.
    void addColumns(const ColumnSource* sources, DataStructures::Value* out, long width);
    // Widens the scale of `pending` to a switched input's value and its delta.
    static void widenPendingScale(Pending& pending, const DataStructures::Value& v);
    // Empties the pending delta and the change list.
    void clearPending();
    // Empties the pending delta.
    void resetPending();

    std::conditional_t<KeepsDigits, Digits, NoDigits> running;  // the digits the updates of current rounded away
    std::unique_ptr<Switching> switching;                       // null until an input first switches
};

extern template class SumOf<true>;
extern template class SumOf<false>;

// The sum that keeps its digits.
using Sum = SumOf<true>;
// The sum of fewer than three inputs that never switch.
using PairSum = SumOf<false>;

// The sum of the inputs, every input active: a PairSum for fewer than three.
Term* makeSum(Env* env, const std::vector<Term*>& inputs);

}  // namespace Vekton_Impl
