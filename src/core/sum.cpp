#include "core/sum.h"

#include <algorithm>
#include <cmath>

#include "core/cancellation.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Adds x to the compensated pair (sum, carry): sum takes the rounded result
// and carry the digits rounding dropped (Neumaier's step).
void addCompensated(double& sum, double& carry, double x) {
    const double t = sum + x;
    carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
}

}  // namespace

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
        double sum = runningSum;
        double carry = runningCarry;
        for (int i : changedInputs) {
            const Term* t = inputs[i];
            current += t->current - t->previous;
            const double now = t->current.toDouble();
            const double before = t->previous.toDouble();
            addCompensated(sum, carry, now);
            addCompensated(sum, carry, -before);
            scale = std::max({scale, std::fabs(now), std::fabs(before)});
        }
        current += pendingDelta;
        addCompensated(sum, carry, pendingDelta.toDouble());
        if (current.isDouble()) {
            current.assignDouble(sum + carry);
            runningSum = sum;
            runningCarry = carry;
        } else {
            keepRunning();
        }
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
    keepRunning();
}

void Sum::keepRunning() {
    runningSum = current.toDouble();
    runningCarry = 0;
}

Value Sum::evaluateFull() {
    previous = current;
    current = Value(0LL, 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (active.contains(static_cast<int>(i))) current += inputs[i]->current;
    }
    keepRunning();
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
