/*
 * Keeps a logical and or or current without rereading every input, by remembering one active input
 * that decides the value. Changes are first noted against that witness; update then rescans, takes
 * the pending witness or walks the changes, and settle empties the notes. Terms, slots and blocks
 * of futures share this path through the reader `in`. Noting must precede updating, or a witness
 * that stopped absorbing would keep the value.
 */
#include "core/and_or_term.h"

#include "core/slot_pass.h"

namespace Vekton_Impl {

using DataStructures::Value;

template <bool Absorbing>
AbsorbingCollection<Absorbing>::AbsorbingCollection(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true), active(static_cast<int>(inputs.size()), true) {
    watchesChanges = true;
    start();
}

// The base registers nothing here, since tieInputs registers just the inputs whose condition
// holds. It must run before start, whose scan covers only `active`.
template <bool Absorbing>
AbsorbingCollection<Absorbing>::AbsorbingCollection(Env* e, std::vector<Term*> in,
                                                    const InputConditions& conditions)
    : Collection(e, std::move(in), false), active(static_cast<int>(inputs.size()), false), conditioned(true) {
    watchesChanges = true;
    tieInputs(conditions, active);
    start();
}

// The column is the sole entry of `inputs`, while `active` holds slot numbers.
template <bool Absorbing>
AbsorbingCollection<Absorbing>::AbsorbingCollection(Env* e, SlotsOf of)
    : Collection(e, {of.column}, true),
      active(of.column->slots()->size(), true),
      slots(std::make_unique<SlotReader<>>(of.column->slots())) {
    start();
}

template <bool Absorbing>
void AbsorbingCollection<Absorbing>::start() {
    if (!slots) scan(TermInputs(inputs.data()));
    else scan(slots->inputs(inputs.data()));
    settle();
    changedInputs.clear();
    previous = current;
}

template <bool Absorbing>
Value AbsorbingCollection<Absorbing>::reduceFutures(const FutureValues& values) {
    for (const Value& v : values.values) {
        if (v.toBool() == Absorbing) return Value(Absorbing);
    }
    return Value(!Absorbing);
}

template <bool Absorbing>
void AbsorbingCollection<Absorbing>::absorbBy(long long i) {
    current = Value(Absorbing);
    witness = i;
}

template <bool Absorbing>
template <class Inputs>
void AbsorbingCollection<Absorbing>::scan(const Inputs& in) {
    current = Value(!Absorbing);
    witness = -1;
    for (int k = 0; k < active.count; ++k) {
        if (absorbs(in, active.items()[k])) {
            absorbBy(active.items()[k]);
            return;
        }
    }
}

template <bool Absorbing>
void AbsorbingCollection<Absorbing>::settle() {
    if (current.toBool() != Absorbing) witness = -1;
    pendingValue = !Absorbing;
    witnessLost = false;
    pendingWitness = -1;
}

template <bool Absorbing>
template <class Inputs, class Changes>
void AbsorbingCollection<Absorbing>::update(const Inputs& in, const Changes& changes, bool full) {
    // With a capacity of 10 the limit is 10 / 3 = 3, so four changes bring a scan. The lost flag
    // is tested before the pending witness, which may itself be the input that was lost.
    if (full || witnessLost || manyMoved(changes.size())) {
        scan(in);
    } else if (pendingValue == Absorbing) {
        absorbBy(pendingWitness);
    } else {
        // The witness, if there is one, still absorbs here, so finding nothing rightly leaves
        // current alone. In an or over false, true, true with witness 1, input 1 turning false is
        // noted as lost instead, and the scan finds input 2.
        for (std::size_t c = 0; c < changes.size(); ++c) {
            const int i = changes[c];
            if (active.contains(i) && absorbs(in, i)) {
                absorbBy(i);
                break;
            }
        }
    }
    settle();
}

template <bool Absorbing>
Value AbsorbingCollection<Absorbing>::evaluate(bool full) {
    previous = current;
    if (!slots) {
        update(TermInputs(inputs.data()), changedInputs, full);
    } else {
        // A slot's change is noted when its column tells it, as a term's when it reports.
        const SlotsAsInputs<> in = slots->inputs(inputs.data());
        // The limit equals the third that manyMoved tests, so the entries of a longer list are
        // never read.
        const ColumnChanges changes = slots->changes(changedInputs, static_cast<std::size_t>(active.capacity) / 3);
        noteChanges(in, changes);
        update(in, changes, full);
    }
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

// Futures must run in order, as current and witness carry from one to the next; a future without
// changes repeats the value before it.
template <bool Absorbing>
void AbsorbingCollection<Absorbing>::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes,
                                                    Value* out, long width) {
    for (long k = 0; k < width; ++k) {
        const ColumnChanges& given = changes[k];
        if (given.count > 0) {
            const ColumnInputs in(sources, k);
            // In a block each input has one value per future: the value it was told with.
            noteChanges(in, given);
            update(in, given, false);
            changedInputs.clear();
        }
        out[k].storeFrom(current);
    }
}

// The term's own fields serve as scratch for each slot, so they are saved and restored around the
// pass. The pending fields need no saving, since settle empties them after each update.
template <bool Absorbing>
void AbsorbingCollection<Absorbing>::evaluateSlots(const SlotPass& pass) {
    const Value keptCurrent = current;
    const long long keptWitness = witness;
    const bool keptLost = witnessLost;
    pass.run([this](const SlotInputs& in, const ColumnChanges& changes, Value& value, double* state, bool full) {
        current = value;
        witness = static_cast<long long>(state[0]);
        // Without conditions nothing is pending between evaluations but the notes of the changes,
        // taken here as a copy of the slot would take them when told.
        witnessLost = false;
        if (!full) noteChanges(in, changes);
        update(in, changes, full);
        value.storeFrom(current);
        state[0] = static_cast<double>(witness);
    });
    current = keptCurrent;
    witness = keptWitness;
    witnessLost = keptLost;
}

template <bool Absorbing>
Value AbsorbingCollection<Absorbing>::evaluateFull() {
    if (!slots) scan(TermInputs(inputs.data()));
    else scan(slots->inputs(inputs.data()));
    settle();
    changedInputs.clear();
    notifyDependents();
    return current;
}

// An input already active schedules nothing. Of several absorbing inputs switched on, the last is
// kept as pending, which suffices because one witness decides the value.
template <bool Absorbing>
void AbsorbingCollection<Absorbing>::activate(int i) {
    if (!enlist(active, i)) return;
    if (absorbs(i)) {
        pendingValue = Absorbing;
        pendingWitness = i;
    }
    schedule();
}

template <bool Absorbing>
void AbsorbingCollection<Absorbing>::deactivate(int i) {
    if (!delist(active, i)) return;
    // No replacement is sought here; the next evaluation scans once, however many witnesses went.
    if (i == witness || i == pendingWitness) witnessLost = true;
    schedule();
}

template class AbsorbingCollection<false>;
template class AbsorbingCollection<true>;

}  // namespace Vekton_Impl
