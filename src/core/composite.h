#pragma once

#include <memory>
#include <vector>

#include "ZORBELIB/inline_list.h"
#include "core/column_inputs.h"
#include "core/slot_switches.h"
#include "core/term.h"
#include "core/value.h"

namespace Vekton_Impl {

class ConditionRows;
class SlotPass;
struct LostValues;

// A composite's inputs: one or two kept inside the composite, more on the heap.
using InputList = Corrobane::InlineList<Term*, 2>;

// A node with ordered inputs. Between evaluations `changedInputs` lists the
// positions reported changed since the last evaluation, in order of report,
// repeats kept; every evaluation empties it. The environment evaluates a
// scheduled composite after all of its scheduled inputs (it is deeper), so
// each changed input's `previous` is the value this composite last saw.
// Every composite is a term, so a composite term has one node, one vptr and
// one env; a composite without a value of its own (a Function) never sets,
// tells or takes registrations on its term part.
class Composite : public Term {
public:
    // The term part holds initial; then attaches to env, raises depth and
    // layer above the inputs, replaces inputs of another layer by their
    // copies on this one, and registers with each input when
    // registerAsDependent (else one slot 0 per input).
    Composite(Env* env, std::vector<Term*> inputs, const DataStructures::Value& initial, bool registerAsDependent);
    // Withdraws its registrations after a failed construction (see
    // Env::dropFailedComposite); otherwise leaves the inputs alone.
    ~Composite() override;

    // Records input i as changed (when i >= 0; a kind that watches its
    // changes then takes its own note) and asks to be scheduled. Every
    // notification calls it, so it is inline, beside the scheduling it
    // calls, in engine/env.h.
    inline void inputChanged(int inputIndex);
    // Records input i as changed, as inputChanged does, without asking to be scheduled.
    void noteInputChanged(int inputIndex) {
        changedInputs.push_back(inputIndex);
        if (watchesChanges) noteChange(inputIndex);
    }
    // Records the inputs list[0..n) as changed, in order, as noteInputChanged does one by one.
    void noteInputsChanged(const int* list, std::size_t n) {
        changedInputs.append(list, n);
        if (!watchesChanges) return;
        for (std::size_t j = 0; j < n; ++j) noteChange(list[j]);
    }
    // Records that more than a third of the inputs changed without listing
    // them, where the kind can: its next evaluation recomputes in full, as
    // after manyChanged(). False, and nothing recorded, where it cannot.
    virtual bool noteManyChanged() { return false; }
    // Recomputes the value, incrementally unless full; full tells nobody.
    virtual DataStructures::Value evaluate(bool full) = 0;
    // Recomputes from scratch, resets the bookkeeping and tells dependents.
    virtual DataStructures::Value evaluateFull() = 0;
    // True when evaluateColumn stands for evaluate(false) future after future.
    virtual bool hasColumnForm() const { return false; }
    // Evaluates `width` consecutive futures as evaluate(false) would, future
    // k with the changed inputs changes[k] (none: not evaluated), reading the
    // inputs from `sources` (by input position) and telling nobody: out[k]
    // takes the value of future k. On entry `current` and out[-1] hold the
    // value before the block; the caller sets current and previous afterwards.
    virtual void evaluateColumn(const ColumnSource*, const ColumnChanges*, DataStructures::Value*, long) {}
    // Words of state the slot form of this kind keeps per scenario slot
    // beside the slot's value (SlotColumn); -1 for a kind without one.
    virtual int slotStateWords() const { return -1; }
    // Evaluates each scenario slot of `pass` as evaluate(full) evaluates a
    // copy of this composite there (SlotPass::run): the slot's value and
    // state (slotStateWords words) are updated by the changes that reached
    // it, or afresh, reading its inputs. Leaves this composite as it was.
    virtual void evaluateSlots(const SlotPass&) {}
    // The switching state of `slots` scenario slots, every input off in
    // each, for the slot form of a kind whose inputs switch (its
    // evaluateSlots then updates the slot SlotSwitches::enter made its own);
    // null for a kind whose inputs never switch.
    virtual std::unique_ptr<SlotSwitches> slotSwitches(int) { return nullptr; }
    // True when evaluateFromColumns stands for evaluate(false) where a block
    // of futures replays a future's propagation.
    virtual bool updatesFromColumns() const { return false; }
    // evaluate(false) in one future of a block, reading the inputs from its
    // columns (`in`) and telling nobody.
    virtual void evaluateFromColumns(const ColumnInputs&) {}
    // True when evaluateColumn may fold its inputs' doubles (ColumnSource::reals) where they are given.
    virtual bool foldsColumns() const { return false; }
    // True when an update by `count` changed inputs reads their order, so
    // that its rounding may depend on it.
    virtual bool readsChangeOrder(int) const { return false; }
    // True when evaluate(false) tells only this composite's own consumers and
    // keeps its inputs and registrations, so that a block of futures without
    // its column form may evaluate it future by future between the columns.
    virtual bool keepsItsLinks() const { return true; }
    // Appends to `leaves` the leaves a kind sets results in besides its
    // value (a function's results, an order statistic's position). Where it
    // has some, evaluate(false) reads only its inputs and its own state,
    // keeps its registrations and tells only its own consumers and through
    // those leaves, so that a block of futures may evaluate it future by
    // future between the columns, the leaves holding columns.
    virtual void resultLeaves(std::vector<Term*>&) const {}
    // The rows whose dependents evaluate(false) switches on and off (a
    // condition's), or null: besides them it tells nobody.
    virtual const ConditionRows* switchedRows() const { return nullptr; }
    // The inputs whose registrations evaluate(false) moves, as bits by input
    // position (inputs 0..31): a block of futures evaluating the column form
    // follows them with `links` and `linksAfter` and leaves them with
    // `settleLinks`. 0 for a kind that keeps its links.
    virtual unsigned movingLinks() const { return 0; }
    // The inputs registered with now, as bits by input position.
    virtual unsigned links() const { return 0; }
    // The inputs registered with after evaluate(false) in the inputs `in`,
    // when `before` were registered with. It reads only the inputs outside
    // `movingLinks`, which stay registered, and gives the same for values
    // between which no move is passed on (Term::passesOn): between the
    // evaluations, the registrations are those it gives for the inputs now.
    virtual unsigned linksAfter(const ColumnInputs&, unsigned before) const { return before; }
    // made[k + 1] := linksAfter(the inputs `sources` in future k of a block, made[k]) for each k below `width`.
    virtual void linksAcross(const ColumnSource* sources, unsigned* made, long width) const;
    // Leaves the registrations as evaluations future by future would have:
    // registered with `after`, those in `remade` registered afresh (the
    // newest in their lists); true when a registration moved.
    virtual bool settleLinks(unsigned, unsigned) { return false; }
    // True when evaluate(false) reads only the inputs and this composite's
    // own state, empties the change list, tells only its own consumers and
    // cannot fail, so that a propagation trace may replay it.
    virtual bool updatesAlone() const { return false; }
    // Recomputes from scratch without telling anyone, when the environment
    // refreshes every kept value after a search.
    virtual void refresh() { evaluate(true); }
    // Recomputes from scratch without telling anyone after a failed step,
    // whose changes may have reached some consumers and not others.
    virtual void recompute() { refresh(); }
    // Marks undefined, in `lost`, every value this composite gives (its own,
    // its result leaves, and any other results it sets) and the stores it
    // fills: it has no value at the assignment, its recomputation or one of
    // its inputs having failed. Tells nobody.
    virtual void loseValues(LostValues& lost);
    // Composite form: attaches unattached inputs, then enters the composite
    // in the environment's composite tables and takes its id.
    void setEnv(Env* env) override;

