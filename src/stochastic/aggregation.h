#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/collection.h"
#include "core/compensated_sum.h"
#include "core/future_values.h"
#include "core/slot_reader.h"
#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

// Which evaluation forms a running aggregate's value: the full branch of
// evaluate (active-set order), its incremental branch, or evaluateFull
// (input order). Some rules clamp rounding residue in the incremental pass.
enum class Pass { scan, incremental, fromScratch };

// A running aggregate over the active inputs, for Rules that keep sums of
// per-input contributions. Between evaluations `runningSum` holds the
// contributions of the active inputs as they stood at the last evaluation,
// and `pendingDelta` those of the inputs switched on minus those switched
// off since. A changed input adds c(current) - c(previous): an input that
// changes and is switched off leaves -c(old), one switched on and then
// changed leaves c(new), so the sums are exact between evaluations in
// integer arithmetic. An undefined contribution keeps the sums undefined
// while its input holds it: a change away from an undefined value, or its
// switch-off, recomputes them in full, as more than a third of the inputs
// reporting does. A double update whose result cancels down to a small
// fraction of the contributions that entered it has lost the digits that
// matter (a root of it would magnify the loss) and is redone in full, as
// is one that is no longer finite (an infinite contribution came or went).
// The sums are compensated running totals (CompensatedTotal), so the moves
// of a long search cannot drift them away from a fresh summation.
//
// A Rule provides `Sums` (the accumulator), `zero()`, `pendingFor(sums)`
// (empty sums to collect what is switched in and out beside `sums`, in the
// same frame, so that their sizes compare), `add(sums, x)`,
// `remove(sums, x)`, `move(sums, now, before)`, `merge(sums, pending)`,
// `value(sums, active count, input count, pass)`, the size of a
// contribution to the sums `magnitude(sums, x)` and of the sums `size(sums)`, and
// `cancelled(sums, active count, scale)`.
template <class Rule>
class RunningAggregate : public Collection {
public:
    using Sums = typename Rule::Sums;

    // Every input active and registered; computes the first value.
    RunningAggregate(Env* env, std::vector<Term*> inputs)
        : Collection(env, std::move(inputs), true),
          active(static_cast<int>(this->inputs.size()), true),
          runningSum(Rule::zero()),
          pendingDelta(Rule::zero()) {
        evaluate(true);
        previous = current;
    }
    // Over every slot of a column of scenario slots, each slot an active
    // input, registered once with the column; computes the first value.
    RunningAggregate(Env* env, SlotsOf of)
        : Collection(env, {of.column}, true),
          active(of.column->slots()->size(), true),
          runningSum(Rule::zero()),
          pendingDelta(Rule::zero()),
          slots(std::make_unique<SlotReader<>>(of.column->slots())) {
        evaluate(true);
        previous = current;
    }
    // Input i counts while its condition holds; computes the first value.
    RunningAggregate(Env* env, std::vector<Term*> inputs, const InputConditions& conditions)
        : Collection(env, std::move(inputs), false),
          active(static_cast<int>(this->inputs.size()), false),
          runningSum(Rule::zero()),
          pendingDelta(Rule::zero()),
          switches(true) {
        tieInputs(conditions, active);
        evaluate(true);
        previous = current;
    }

