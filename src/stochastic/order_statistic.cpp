/*
 * Selects the value at a given place in sorted order, or the mean up to that place, and publishes
 * the chosen input position through a companion term. An evaluation passes the changed inputs to
 * update, which either runs select or, where the changes leave the chosen value in place, has
 * keepSelection refresh the undefined flag. The same code serves separate inputs and the slots of
 * a column, because it reads both through an input adapter in which index 0 is the selector and
 * index i + 1 is value i. lastPosition links one evaluation to the next.
 */
#include "stochastic/order_statistic.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ZORBELIB/sorting.h"
#include "core/mutable_data.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The place a selector value names: rounded half away from zero. A value
// beyond the int range names a place beyond either end of every list (the
// selection limits it to the nearest end); NaN names place 0.
int placeOf(const Value& v) {
    // 2.5 names place 3 and -2.5 names place -3. The range is tested before the cast, because
    // converting an out-of-range double or NaN to int is undefined behaviour.
    const double r = std::round(v.toDouble());
    if (std::isnan(r)) return 0;
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

// A tail mean averages at least two places.
int tailPlace(int r) { return r <= 0 ? 1 : r; }

}  // namespace

// `position` has to exist before evaluate(true), since the selection writes to it. The count
// leaves out input 0, the selector, while the tally has one entry more because it is indexed by
// input number. Copying current into previous at the end makes the first value look like no move.
template <bool Tail>
OrderStatistic<Tail>::OrderStatistic(Env* env, std::vector<Term*> in, bool large, bool overFutures)
    : CompositeTerm(env, std::move(in), Value(0LL, 0), true),
      valueCount(static_cast<int>(inputs.size()) - 1),
      scratch(static_cast<std::size_t>(valueCount)),
      order(static_cast<std::size_t>(valueCount)),
      position(new MutableData(env, depth + 1, layer, Value(0LL, 0))),
      largest(large) {
    position->deterministic = deterministic;
    if (overFutures) undefinedValues = std::make_unique<UndefinedTally>(valueCount + 1);
    evaluate(true);
    previous = current;
}

// The term has just two inputs here, the selector and the column, so the count comes from the
// column's slots. The slot reader also has to be in place before the first evaluation, which
// chooses its way of reading by it.
template <bool Tail>
OrderStatistic<Tail>::OrderStatistic(Env* env, Term* selector, SlotsOf values, bool large, bool overFutures)
    : CompositeTerm(env, {selector, values.column}, Value(0LL, 0), true),
      valueCount(values.column->slots()->size()),
      scratch(static_cast<std::size_t>(valueCount)),
      order(static_cast<std::size_t>(valueCount)),
      position(new MutableData(env, depth + 1, layer, Value(0LL, 0))),
      largest(large),
      slots(std::make_unique<SlotReader<1>>(values.column->slots())) {
    position->deterministic = deterministic;
    if (overFutures) undefinedValues = std::make_unique<UndefinedTally>(valueCount + 1);
    evaluate(true);
    previous = current;
}

// The chosen value c keeps its place as long as the number of values ranked before it stays the
// same. With c = 5, the moves 3 to 7 and 8 to 2 cancel to a balance of 0 and the selection stands;
// 3 to 7 alone gives 1 and forces a new one.
template <bool Tail>
template <class Inputs, class Changes>
bool OrderStatistic<Tail>::selectionMayMove(const Inputs& in, const Changes& changes) const {
    if (Tail || changes.size() > 4) return true;
    const double c = in.current(lastPosition + 1).toDouble();
    int balance = 0;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const int i = changes[k];
        // A changed selector may name another place, and a change of the chosen input alters c
        // itself.
        if (i == 0 || i == lastPosition + 1) return true;
        const double now = in.current(i).toDouble();
        const double before = in.previous(i).toDouble();
        // A value that ties with c, before or after its move, may swap places with it, so the
        // balance cannot decide.
        if (Corrobane::ranksEqual(before, c) || Corrobane::ranksEqual(now, c)) return true;
        if (Corrobane::ranksBefore(before, c) && Corrobane::ranksBefore(c, now)) ++balance;
        else if (Corrobane::ranksBefore(c, before) && Corrobane::ranksBefore(now, c)) --balance;
    }
    return balance != 0;
}

