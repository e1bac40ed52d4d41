#pragma once

#include <memory>
#include <vector>

#include "core/collection.h"
#include "core/future_values.h"
#include "core/slot_reader.h"
#include "core/undefined_tally.h"
#include "core/value_order.h"

namespace Vekton_Impl {

// Orders of the extreme terms: the start value that stands for "no input"
// and the strict comparison that lets a value replace another, in the
// ranking of value_order.h (by more than 1e-7 when a double is involved,
// exactly between integers, NaN below every number).
struct Largest {
    static DataStructures::Value start() { return DataStructures::Value(-1e20, 0); }
    static bool beats(const DataStructures::Value& x, const DataStructures::Value& y) { return ranksAbove(x, y); }
    // beats between two doubles neither of which is NaN.
    static bool numberBeats(double x, double y) { return x > y + DataStructures::orderMargin; }
};
struct Smallest {
    static DataStructures::Value start() { return DataStructures::Value(1e20, 0); }
    static bool beats(const DataStructures::Value& x, const DataStructures::Value& y) { return ranksBelow(x, y); }
    // beats between two doubles neither of which is NaN.
    static bool numberBeats(double x, double y) { return y > x + DataStructures::orderMargin; }
};

// The extreme of the active inputs under Order, or its input position when
// Positional (current is then `witness` as a defined long long, -1 when no
// input beats the start value). Between evaluations `extreme` is the value
// of the active input `witness` as last seen, `pendingBest` / `pendingWitness`
// the best input switched on since. Any change of the pending witness and
// the switch-off of either set `mustRecompute`, which forces a full scan, and
// so does a changed witness whose value at the evaluation the extreme beats
// (an input is evaluated once per propagation, so that is its value when
// told; a variable told twice ends where a scan would); changed inputs
// switched off before the evaluation are skipped. Scans other than a from-scratch
// evaluation read the values the consumers were told, so the extreme is
// always an input's told value. Ties keep the incumbent; a full scan
// takes the first of tied inputs in active-set order. The extreme carries
// the flag of the input it came from; an extreme over the futures
// (`overFutures`, inputs that never switch) is undefined while any input is.
template <class Order, bool Positional>
class ExtremeTerm : public Collection {
public:
    // Every input active and registered; computes the first value.
    ExtremeTerm(Env* env, std::vector<Term*> inputs, bool overFutures = false);
    // Input i counts while its condition holds; computes the first value.
    ExtremeTerm(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);
    // Over every slot of a column of scenario slots, each slot an active
    // input, registered once with the column; computes the first value.
    ExtremeTerm(Env* env, SlotsOf of, bool overFutures = false);

    // Full scan, or the pending best and the changed inputs that beat the extreme.
    DataStructures::Value evaluate(bool full) override;
    // Full scan, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Updates future after future: within a block no condition switches an input.
    bool hasColumnForm() const override { return true; }
    // Updates as evaluate(false) by each future's changes, in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // Without conditions, a slot keeps its witness beside its value, and for
    // a position the extreme as well; -1 (no slot form) with conditions.
    int slotStateWords() const override;
    // Updates each slot's extreme and witness as evaluate updates the term's.
    void evaluateSlots(const SlotPass& pass) override;
    // Without conditions, the update reads its inputs and its own state alone.
    bool updatesAlone() const override { return !conditioned; }
    // Ties keep the incumbent: challengers taken in another order may leave another witness.
    bool readsChangeOrder(int count) const override {
        return count >= 2 && !manyMoved(static_cast<std::size_t>(count));
    }
    // Switches input i on; a new best one becomes the pending witness.
    void activate(int i) override;
    // Switches input i off; switching off a witness forces a scan.
    void deactivate(int i) override;

    Corrobane::IndexSet active;         // active input positions
    DataStructures::Value extreme;      // best active value; the start value when none beats it
    DataStructures::Value pendingBest;  // best value switched on since the last evaluation
    bool mustRecompute = false;         // the next evaluation scans in full
    bool conditioned = false;           // conditions switch the inputs
    int witness = -1;                   // active input holding `extreme`; -1: none
    int pendingWitness = -1;            // input holding pendingBest; -1: none
    std::unique_ptr<SlotReader<>> slots;  // where the inputs are the slots of a column: how it reads them
    std::unique_ptr<UndefinedTally> undefinedInputs;  // over the futures: the undefined inputs

protected:
    // The best of the values in order, the start value for none; undefined when any value is.
    static DataStructures::Value reduce(const FutureValues& values);

private:
    // A change of the pending witness, read before it, forces a scan.
    void noteChange(int i) override;
    // True when `count` changes are more than a third of the inputs (of the slots, over a column).
    bool manyMoved(std::size_t count) const { return count >= static_cast<std::size_t>(fewestMany()); }
    // The fewest changes that are more than a third of the inputs.
    int fewestMany() const { return active.capacity / 3 + 1; }
    // True when a changed input is the witness and the extreme beats its value now.
    template <class Inputs, class Changes>
    bool witnessUnseated(const Inputs& in, const Changes& changes) const;
    // The update of evaluate by the changed inputs `changes` (the change
    // list or ColumnChanges), reading the inputs through `in` (TermInputs,
    // ColumnInputs or SlotInputs); leaves the change list alone.
    template <class Inputs, class Changes>
    void update(const Inputs& in, const Changes& changes, bool full);
    // Scans the active inputs' values as valueOf(i, fresh) reads them, through `in`.
    template <class Inputs>
    void scan(const Inputs& in, bool fresh);
    // Takes input i's value v when it beats the extreme.
    void challengeBy(int i, const DataStructures::Value& v);
    // Clears the pending fields and sets current from the extreme; leaves the change list alone.
    void settle();
    // The block of evaluateColumn where every future that changes scans in
    // full (many inputs moved), each future's scan side by side; false, and
    // nothing evaluated, where some future would update otherwise or where
    // the block has no change.
    bool scanColumns(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out, long width);
};

// The largest active input (the double -1e20 over none).
class MaxTerm : public ExtremeTerm<Largest, false> {
public:
    using ExtremeTerm::ExtremeTerm;
    // The largest value over the futures, the double -1e20 for none; undefined when any is.
    static DataStructures::Value reduceFutures(const FutureValues& values) { return reduce(values); }
};

// The position of the largest active input (-1 over none).
class ArgmaxTerm : public ExtremeTerm<Largest, true> {
public:
    using ExtremeTerm::ExtremeTerm;
};

// The position of the smallest active input (-1 over none).
class ArgminTerm : public ExtremeTerm<Smallest, true> {
public:
    using ExtremeTerm::ExtremeTerm;
};

extern template class ExtremeTerm<Largest, false>;
extern template class ExtremeTerm<Smallest, false>;
extern template class ExtremeTerm<Largest, true>;
extern template class ExtremeTerm<Smallest, true>;

}  // namespace Vekton_Impl
