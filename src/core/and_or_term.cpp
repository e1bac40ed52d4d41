#include "core/and_or_term.h"

namespace Vekton_Impl {

using DataStructures::Value;

template <bool Absorbing>
AbsorbingCollection<Absorbing>::AbsorbingCollection(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true), active(static_cast<int>(inputs.size()), true) {
    watchesChanges = true;
    start();
}

template <bool Absorbing>
AbsorbingCollection<Absorbing>::AbsorbingCollection(Env* e, std::vector<Term*> in,
                                                    const InputConditions& conditions)
    : Collection(e, std::move(in), false), active(static_cast<int>(inputs.size()), false) {
    watchesChanges = true;
    tieInputs(conditions, active);
    start();
}

template <bool Absorbing>
void AbsorbingCollection<Absorbing>::start() {
    scan();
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
void AbsorbingCollection<Absorbing>::scan() {
    current = Value(!Absorbing);
    witness = -1;
    for (int k = 0; k < active.count; ++k) {
        if (absorbs(active.items()[k])) {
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
void AbsorbingCollection<Absorbing>::noteChange(int i) {
    if (i == pendingWitness || (i == witness && !absorbs(i))) witnessLost = true;
}

template <bool Absorbing>
Value AbsorbingCollection<Absorbing>::evaluate(bool full) {
    previous = current;
    if (full || witnessLost || manyChanged()) {
        scan();
    } else if (pendingValue == Absorbing) {
        absorbBy(pendingWitness);
    } else {
        for (int i : changedInputs) {
            if (active.contains(i) && absorbs(i)) {
                absorbBy(i);
                break;
            }
        }
    }
    settle();
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

template <bool Absorbing>
Value AbsorbingCollection<Absorbing>::evaluateFull() {
    scan();
    settle();
    changedInputs.clear();
    notifyDependents();
    return current;
}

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
    if (i == witness || i == pendingWitness) witnessLost = true;
    schedule();
}

template class AbsorbingCollection<false>;
template class AbsorbingCollection<true>;

}  // namespace Vekton_Impl
