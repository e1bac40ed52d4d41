#include "core/sum.h"

#include <algorithm>
#include <cmath>

#include "core/cancellation.h"
#include "core/slot_pass.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// total += v, compiled once for every way a sum reads its inputs: which of
// two NaNs an addition keeps hangs on the operand order its compilation
// picks, so that one routine keeps a block's sums those of the terms.
[[gnu::noinline]] void addTo(Value& total, const Value& v) { total += v; }

}  // namespace

template <bool KeepsDigits>
const typename SumOf<KeepsDigits>::Pending SumOf<KeepsDigits>::none;

template <bool KeepsDigits>
SumOf<KeepsDigits>::SumOf(Env* e, std::vector<Term*> in) : Collection(e, std::move(in), true) {
    evaluate(true);
    previous = current;
}

template <bool KeepsDigits>
SumOf<KeepsDigits>::SumOf(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false),
      switching(std::make_unique<Switching>(static_cast<int>(inputs.size()), false, evaluatesFuturesInBlocks())) {
    tieInputs(conditions, switching->active);
    evaluate(true);
    previous = current;
}

template <bool KeepsDigits>
template <typename SumOf<KeepsDigits>::Switches S, class Inputs, class Changes>
inline void SumOf<KeepsDigits>::update(const Inputs& in, const Changes& changes, bool full, bool inOrder) {
    // Read once: no call below makes or drops the switching state.
    Switching* const state = S == Switches::never ? nullptr : switching.get();
    const Pending& switched = state != nullptr ? state->pending : none;
    const std::size_t touched = state != nullptr ? state->touched.distinct() : 0;
    if (full || manyChanged(changes.size()) || manyChanged(touched) || switched.dropped) {
        addActive(in, full);
        return;
    }
    if (state != nullptr && state->waiting > 0) {
        settleDeferred(*state);
        if (switched.dropped) {
            addActive(in, false);
            return;
        }
    }
    // Largest magnitude that entered the update: rounding errors are
    // relative to it, so a result far below it is recomputed.
    double scale = std::max(std::fabs(current.toDouble()), switched.scale);
    Digits fresh;
    Digits& running = digits(fresh);
    // The changes in input order where the sum keeps it (null: as listed).
    const int* ordered =
            inOrder && changes.size() >= 2 ? state->order.sorted(changes, static_cast<int>(changes.size())) : nullptr;
    // The total moves in a local, which no input can alias, and is stored once.
    Value total = current;
    for (std::size_t c = 0; c < changes.size(); ++c) {
        const int position = ordered != nullptr ? ordered[c] : changes[c];
        const Value& now = in.current(position);
        const Value& before = in.previous(position);
        // An undefined part cannot be taken back out of the total.
        if (before.undefined != 0) {
            addActive(in, false);
            return;
        }
        running.move(total, now, before);
        scale = std::max({scale, std::fabs(now.toDouble()), std::fabs(before.toDouble())});
    }
    if (state != nullptr) running.merge(total, switched.delta.total, switched.delta.digits);
    else running.mergeZero(total);
    current.storeFrom(total);
    if (lostDigits(current, scale)) addActive(in, false);
}

template <bool KeepsDigits>
template <class Inputs>
void SumOf<KeepsDigits>::step(const Inputs& in, bool full) {
    previous = current;
    const bool inInputOrder = switching && switching->inInputOrder;
    // Many changes recompute in full whatever was switched: the switched are not counted then.
    if (inInputOrder && !manyChanged(changedInputs.size())) switching->touched.catchUp(changedInputs);
    update(in, changedInputs, full, inInputOrder);
    clearPending();
}

