#pragma once

#include <memory>
#include <vector>

#include "core/collection.h"
#include "core/future_values.h"
#include "core/slot_reader.h"

namespace Vekton_Impl {

// The logical and (Absorbing = false) or or (Absorbing = true) of the active
// inputs: the value is the absorbing truth value while some active input has
// it, else its opposite; always a defined bool. Between evaluations `witness`
// is an active input holding the absorbing value (-1 when the value is the
// other one), and `pendingWitness` an input switched on with the absorbing
// value since (`pendingValue` records that one was). A change or switch-off of
// either witness that may invalidate it sets `witnessLost`, which forces a
// full scan; changed inputs switched off before the evaluation are skipped.
template <bool Absorbing>
class AbsorbingCollection : public Collection {
public:
    // Every input active and registered; computes the first value.
    AbsorbingCollection(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    AbsorbingCollection(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);
    // Over every slot of a column of scenario slots, each slot an active
    // input, registered once with the column; computes the first value.
    AbsorbingCollection(Env* env, SlotsOf of);

    // Full scan, or the pending witness, or the first changed input that absorbs.
    DataStructures::Value evaluate(bool full) override;
    // Full scan, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Updates future after future: within a block no condition switches an input.
    bool hasColumnForm() const override { return true; }
    // Takes each future's changes as told, then updates as evaluate(false), in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // Without conditions, a slot keeps its witness beside its value; -1 (no slot form) with conditions.
    int slotStateWords() const override { return conditioned ? -1 : 1; }
    // Updates each slot's value and witness as evaluate updates the term's.
    void evaluateSlots(const SlotPass& pass) override;
    // The first changed input that absorbs becomes the witness: the order decides which.
    bool readsChangeOrder(int count) const override {
        return count >= 2 && !manyMoved(static_cast<std::size_t>(count));
    }
    // Switches input i on; an absorbing input becomes the pending witness.
    void activate(int i) override;
    // Switches input i off; switching off a witness loses it.
    void deactivate(int i) override;
    // The absorbing value when some future's value has it, else its opposite.
    static DataStructures::Value reduceFutures(const FutureValues& values);

    Corrobane::IndexSet active;      // active input positions
    bool pendingValue = !Absorbing;  // Absorbing once an absorbing input was switched on
    bool witnessLost = false;        // the next evaluation scans in full
    bool conditioned = false;        // conditions switch the inputs
    long long witness = -1;          // active input holding the absorbing value; -1: none
    long long pendingWitness = -1;   // absorbing input switched on since the last evaluation
    std::unique_ptr<SlotReader<>> slots;  // where the inputs are the slots of a column: how it reads them

private:
    // A witness that may no longer absorb is lost.
    void noteChange(int i) override { noteChange(TermInputs(inputs.data()), i); }
    // noteChange reading the inputs through `in` (TermInputs, ColumnInputs or SlotInputs).
    template <class Inputs>
    void noteChange(const Inputs& in, int i) {
        if (i == pendingWitness || (i == witness && !absorbs(in, i))) witnessLost = true;
    }
    // True when `count` changes are more than a third of the inputs (of the slots, over a column).
    bool manyMoved(std::size_t count) const { return count > static_cast<std::size_t>(active.capacity) / 3; }
    // Notes each change `changes` lists as told, reading the inputs through
    // `in`, unless they are many: a full scan then takes no note.
    template <class Inputs>
    void noteChanges(const Inputs& in, const ColumnChanges& changes) {
        if (manyMoved(changes.size())) return;
        for (std::size_t c = 0; c < changes.size(); ++c) noteChange(in, changes[c]);
    }
    // True when input i's value is the absorbing truth value.
    bool absorbs(int i) const { return absorbs(TermInputs(inputs.data()), i); }
    // absorbs reading the inputs through `in`.
    template <class Inputs>
    static bool absorbs(const Inputs& in, int i) {
        return in.current(i).toBool() == Absorbing;
    }
    // current := the absorbing value, decided by input i.
    void absorbBy(long long i);
    // The update of evaluate by the changed inputs `changes` (the change
    // list or ColumnChanges), reading the inputs through `in`; leaves the
    // change list alone.
    template <class Inputs, class Changes>
    void update(const Inputs& in, const Changes& changes, bool full);
    // Scans the active inputs for the first absorbing one, through `in`.
    template <class Inputs>
    void scan(const Inputs& in);
    // Clears the pending fields and the witness of a non-absorbing value.
    void settle();
    // First value from the active inputs, as the last evaluation.
    void start();
};

// The logical and of the active inputs; true over none.
class AndTerm : public AbsorbingCollection<false> {
public:
    using AbsorbingCollection<false>::AbsorbingCollection;
};

// The logical or of the active inputs; false over none.
class OrTerm : public AbsorbingCollection<true> {
public:
    using AbsorbingCollection<true>::AbsorbingCollection;
};

}  // namespace Vekton_Impl
