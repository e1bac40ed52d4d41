#include "stochastic/threshold_index.h"

#include <cmath>

namespace Vekton_Impl {

using DataStructures::Value;

ThresholdIndex::ThresholdIndex(Env* env, std::vector<Term*> in, int dir)
    : Collection(env, std::move(in), true), active(static_cast<int>(inputs.size()), true), direction(dir) {
    watchesChanges = true;
    evaluate(true);
    previous = current;
}

bool ThresholdIndex::meets(const Value& x, const Value& t, int direction) {
    if (direction > 0) return !(x < t);
    if (direction < 0) return !(x > t);
    return std::fabs(x.toDouble() - t.toDouble()) < DataStructures::valueTolerance;
}

void ThresholdIndex::noteChange(int i) {
    if (i == 0) thresholdChanged = true;
}

void ThresholdIndex::recount() {
    const Value& t = inputs[0]->current;
    matchCount = 0;
    for (int j = 0; j < active.count; ++j) {
        const int i = active.items()[j];
        if (i != 0 && meets(inputs[i]->current, t, direction)) ++matchCount;
    }
}

Value ThresholdIndex::share() const {
    const int m = active.count - (active.contains(0) ? 1 : 0);
    if (m == 0) return Value(0LL, 0);
    return Value(static_cast<double>(matchCount) / static_cast<double>(m), 0);
}

Value ThresholdIndex::evaluate(bool full) {
    previous = current;
    if (full || thresholdChanged || manyChanged()) {
        recount();
    } else {
        const Value& t = inputs[0]->current;
        matchCount += pendingMatches;
        for (int i : changedInputs) {
            if (i == 0) continue;
            const bool now = meets(inputs[i]->current, t, direction);
            const bool before = meets(inputs[i]->previous, t, direction);
            matchCount += static_cast<long long>(now) - static_cast<long long>(before);
        }
    }
    current = share();
    pendingMatches = 0;
    thresholdChanged = false;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value ThresholdIndex::evaluateFull() {
    previous = current;
    recount();
    current = share();
    pendingMatches = 0;
    thresholdChanged = false;
    changedInputs.clear();
    notifyDependents();
    return current;
}

void ThresholdIndex::activate(int i) {
    if (!enlist(active, i)) return;
    if (i == 0)
        thresholdChanged = true;
    else if (meets(inputs[i]->current, inputs[0]->current, direction))
        ++pendingMatches;
    schedule();
}

void ThresholdIndex::deactivate(int i) {
    if (!delist(active, i)) return;
    if (i == 0)
        thresholdChanged = true;
    else if (meets(inputs[i]->current, inputs[0]->current, direction))
        --pendingMatches;
    schedule();
}

Value ThresholdIndex::reduceFutures(const Value& threshold, const FutureValues& values, int direction) {
    long long count = 0;
    for (const Value& x : values.values) {
        if (meets(x, threshold, direction)) ++count;
    }
    return Value(count, 0) / Value(static_cast<long long>(values.values.size()), 0);
}

}  // namespace Vekton_Impl