    // Frees this composite's registrations with its inputs, the last input first; every slot becomes 0.
    void detachInputs();
    // Registers with input `position` (none for an input without a list) and keeps the slot.
    void joinInput(int position);
    // Frees the slot held with input `position` and forgets it.
    void leaveInput(int position);
    // Registers afresh with input `position`, the newest of its list, where
    // it is not the newest already; true when the registration moved.
    bool rejoinInput(int position);
    // Sets the depth here and in the environment's table.
    void setDepth(int d);
    // Sets the layer here and in the environment's table.
    void setLayer(int l);
    // True when more than a third of the inputs were reported since the
    // last evaluation (repeats counted): the incremental update then gives
    // way to a full recomputation.
    bool manyChanged() const { return manyChanged(changedInputs.size()); }
    // True when `count` reported changes are more than a third of the inputs.
    bool manyChanged(std::size_t count) const { return count > inputs.size() / 3; }
    // True when every future of a block of `width` reports changes to more
    // than a third of the inputs: each recomputes in full.
    bool manyChangedThroughout(const ColumnChanges* changes, long width) const {
        for (long k = 0; k < width; ++k)
            if (changes[k].count == 0 || !manyChanged(changes[k].size())) return false;
        return true;
    }
    // True when every future of a block of `width` reports a change.
    static bool changedThroughout(const ColumnChanges* changes, long width) {
        for (long k = 0; k < width; ++k)
            if (changes[k].count == 0) return false;
        return true;
    }

    InputList inputs;                              // ordered inputs; an entry may be null
    Corrobane::InlineList<int, 2> dependentSlots;  // slot held in each input's list; 0: none
    Corrobane::InlineList<int, 2> changedInputs;   // reported positions since last evaluation
    // Last, so that a derived class's first small field takes the room after it.
    int id = -1;  // position in the environment's composite list

protected:
    // The kind's own note of the change of input i, just recorded; called
    // only while `watchesChanges`, which the kind sets first when made.
    virtual void noteChange(int) {}

    bool watchesChanges = false;  // noteChange follows every recorded change
};

}  // namespace Vekton_Impl