    // Full sums in active-set order, or the changed inputs' moves plus the pending delta.
    DataStructures::Value evaluate(bool full) override {
        previous = current;
        if (!slots) {
            settle(update(TermInputs(inputs.data()), changedInputs, full));
        } else {
            // The told slots are listed only where the update reads them, not where it scans.
            const std::size_t most = full ? 0 : static_cast<std::size_t>(elements()) / 3;
            settle(update(slots->inputs(inputs.data()), slots->changes(changedInputs, most), full));
        }
        if (!full) notifyDependents();
        return current;
    }
    // Without switched inputs, aggregates future after future.
    bool hasColumnForm() const override { return !switches; }
    // Updates by the changed inputs in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override {
        for (long k = 0; k < width; ++k) {
            if (changes[k].count > 0) settle(update(ColumnInputs(sources, k), changes[k], false));
            out[k].storeFrom(current);
        }
    }
    // An incremental update of two or more moves adds them in order.
    bool readsChangeOrder(int count) const override {
        return count >= 2 && !manyMoved(static_cast<std::size_t>(count));
    }
    // The aggregate reads its inputs and its own sums alone.
    bool updatesAlone() const override { return true; }
    // Full sums in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override {
        previous = current;
        if (!slots) addInOrder(TermInputs(inputs.data()));
        else addInOrder(slots->inputs(inputs.data()));
        settle(Pass::fromScratch);
        notifyDependents();
        return current;
    }
    // Switches input i on: its contribution joins the pending delta.
    void activate(int i) override {
        if (!enlist(active, i)) return;
        Rule::add(pendingDelta, inputs[i]->seen());
        pendingScale = std::max(pendingScale, Rule::magnitude(pendingDelta, inputs[i]->seen()));
        schedule();
    }
    // Switches input i off: its contribution leaves through the pending
    // delta, or an undefined one by a full recomputation.
    void deactivate(int i) override {
        if (!delist(active, i)) return;
        undefinedLeft = undefinedLeft || inputs[i]->seen().undefined != 0;
        Rule::remove(pendingDelta, inputs[i]->seen());
        pendingScale = std::max(pendingScale, Rule::magnitude(pendingDelta, inputs[i]->seen()));
        schedule();
    }

    Corrobane::IndexSet active;  // active input positions
    Sums runningSum;             // contributions of the active inputs at the last evaluation
    Sums pendingDelta;           // net contributions of switched inputs since

private:
    // runningSum := the sums updated by the changed inputs `changes` (the
    // change list or ColumnChanges) and the pending delta, or in full when
    // `full` or when many changed, reading the inputs through `in`
    // (TermInputs or ColumnInputs); returns the pass that formed them.
    template <class Inputs, class Changes>
    [[gnu::always_inline]] Pass update(const Inputs& in, const Changes& changes, bool full) {
        if (full || manyMoved(changes.size()) || undefinedLeft) {
            addActive(in, full);
            return Pass::scan;
        }
        double scale = std::max(pendingScale, Rule::size(runningSum));
        for (std::size_t c = 0; c < changes.size(); ++c) {
            const DataStructures::Value& now = in.current(changes[c]);
            const DataStructures::Value& before = in.previous(changes[c]);
            // An undefined part cannot be taken back out of the sums.
            if (before.undefined != 0) {
                addActive(in, false);
                return Pass::scan;
            }
            Rule::move(runningSum, now, before);
            scale = std::max({scale, Rule::magnitude(runningSum, now), Rule::magnitude(runningSum, before)});
        }
        Rule::merge(runningSum, pendingDelta);
        // The merged sums count too: their rounding is what the value keeps.
        scale = std::max(scale, Rule::size(runningSum));
        if (!Rule::cancelled(runningSum, active.count, scale)) return Pass::incremental;
        addActive(in, false);
        return Pass::scan;
    }
    // runningSum := the current values' contributions of the active inputs in input order.
    template <class Inputs>
    void addInOrder(const Inputs& in) {
        runningSum = Rule::zero();
        for (int i = 0; i < elements(); ++i) {
            if (active.contains(i)) Rule::add(runningSum, in.current(i));
        }
    }
    // The number of inputs aggregated: the slots of the column, else the input terms.
    int elements() const { return slots ? slots->values() : static_cast<int>(inputs.size()); }
    // True when `count` changes are too many for an incremental update.
    bool manyMoved(std::size_t count) const { return count > static_cast<std::size_t>(elements()) / 3; }
    // runningSum := the contributions of the active inputs in active-set
    // order, each its current value when `fresh`, else the value its
    // consumers last saw (see Collection::valueOf).
    // Kept out of line: the incremental update that falls back on it stays small where it is inlined.
    template <class Inputs>
    [[gnu::noinline]] void addActive(const Inputs& in, bool fresh) {
        runningSum = Rule::zero();
        const int* items = active.items();
        if (fresh) {
            for (int k = 0; k < active.count; ++k) Rule::add(runningSum, in.current(items[k]));
        } else {
            for (int k = 0; k < active.count; ++k) Rule::add(runningSum, in.seen(items[k]));
        }
    }
    // current from the sums; the pending delta and the change list emptied.
    void settle(Pass pass) {
        current = Rule::value(runningSum, active.count, elements(), pass);
        pendingDelta = Rule::pendingFor(runningSum);
        pendingScale = 0;
        undefinedLeft = false;
        changedInputs.clear();
    }

    double pendingScale = 0;  // largest contribution that entered the pending delta
    bool undefinedLeft = false;  // an undefined contribution was switched off since the last evaluation
    bool switches = false;    // made with conditions that switch its inputs
    std::unique_ptr<SlotReader<>> slots;  // where the inputs are the slots of a column: how it reads them
};