template <bool Tail>
template <class Inputs>
void OrderStatistic<Tail>::select(const Inputs& in) {
    // The values are copied afresh on each run, because the selection works in place on scratch.
    for (int i = 0; i < valueCount; ++i) {
        const Value& v = in.current(i + 1);
        scratch[i] = v.toDouble();
        if (undefinedValues) undefinedValues->note(i + 1, v);
    }
    const Value& selector = in.current(0);
    int r = placeOf(selector);
    if (Tail) r = tailPlace(r);
    int chosen = 0;
    const double picked = Corrobane::selectInPlace(valueCount, scratch.data(), order.data(), r, chosen, largest, Tail);
    // The selection leaves the inputs of the places up to the chosen one at the front of `order`.
    pickedUndefined = selector.undefined != 0 || in.current(chosen + 1).undefined != 0;
    if (Tail) {
        // The place is limited to the list just as the selection limits it: place 7 among 3 values
        // averages places 0 to 2, so three flags are read through `order`.
        const int last = std::min(std::max(r, 0), valueCount - 1);
        for (int k = 0; k <= last && !pickedUndefined; ++k) pickedUndefined = in.current(order[k] + 1).undefined != 0;
    }
    current = Value(picked, undefinedFlag());
    const Value at(static_cast<long long>(chosen), selector.undefined != 0 ? 1 : 0);
    // The companion is set only when its position or flag differs, so its consumers are not told
    // of an unchanged position.
    if (position->current.toDouble() != chosen || position->current.undefined != at.undefined) position->setValue(at);
    lastPosition = chosen;
}

template <bool Tail>
template <class Inputs, class Changes>
bool OrderStatistic<Tail>::keepSelection(const Inputs& in, const Changes& changes) {
    if (!undefinedValues) return false;
    // Index 0 does not occur here: a changed selector has already made selectionMayMove return
    // true.
    for (std::size_t k = 0; k < changes.size(); ++k) undefinedValues->note(changes[k], in.current(changes[k]));
    if (current.undefined == undefinedFlag()) return false;
    current.undefined = undefinedFlag();
    return true;
}

template <bool Tail>
template <class Inputs, class Changes>
bool OrderStatistic<Tail>::update(const Inputs& in, const Changes& changes, bool full) {
    // An empty change list is no reason to skip a tail mean, because evaluate does not list the
    // changes of a column for it.
    if (!full && !Tail && changes.size() == 0) return false;
    if (!full && !selectionMayMove(in, changes)) return keepSelection(in, changes);
    select(in);
    return true;
}

template <bool Tail>
Value OrderStatistic<Tail>::evaluate(bool full) {
    previous = current;
    // The changes are listed only where a plain statistic reads them.
    const bool selected = !slots ? update(TermInputs(inputs.data()), changedInputs, full)
                                 : update(slots->inputs(inputs.data()),
                                          slots->changes(changedInputs, Tail || full ? 0 : 4), full);
    changedInputs.clear();
    // When neither the selection ran nor the flag moved, the dependents are not told.
    if (selected && !full) notifyDependents();
    return current;
}

// Calls select directly, so the selection runs whatever the change list holds.
template <bool Tail>
Value OrderStatistic<Tail>::evaluateFull() {
    previous = current;
    if (!slots) select(TermInputs(inputs.data()));
    else select(slots->inputs(inputs.data()));
    changedInputs.clear();
    notifyDependents();
    return current;
}

template <bool Tail>
bool OrderStatistic<Tail>::keepsItsLinks() const {
    return position == nullptr || position->dependents.next(0) == 0;
}

template <bool Tail>
void OrderStatistic<Tail>::resultLeaves(std::vector<Term*>& leaves) const {
    if (position != nullptr) leaves.push_back(position);
}

template <bool Tail>
Value OrderStatistic<Tail>::reduceFutures(int k, const FutureValues& values, int large) {
    const int n = static_cast<int>(values.values.size());
    if (n == 0) return Value(0LL, 0);
    std::vector<double> keys(static_cast<std::size_t>(n));
    std::vector<int> index(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keys[i] = values.values[i].toDouble();
    int chosen = 0;
    // For the values 4, 1, 3 counted from the smallest, place 0 gives 1 as a plain statistic; a
    // tail mean raises it to place 1 and gives (1 + 3) / 2 = 2.
    if (Tail) k = tailPlace(k);
    const double picked = Corrobane::selectInPlace(n, keys.data(), index.data(), k, chosen, large != 0, Tail);
    return Value(picked, values.anyUndefined() ? 1 : 0);
}

// The member templates are defined in this source file, so both forms are instantiated here for
// the users of the header.
template class OrderStatistic<false>;
template class OrderStatistic<true>;

}  // namespace Vekton_Impl