template <bool KeepsDigits>
Value SumOf<KeepsDigits>::evaluate(bool full) {
    step(TermInputs(inputs.data()), full);
    if (!full) notifyDependents();
    return current;
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::evaluateFromColumns(const ColumnInputs& in) {
    step(in, false);
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out,
                                        long width) {
    // Where every future of the block adds the inputs afresh, they are added input after input across it.
    if (!switching && manyChangedThroughout(changes, width)) {
        addColumns(sources, out, width);
        return;
    }
    for (long k = 0; k < width; ++k) {
        if (changes[k].count > 0) update(ColumnInputs(sources, k), changes[k], false, false);
        out[k].storeFrom(current);
    }
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::evaluateSlots(const SlotPass& pass) {
    // Most sums never switch an input: their slots update without testing for it.
    if (switching || pass.switches != nullptr) updateSlots<Switches::possibly>(pass);
    else updateSlots<Switches::never>(pass);
}

template <bool KeepsDigits>
template <typename SumOf<KeepsDigits>::Switches S>
void SumOf<KeepsDigits>::updateSlots(const SlotPass& pass) {
    // Each slot's update is inlined into the loop over the slots, whatever the size of this unit.
    const Value kept = current;
    if constexpr (KeepsDigits) {
        const Digits keptDigits = running;
        pass.run([this](const SlotInputs& in, const ColumnChanges& changes, Value& value, double* state,
                        bool full) __attribute__((always_inline)) {
            current = value;
            running.sum = state[0];
            running.carry = state[1];
            update<S>(in, changes, full, false);
            state[0] = running.sum;
            state[1] = running.carry;
            resetPending();
            value.storeFrom(current);
        });
        running = keptDigits;
    } else {
        pass.run([this](const SlotInputs& in, const ColumnChanges& changes, Value& value, double*,
                        bool full) __attribute__((always_inline)) {
            current = value;
            update<S>(in, changes, full, false);
            resetPending();
            value.storeFrom(current);
        });
    }
    current = kept;
}

template <bool KeepsDigits>
class SumOf<KeepsDigits>::SlotStates final : public SlotSwitches {
public:
    // `slots` slots of `sum`, every input off in each.
    SlotStates(SumOf& sum, int slots) : sum(sum) {
        bySlot.reserve(static_cast<std::size_t>(slots));
        for (int j = 0; j < slots; ++j)
            bySlot.push_back(std::make_unique<Switching>(static_cast<int>(sum.inputs.size()), false));
    }
    bool switchIn(int j, int position, bool on, const Value& seen) override {
        enter(j);
        // The sum's own change list is not the slot's: the switch goes into the slot's delta.
        const bool switched = sum.switchInput(position, on, seen, false, false);
        leave(j);
        return switched;
    }
    void enter(int j) override { sum.switching.swap(bySlot[static_cast<std::size_t>(j)]); }
    void leave(int j) override { sum.switching.swap(bySlot[static_cast<std::size_t>(j)]); }

private:
    SumOf& sum;
    std::vector<std::unique_ptr<Switching>> bySlot;  // each slot's state while the sum holds its own
};

template <bool KeepsDigits>
std::unique_ptr<SlotSwitches> SumOf<KeepsDigits>::slotSwitches(int slots) {
    if (!switching) return nullptr;
    return std::make_unique<SlotStates>(*this, slots);
}

template <bool KeepsDigits>
template <class Inputs>
void SumOf<KeepsDigits>::addActive(const Inputs& in, bool fresh) {
    // The active inputs in input order, whatever order they were switched
    // on in: the total is a function of the values and which inputs count.
    const ActiveInputs* active = switching ? &switching->active : nullptr;
    const int n = static_cast<int>(inputs.size());
    auto eachActive = [&](auto visit) {
        if (active != nullptr) {
            active->each(visit);
            return;
        }
        for (int i = 0; i < n; ++i) visit(i);
    };
    auto forEachActive = [&](auto take) {
        // A block's inputs lie in columns far apart: their values are fetched ahead.
        if constexpr (std::is_same_v<Inputs, ColumnInputs>) {
            if (const Value* const* columns = in.columnList()) {
                const long k = in.future();
                takeFetchedAhead(eachActive, [columns, k](int i) { return columns[i] + k; }, take);
            } else {
                takeFetchedAhead(eachActive, [&in](int i) { return &in.current(i); }, take);
            }
        } else {
            eachActive([&](int i) { take(fresh ? in.current(i) : in.seen(i)); });
        }
    };
    // Where every value is a double, the total from the integer 0 is the
    // sum of the doubles from 0: added as doubles, the kinds tested once.
    // The kinds are gathered without a branch: nonzero once one is no double (or none is added).
    double real = 0.0;
    unsigned otherKinds = (active == nullptr ? n > 0 : active->size() > 0) ? 0 : 1;
    int undefined = 0;
    forEachActive([&](const Value& v) {
        otherKinds |= v.content.kind ^ Value::doubleKind;
        real += v.content.real();
        undefined |= v.undefined;
    });
    if (otherKinds == 0) {
        current = Value(real, undefined != 0 ? 1 : 0);
    } else {
        // The total grows in a local, which no input can alias, and is stored once.
        Value total(0LL, 0);
        forEachActive([&total](const Value& v) { addTo(total, v); });
        current = total;
    }
    resetDigits();
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::addColumns(const ColumnSource* sources, Value* out, long width) {
    // Where every input is a double, the sum from the integer 0 is that of the doubles from 0.
    double running[realsWidest];
    std::uint32_t plain = 0;
    std::uint32_t marked = 0;
    if (foldReals(sources, inputs.size(), width, 0.0, &ColumnForms::doubles, running, plain, marked,
                  [](double a, double x) { return a + x; })) {
        for (long k = 0; k < width; ++k)
            if (inMask(plain, k)) out[k].storeFrom(Value(running[k], inMask(marked, k) ? 1 : 0));
    }
    // The other futures add the values.
    bool left = false;
    for (long k = 0; k < width; ++k) {
        if (inMask(plain, k)) continue;
        out[k] = Value(0LL, 0);
        left = true;
    }
    for (std::size_t i = 0; i < inputs.size() && left; ++i) {
        const Value* at = sources[i].at;
        const long step = sources[i].step;
        for (long k = 0; k < width; ++k)
            if (!inMask(plain, k)) out[k] += at[k * step];
    }
    current = out[width - 1];
    resetDigits();
}

template <bool KeepsDigits>
Value SumOf<KeepsDigits>::evaluateFull() {
    previous = current;
    current = Value(0LL, 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!switching || switching->active.contains(static_cast<int>(i))) current += inputs[i]->current;
    }
    resetDigits();
    clearPending();
    notifyDependents();
    return current;
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::activate(int i) {
    if (switchWith(i, true, inputs[i]->seen(), true)) schedule();
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::deactivate(int i) {
    if (switchWith(i, false, inputs[i]->seen(), true)) schedule();
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::switchWith(int i, bool on, const Value& seen, bool registers) {
    return switchInput(i, on, seen, registers, true);
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::switchEachWith(InputSwitch* list, int count, bool on) {
    Switching& state = switchingState();
    // No switch adds to the change list: only the inputs the batch
    // switches, where counted, may make the next update recompute in full.
    // Until they do, the switches' values wait in order: an update that
    // recomputes in full never reads them.
    const bool counts = state.inInputOrder;
    bool recomputes = recomputesNext(state);
    if (!recomputes && !state.deferred) makeDeferredRoom(state);
    // The count of waiting switches moves in a local, which the entries cannot alias.
    Deferred* room = state.deferred.get();
    const auto roomSize = static_cast<int>(inputs.size());
    int waiting = state.waiting;
    for (int c = 0; c < count; ++c) {
        InputSwitch& s = list[c];
        s.switched = on ? enlist(state.active, s.position, s.registers) : delist(state.active, s.position, s.registers);
        if (!s.switched || recomputes) continue;
        if (counts) {
            state.touched.touch(s.position);
            if (manyChanged(state.touched.distinct())) {
                recomputes = true;
                state.pending.dropped = true;
                continue;
            }
        }
        if (waiting == roomSize) {
            state.waiting = waiting;
            settleDeferred(state);
            waiting = 0;
        }
        room[waiting++] = Deferred{s.seen, s.position, on};
    }
    state.waiting = waiting;
    if (recomputes && std::any_of(list, list + count, [](const InputSwitch& s) { return s.switched; })) {
        state.pending.dropped = true;
        state.waiting = 0;
    }
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::switchWordsWith(const InputWords& positions, bool on, const Value* const* seen,
                                         std::uint64_t* changed) {
    Switching& state = switchingState();
    if (recomputesNext(state)) {
        if (state.active.turnWords(positions, on, changed)) {
            state.pending.dropped = true;
            state.waiting = 0;
        }
        return true;
    }
    // Added in input order, the switches wait as in any order: each input
    // is switched once, and they all fit in the room left, so that none is
    // settled before the others.
    if (seen == nullptr || !state.inInputOrder || state.waiting + positions.size > static_cast<int>(inputs.size()))
        return false;
    if (!state.deferred) makeDeferredRoom(state);
    const bool any = state.active.turnWords(positions, on, changed);
    state.touched.touchWords(positions, changed);
    Deferred* room = state.deferred.get();
    int waiting = state.waiting;
    int j = 0;
    for (int w = 0; w < positions.count; ++w) {
        const std::uint64_t turned = changed[w];
        for (std::uint64_t bits = positions.masks[w]; bits != 0; bits &= bits - 1, ++j) {
            if ((turned & bits & (~bits + 1)) == 0) continue;
            room[waiting++] = Deferred{seen[j], 64 * positions.words[w] + __builtin_ctzll(bits), on};
        }
    }
    state.waiting = waiting;
    if (any && manyChanged(state.touched.distinct())) {
        state.pending.dropped = true;
        state.waiting = 0;
    }
    return true;
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::recomputesNext(Switching& state) {
    if (state.pending.dropped || manyChanged(changedInputs.size())) return true;
    if (!state.inInputOrder) return false;
    state.touched.catchUp(changedInputs);
    return manyTouched(state);
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::readsSwitchedValues() const {
    return !switching || !(switching->pending.dropped || manyTouched(*switching));
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::settleSwitches() {
    if (switching) settleDeferred(*switching);
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::noteManyChanged() {
    if (!switching) return false;
    switching->pending.dropped = true;
    switching->waiting = 0;
    return true;
}

template <bool KeepsDigits>
bool SumOf<KeepsDigits>::switchInput(int i, bool on, const Value& seen, bool registers, bool ownChanges) {
    Switching& state = switchingState();
    if (on ? !enlist(state.active, i, registers) : !delist(state.active, i, registers)) return false;
    // The changes reported so far (with the inputs switched, where counted)
    // may already make the next update recompute in full.
    if (state.inInputOrder && ownChanges && !state.pending.dropped) {
        state.touched.catchUp(changedInputs);
        state.touched.touch(i);
    }
    if (state.pending.dropped || (ownChanges && manyTouched(state))) {
        state.pending.dropped = true;
        state.waiting = 0;
        return true;
    }
    if (!state.inInputOrder || !ownChanges) {
        settleDeferred(state);
        addSwitch(state.pending, on, seen);
        return true;
    }
    // The switch waits with the others, its value copied: its input may move before the update.
    if (!state.deferred) makeDeferredRoom(state);
    if (state.waiting == static_cast<int>(inputs.size())) settleDeferred(state);
    if (!state.copies) state.copies = std::make_unique<Value[]>(inputs.size());
    const int w = state.waiting++;
    state.copies[static_cast<std::size_t>(w)] = seen;
    state.deferred[static_cast<std::size_t>(w)] = Deferred{&state.copies[static_cast<std::size_t>(w)], i, on};
    return true;
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::makeDeferredRoom(Switching& state) const {
    state.deferred = std::make_unique<Deferred[]>(inputs.size());
}

template <bool KeepsDigits>
inline void SumOf<KeepsDigits>::addSwitch(Pending& pending, bool on, const Value& seen) {
    if (on) pending.delta.add(seen);
    else pending.delta.subtract(seen);
    // An undefined value switched off cannot be taken back out of the delta.
    if (!on && seen.undefined != 0) pending.dropped = true;
    widenPendingScale(pending, seen);
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::settleDeferred(Switching& state) {
    if (!state.pending.dropped) {
        // The pending delta moves in a local, which the list cannot alias.
        Pending pending = state.pending;
        const Deferred* waiting = state.deferred.get();
        auto add = [&pending, waiting](int w) { addSwitch(pending, waiting[w].on, *waiting[w].seen); };
        if (state.inInputOrder && state.waiting >= 2) {
            state.order.each(state.waiting, [waiting](int w) { return waiting[w].position; }, add);
        } else {
            for (int w = 0; w < state.waiting; ++w) add(w);
        }
        state.pending = pending;
    }
    state.waiting = 0;
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::widenPendingScale(Pending& p, const Value& v) {
    p.scale = std::max({p.scale, std::fabs(v.toDouble()), std::fabs(p.delta.toDouble())});
}

template <bool KeepsDigits>
typename SumOf<KeepsDigits>::Switching& SumOf<KeepsDigits>::madeSwitchingState() {
    switching = std::make_unique<Switching>(static_cast<int>(inputs.size()), true);
    // A pair sum's digits have been those of current afresh until now.
    if constexpr (!KeepsDigits) switching->running.reset(current);
    return *switching;
}

template <bool KeepsDigits>
typename SumOf<KeepsDigits>::Digits& SumOf<KeepsDigits>::digits(Digits& fresh) {
    if constexpr (KeepsDigits) {
        return running;
    } else {
        if (switching) return switching->running;
        fresh.reset(current);
        return fresh;
    }
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::resetDigits() {
    if constexpr (KeepsDigits) {
        running.reset(current);
    } else {
        if (switching) switching->running.reset(current);
    }
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::clearPending() {
    resetPending();
    changedInputs.clear();
}

template <bool KeepsDigits>
void SumOf<KeepsDigits>::resetPending() {
    if (switching) {
        switching->pending.delta.reset(Value(0LL, 0));
        switching->pending.scale = 0;
        switching->touched.clear();
        switching->pending.dropped = false;
        switching->waiting = 0;
    }
}

template class SumOf<true>;
template class SumOf<false>;

Term* makeSum(Env* env, const std::vector<Term*>& inputs) {
    if (inputs.size() < 3) return new PairSum(env, inputs);
    return new Sum(env, inputs);
}

}  // namespace Vekton_Impl
