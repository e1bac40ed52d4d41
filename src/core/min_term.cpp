/*
 * Keeps the lowest value among the active inputs, along with the witness, the position that
 * supplied it. Between evaluations, input changes and switches only record a candidate or demand a
 * rescan. The next evaluation lowers the value from those records or scans the active inputs, then
 * settle clears them.
 */
#include "core/min_term.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

const Value noMinimum(1e20, 0);

}  // namespace

MinTerm::MinTerm(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true), active(static_cast<int>(inputs.size()), true), pendingMin(noMinimum) {
    evaluate(true);
    previous = current;
}

void MinTerm::scan() {
    current = noMinimum;
    witness = -1;
    for (int k = 0; k < active.count; ++k) undercutBy(active.items[k]);
}

void MinTerm::undercutBy(int i) {
    // On a tie the earlier witness stays.
    if (inputs[i]->current < current) {
        current = inputs[i]->current;
        witness = i;
    }
}

void MinTerm::settle() {
    pendingMin = noMinimum;
    pendingWitness = -1;
    mustRecompute = false;
}

void MinTerm::inputChanged(int i) {
    if (i >= 0) {
        changedInputs.push_back(i);
        // A witness that moved without undercutting the value may no longer be
        // the lowest, and the value no longer its value.
        if (i == pendingWitness || (i == witness && !(inputs[i]->current < current))) mustRecompute = true;
    }
    schedule();
}

Value MinTerm::evaluate(bool full) {
    previous = current;
    if (full || mustRecompute || manyChanged()) {
        scan();
    } else {
        // Without a rescan the minimum can only fall, so candidates suffice: at 5, with inputs of
        // 7 and 3 switched on, pendingMin is 3 and becomes the value.
        if (pendingMin < current) {
            current = pendingMin;
            witness = pendingWitness;
        }
        for (int i : changedInputs) {
            if (active.contains(i)) undercutBy(i);
        }
    }
    settle();
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value MinTerm::evaluateFull() {
    previous = current;
    scan();
    settle();
    changedInputs.clear();
    notifyDependents();
    return current;
}

void MinTerm::activate(int i) {
    if (!enlist(active, i)) return;
    if (inputs[i]->current < pendingMin) {
        pendingMin = inputs[i]->current;
        pendingWitness = i;
    }
    schedule();
}

void MinTerm::deactivate(int i) {
    if (!delist(active, i)) return;
    // No runner-up is remembered, so losing the lowest input takes a scan to find the next one.
    if (i == witness || i == pendingWitness) mustRecompute = true;
    schedule();
}

}  // namespace Vekton_Impl
