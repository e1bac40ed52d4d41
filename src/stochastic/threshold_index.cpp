/*
 * Keeps a running count of the active inputs that compare favourably with input 0 and turns it
 * into a fraction of the active values. Switches only adjust a pending difference and schedule the
 * term; evaluate then folds that difference and the before-and-after comparisons of changed inputs
 * into the count, or counts afresh. Both constructors run a full evaluation first, so later steps
 * have a count to adjust. Separate input terms and the slots of one column share this code,
 * because inputs are read through a reader passed as a template argument.
 */
#include "stochastic/threshold_index.h"

#include <cmath>

#include "core/value_order.h"

namespace Vekton_Impl {

using DataStructures::Value;

ThresholdIndex::ThresholdIndex(Env* env, std::vector<Term*> in, int dir)
    : Collection(env, std::move(in), true),
      active(static_cast<int>(inputs.size()), true),
      direction(dir),
      undefinedValues(active.capacity) {
    watchesChanges = true;
    evaluate(true);
    // The evaluation left previous at the value from before the first result; levelling the two
    // lets the term start without a change.
    previous = current;
}

ThresholdIndex::ThresholdIndex(Env* env, Term* threshold, SlotsOf values, int dir)
    : Collection(env, {threshold, values.column}, true),
      active(1 + values.column->slots()->size(), true),
      direction(dir),
      undefinedValues(active.capacity),
      slots(std::make_unique<SlotReader<1>>(values.column->slots())) {
    watchesChanges = true;
    evaluate(true);
    previous = current;
}

// Equality is a strict distance test on doubles, so a NaN on either side never meets; the ordered
// directions leave ties and NaN to the ranking helpers.
bool ThresholdIndex::meets(const Value& x, const Value& t, int direction) {
    if (direction > 0) return !ranksBelow(x, t);
    if (direction < 0) return !ranksAbove(x, t);
    return std::fabs(x.toDouble() - t.toDouble()) < DataStructures::valueTolerance;
}

void ThresholdIndex::noteChange(int i) {
    // Every comparison counted so far used the old threshold, so the changed values alone could
    // not correct the count.
    if (i == 0) thresholdChanged = true;
}

template <class Inputs>
void ThresholdIndex::recount(const Inputs& in) {
    const Value& t = in.current(0);
    matchCount = 0;
    for (int j = 0; j < active.count; ++j) {
        const int i = active.items()[j];
        if (i == 0) continue;
        const Value& x = in.current(i);
        if (meets(x, t, direction)) ++matchCount;
        undefinedValues.note(i, x);
    }
}

Value ThresholdIndex::share(const Value& t) const {
    const int undefined = t.undefined != 0 || undefinedValues.any() ? 1 : 0;
    // With positions 0, 1, 2 and 5 active, m is 3, and a matchCount of 2 gives 2/3.
    const int m = active.count - (active.contains(0) ? 1 : 0);
    if (m == 0) return Value(0LL, undefined);
    return Value(static_cast<double>(matchCount) / static_cast<double>(m), undefined);
}

template <class Inputs, class Changes>
void ThresholdIndex::update(const Inputs& in, const Changes& changes, bool full) {
    // A moved threshold, or changes of more than a third of the inputs: a recount.
    if (full || thresholdChanged || changes.size() > static_cast<std::size_t>(active.capacity) / 3) {
        recount(in);
        return;
    }
    const Value& t = in.current(0);
    // A recount skips this addition because it reads the active set as the switches left it.
    matchCount += pendingMatches;
    for (std::size_t c = 0; c < changes.size(); ++c) {
        const int i = changes[c];
        if (i == 0) continue;
        const bool now = meets(in.current(i), t, direction);
        const bool before = meets(in.previous(i), t, direction);
        // With t = 5 and a positive direction, a move from 4 to 6 adds 1 - 0 = 1, and one from 6
        // to 8 adds 1 - 1 = 0.
        matchCount += static_cast<long long>(now) - static_cast<long long>(before);
        undefinedValues.note(i, in.current(i));
    }
}

Value ThresholdIndex::evaluate(bool full) {
    previous = current;
    if (!slots) {
        update(TermInputs(inputs.data()), changedInputs, full);
    } else {
        const bool recounts = full || thresholdChanged;
        // A recount reads no changes, so the limit is 0; otherwise 10 positions give 3, the same
        // third that update tests.
        const std::size_t most = recounts ? 0 : static_cast<std::size_t>(active.capacity) / 3;
        update(slots->inputs(inputs.data()), slots->changes(changedInputs, most), full);
    }
    current = share(inputs[0]->current);
    pendingMatches = 0;
    thresholdChanged = false;
    changedInputs.clear();
    // A full evaluation stays silent here, while evaluateFull recounts and does tell the
    // dependents.
    if (!full) notifyDependents();
    return current;
}

Value ThresholdIndex::evaluateFull() {
    previous = current;
    if (!slots) recount(TermInputs(inputs.data()));
    else recount(slots->inputs(inputs.data()));
    current = share(inputs[0]->current);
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
    if (i != 0) undefinedValues.note(i, inputs[i]->current);
    schedule();
}

void ThresholdIndex::deactivate(int i) {
    if (!delist(active, i)) return;
    if (i == 0)
        thresholdChanged = true;
    else if (meets(inputs[i]->current, inputs[0]->current, direction))
        --pendingMatches;
    // A value that is switched off must no longer make the share undefined.
    if (i != 0) undefinedValues.forget(i);
    schedule();
}

Value ThresholdIndex::reduceFutures(const Value& threshold, const FutureValues& values, int direction) {
    long long count = 0;
    for (const Value& x : values.values) {
        if (meets(x, threshold, direction)) ++count;
    }
    Value share = Value(count, 0) / Value(static_cast<long long>(values.values.size()), 0);
    if (threshold.undefined != 0 || values.anyUndefined()) share.undefined = 1;
    return share;
}

}  // namespace Vekton_Impl
