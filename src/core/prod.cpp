#include "core/prod.h"

#include <cmath>

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

bool isZero(const Value& v) { return std::fabs(v.toDouble()) < DataStructures::valueTolerance; }

}  // namespace

Prod::Prod(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true), active(static_cast<int>(inputs.size()), true), pendingFactor(1LL, 0) {
    evaluate(true);
    previous = current;
}

Prod::Prod(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false), active(static_cast<int>(inputs.size()), false), pendingFactor(1LL, 0) {
    tieInputs(conditions, active);
    evaluate(true);
    previous = current;
}

template <typename Position>
void Prod::multiplyOut(int n, Position p) {
    current = Value(1LL, 0);
    for (int k = 0; k < n; ++k) {
        const int i = p(k);
        if (i < 0) continue;
        const Value& v = inputs[i]->current;
        if (isZero(v)) {
            current = Value(0LL, 0);
            return;
        }
        current *= v;
    }
}

bool Prod::ratioMissing() const {
    for (int i : changedInputs) {
        if (std::fabs(inputs[i]->previous.toDouble()) < DataStructures::orderMargin) return true;
    }
    return false;
}

Value Prod::evaluate(bool full) {
    previous = current;
    if (full || mustRecompute || manyChanged() || isZero(current) || ratioMissing()) {
        multiplyOut(active.count, [this](int k) { return active.items[k]; });
    } else {
        bool zero = false;
        for (int i : changedInputs) {
            const Value& v = inputs[i]->current;
            if (isZero(v)) {
                current = Value(0LL, 0);
                zero = true;
                break;
            }
            current *= v / inputs[i]->previous;
        }
        if (!zero) current *= pendingFactor;
    }
    pendingFactor = Value(1LL, 0);
    mustRecompute = false;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value Prod::evaluateFull() {
    previous = current;
    multiplyOut(static_cast<int>(inputs.size()), [this](int k) { return active.contains(k) ? k : -1; });
    pendingFactor = Value(1LL, 0);
    mustRecompute = false;
    changedInputs.clear();
    notifyDependents();
    return current;
}

void Prod::activate(int i) {
    if (!enlist(active, i)) return;
    const Value& v = inputs[i]->current;
    pendingFactor *= isZero(v) ? Value(0LL, 0) : v;
    schedule();
}

void Prod::deactivate(int i) {
    if (!delist(active, i)) return;
    const Value& v = inputs[i]->current;
    if (isZero(v)) mustRecompute = true;
    else pendingFactor /= v;
    schedule();
}

}  // namespace Vekton_Impl
