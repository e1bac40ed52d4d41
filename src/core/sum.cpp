#include "core/sum.h"

#include <algorithm>
#include <cmath>

#include "core/cancellation.h"

namespace Vekton_Impl {

using DataStructures::Value;

const Sum::Pending Sum::none;

Sum::Sum(Env* e, std::vector<Term*> in) : Collection(e, std::move(in), true) {
    evaluate(true);
    previous = current;
}

Sum::Sum(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false),
      switching(std::make_unique<Switching>(static_cast<int>(inputs.size()), false)) {
    tieInputs(conditions, switching->active);
    evaluate(true);
    previous = current;
}

Value Sum::evaluate(bool full) {
    previous = current;
    if (full || manyChanged()) {
        addActive(full);
    } else {
        // Largest magnitude that entered the update: rounding errors are
        // relative to it, so a result far below it is recomputed.
        const Pending& switched = switching ? switching->pending : none;
        double scale = std::max(std::fabs(current.toDouble()), switched.scale);
        for (int i : changedInputs) {
            const Term* t = inputs[i];
            running.move(current, t->current, t->previous);
            scale = std::max({scale, std::fabs(t->current.toDouble()), std::fabs(t->previous.toDouble())});
        }
        running.merge(current, switched.delta.total, switched.delta.digits);
        if (lostDigits(current, scale)) addActive(false);
    }
    clearPending();
    if (!full) notifyDependents();
    return current;
}

void Sum::addActive(bool fresh) {
    current = Value(0LL, 0);
    if (switching) {
        const Corrobane::IndexSet& active = switching->active;
        const int* members = active.items();
        for (int k = 0; k < active.count; ++k) current += valueOf(members[k], fresh);
    } else {
        for (int i = 0; i < static_cast<int>(inputs.size()); ++i) current += valueOf(i, fresh);
    }
    running.reset(current);
}

Value Sum::evaluateFull() {
    previous = current;
    current = Value(0LL, 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!switching || switching->active.contains(static_cast<int>(i))) current += inputs[i]->current;
    }
    running.reset(current);
    clearPending();
    notifyDependents();
    return current;
}

void Sum::activate(int i) {
    if (!enlist(switchingState().active, i)) return;
    switching->pending.delta.add(inputs[i]->seen());
    widenPendingScale(inputs[i]->seen());
    schedule();
}

void Sum::deactivate(int i) {
    if (!delist(switchingState().active, i)) return;
    switching->pending.delta.subtract(inputs[i]->seen());
    widenPendingScale(inputs[i]->seen());
    schedule();
}

void Sum::widenPendingScale(const Value& v) {
    Pending& p = switchingState().pending;
    p.scale = std::max({p.scale, std::fabs(v.toDouble()), std::fabs(p.delta.toDouble())});
}

Sum::Switching& Sum::switchingState() {
    if (!switching) switching = std::make_unique<Switching>(static_cast<int>(inputs.size()), true);
    return *switching;
}

void Sum::clearPending() {
    if (switching) {
        switching->pending.delta.reset(Value(0LL, 0));
        switching->pending.scale = 0;
    }
    changedInputs.clear();
}

}  // namespace Vekton_Impl
