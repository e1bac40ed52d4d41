#include "core/sum.h"

#include <algorithm>
#include <cmath>

#include "core/cancellation.h"

namespace Vekton_Impl {

using DataStructures::Value;

Sum::Sum(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true), active(static_cast<int>(inputs.size()), true), pendingDelta(0LL, 0) {
    evaluate(true);
    previous = current;
}

Sum::Sum(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false), active(static_cast<int>(inputs.size()), false), pendingDelta(0LL, 0) {
    tieInputs(conditions, active);
    evaluate(true);
    previous = current;
}

Value Sum::evaluate(bool full) {
    previous = current;
    if (full || manyChanged()) {
        addActive();
    } else {
        // Largest magnitude that entered the update: rounding errors are
        // relative to it, so a result far below it is recomputed.
        double scale = std::max(std::fabs(current.toDouble()), pendingScale);
        for (int i : changedInputs) {
            const Term* t = inputs[i];
            current += t->current - t->previous;
            scale = std::max({scale, std::fabs(t->current.toDouble()), std::fabs(t->previous.toDouble())});
        }
        current += pendingDelta;
        if (lostDigits(current, scale)) addActive();
    }
    pendingDelta = Value(0LL, 0);
    pendingScale = 0;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

void Sum::addActive() {
    current = Value(0LL, 0);
    for (int k = 0; k < active.count; ++k) current += inputs[active.items[k]]->current;
}

Value Sum::evaluateFull() {
    previous = current;
    current = Value(0LL, 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (active.contains(static_cast<int>(i))) current += inputs[i]->current;
    }
    pendingDelta = Value(0LL, 0);
    pendingScale = 0;
    changedInputs.clear();
    notifyDependents();
    return current;
}

void Sum::activate(int i) {
    if (!enlist(active, i)) return;
    pend(inputs[i]->current);
    schedule();
}

void Sum::deactivate(int i) {
    if (!delist(active, i)) return;
    pend(negate(inputs[i]->current));
    schedule();
}

void Sum::pend(const Value& v) {
    pendingDelta += v;
    pendingScale = std::max({pendingScale, std::fabs(v.toDouble()), std::fabs(pendingDelta.toDouble())});
}

}  // namespace Vekton_Impl