// Fraction of the contributions' size below which an incremental double
// result is recomputed.
constexpr double cancellationFraction = 1e-6;

// Sums of one contribution c(x) in a single running total that continues in
// doubles past the 64-bit range (WideTotal); the base of the single-sum rules.
template <DataStructures::Value (*Contribution)(const DataStructures::Value&)>
struct ContributionSum {
    using Sums = WideTotal;
    static Sums zero() { return Sums(); }
    static Sums pendingFor(const Sums&) { return Sums(); }
    static void add(Sums& s, const DataStructures::Value& x) { s.add(Contribution(x)); }
    static void remove(Sums& s, const DataStructures::Value& x) { s.subtract(Contribution(x)); }
    static void move(Sums& s, const DataStructures::Value& now, const DataStructures::Value& before) {
        s.move(Contribution(now), Contribution(before));
    }
    static void merge(Sums& s, const Sums& pending) { s.merge(pending); }
    static double magnitude(const Sums&, const DataStructures::Value& x) {
        return std::fabs(Contribution(x).toDouble());
    }
    static double size(const Sums& s) { return std::fabs(s.toDouble()); }
    static bool cancelled(const Sums& s, int, double scale);
};

template <DataStructures::Value (*Contribution)(const DataStructures::Value&)>
bool ContributionSum<Contribution>::cancelled(const Sums& s, int, double scale) {
    return s.total.isDouble() && !(std::fabs(s.toDouble()) >= cancellationFraction * scale && std::isfinite(s.toDouble()));
}

// The value itself, as a contribution.
inline DataStructures::Value itself(const DataStructures::Value& x) { return x; }

// The running total, from `start`, of the contributions of the values over
// the futures: the sum a scenario reducer forms.
inline WideTotal futureTotal(const FutureValues& values,
                             DataStructures::Value (*contribution)(const DataStructures::Value&),
                             const DataStructures::Value& start) {
    WideTotal s;
    s.reset(start);
    for (const DataStructures::Value& y : values.values) s.add(contribution(y));
    return s;
}

// Sets a negative v to zero in its own kind, keeping its flag (rounding
// residue of a running sum of non-negative contributions).
inline void clampAtZero(DataStructures::Value& v) {
    if (!(v.toDouble() < 0)) return;
    if (v.isDouble()) v.assignDouble(0.0);
    else v.assignInteger(0);
}

// Sets a negative running total to zero in its own kind, keeping its flag.
inline void clampAtZero(WideTotal& s) {
    if (!(s.toDouble() < 0)) return;
    DataStructures::Value v = s.total;
    clampAtZero(v);
    s.reset(v);
}

}  // namespace Vekton_Impl
