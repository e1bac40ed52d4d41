#include "stochastic/extremes.h"

namespace Vekton_Impl {

using DataStructures::Value;

template <class Order, bool Positional>
ExtremeTerm<Order, Positional>::ExtremeTerm(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true),
      active(static_cast<int>(inputs.size()), true),
      extreme(Order::start()),
      pendingBest(Order::start()) {
    watchesChanges = true;
    evaluate(true);
    previous = current;
}

template <class Order, bool Positional>
ExtremeTerm<Order, Positional>::ExtremeTerm(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false),
      active(static_cast<int>(inputs.size()), false),
      extreme(Order::start()),
      pendingBest(Order::start()) {
    watchesChanges = true;
    tieInputs(conditions, active);
    evaluate(true);
    previous = current;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::scan(bool fresh) {
    extreme = Order::start();
    witness = -1;
    for (int k = 0; k < active.count; ++k) challengeBy(active.items()[k], valueOf(active.items()[k], fresh));
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::challengeBy(int i, const Value& v) {
    if (Order::beats(v, extreme)) {
        extreme = v;
        witness = i;
    }
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::settle() {
    pendingBest = Order::start();
    pendingWitness = -1;
    mustRecompute = false;
    changedInputs.clear();
    if (Positional) current = Value(static_cast<long long>(witness), 0);
    else current = extreme;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::noteChange(int i) {
    // The pending best was read before this change, and a witness that
    // moved without beating the extreme may no longer hold it.
    if (i == pendingWitness || (i == witness && !Order::beats(inputs[i]->current, extreme))) mustRecompute = true;
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::evaluate(bool full) {
    previous = current;
    if (full || mustRecompute || manyChanged()) {
        scan(full);
    } else {
        if (Order::beats(pendingBest, extreme)) {
            extreme = pendingBest;
            witness = pendingWitness;
        }
        for (int i : changedInputs) {
            if (active.contains(i)) challengeBy(i, inputs[i]->current);
        }
    }
    settle();
    if (!full) notifyDependents();
    return current;
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::evaluateFull() {
    previous = current;
    scan(true);
    settle();
    notifyDependents();
    return current;
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::activate(int i) {
    if (!enlist(active, i)) return;
    if (Order::beats(inputs[i]->seen(), pendingBest)) {
        pendingBest = inputs[i]->seen();
        pendingWitness = i;
    }
    schedule();
}

template <class Order, bool Positional>
void ExtremeTerm<Order, Positional>::deactivate(int i) {
    if (!delist(active, i)) return;
    if (i == witness || i == pendingWitness) mustRecompute = true;
    schedule();
}

template <class Order, bool Positional>
Value ExtremeTerm<Order, Positional>::reduce(const FutureValues& values) {
    Value best = Order::start();
    for (const Value& v : values.values) {
        if (Order::beats(v, best)) best = v;
    }
    return best;
}

template class ExtremeTerm<Largest, false>;
template class ExtremeTerm<Smallest, false>;
template class ExtremeTerm<Largest, true>;
template class ExtremeTerm<Smallest, true>;

}  // namespace Vekton_Impl
