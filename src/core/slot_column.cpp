/*
 * Runs one composite's update over many slots at once, recomputing only those that reported
 * changes or switches reach unless a full evaluation is asked for. Reports gather in
 * `changedInputs` and switches in a log until an evaluation turns them into a list of slots with
 * their changes. A SlotPass then hands that list, the store, the inputs and the state to the
 * kind's evaluateSlots, and the store tells whether dependents are notified. Reports and switches
 * are dropped once used, because the indices kept in the scratch lists refer to one batch.
 */
#include "core/slot_column.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/slot_pass.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The terms of every input position, one after the other.
std::vector<Term*> flattened(const std::vector<std::vector<Term*>>& inputs) {
    std::vector<Term*> terms;
    for (const std::vector<Term*>& position : inputs) terms.insert(terms.end(), position.begin(), position.end());
    return terms;
}

}  // namespace

SlotColumn::SlotColumn(Env* e, Composite* k, const std::vector<std::vector<Term*>>& in, int slots,
                       std::unique_ptr<SlotSwitches> s)
    : DynamicCompositeTerm(e, flattened(in), Value(0LL, 0), true),
      kind(k),
      store(slots, Value(0LL, 0)),
      words(k->slotStateWords()),
      switched(s != nullptr ? std::make_unique<Switched>() : nullptr) {
    for (std::size_t p = 0; p < in.size(); ++p) {
        // `origins` has one entry per term already handled, so its size is the offset of this
        // position's first term in the flattened `inputs`: with 1, 3 and 1 terms the offsets are
        // 0, 1 and 4.
        Term* const* terms = inputs.data() + origins.size();
        const bool perSlot = in[p].size() > 1;
        SlotStore* column = perSlot ? nullptr : terms[0]->slots();
        // A per-slot input steps one term per slot; a shared term has step 0, so every slot reads
        // the same one. A column is read through its store and gets no term pointer.
        sources.push_back(SlotSource{column != nullptr ? nullptr : terms, perSlot ? 1 : 0, column});
        for (std::size_t j = 0; j < in[p].size(); ++j)
            origins.push_back(Origin{static_cast<int>(p), perSlot ? static_cast<int>(j) : -1});
    }
    state.assign(static_cast<std::size_t>(slots) * static_cast<std::size_t>(words), 0.0);
    if (origins.size() > in.size()) slotStarts.assign(static_cast<std::size_t>(slots) + 1, 0);
    if (switched) {
        switched->states = std::move(s);
        // Rounds up to whole 64-bit words: 65 slots take 2 words per input.
        switched->wordsPerInput = (slots + 63) / 64;
        switched->on.assign(in.size() * static_cast<std::size_t>(switched->wordsPerInput), 0);
        switched->starts.assign(static_cast<std::size_t>(slots) + 1, 0);
        switched->flips.assign(in.size(), 0);
    }
    startSlots();
}

void SlotColumn::startSlots() {
    evaluateEverySlot(false, false);
    for (int j = 0; j < store.size(); ++j) store.cell(j).previous = store.cell(j).current;
}

void SlotColumn::tie(const std::function<std::unique_ptr<InputConditions>(int)>& conditionsOf) {
    const int n = static_cast<int>(sources.size());
    const int slots = store.size();
    int d = depth;
    int l = layer;
    std::vector<std::unique_ptr<InputConditions>> conditions;
    conditions.reserve(static_cast<std::size_t>(slots));
    for (int j = 0; j < slots; ++j) {
        conditions.push_back(conditionsOf(j));
        for (const GraphNode* o : conditions.back()->sources()) {
            d = std::max(d, o->depth + 1);
            l = std::max(l, o->layer);
        }
    }
    // Input after input, so that the values of an input's slots are read side by side.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < slots; ++j) {
            // An input is noted as on only if tying reports its condition as holding and switchIn
            // accepts the switch. These first switches are not logged, since startSlots below
            // evaluates every slot anyway.
            if (conditions[static_cast<std::size_t>(j)]->tie(this, i, j * n + i) &&
                switched->states->switchIn(j, i, true, SlotInputs(sources.data(), j).seen(i)))
                noteSwitch(j, i, true);
        }
    }
    setDepth(d);
    setLayer(l);
    startSlots();
}

void SlotColumn::activate(int row) { switchRow(row, true); }

void SlotColumn::deactivate(int row) { switchRow(row, false); }

void SlotColumn::switchRow(int row, bool on) {
    const int n = static_cast<int>(sources.size());
    // Undoes the row number given out by tie: with 3 inputs, row 7 is slot 2, position 1.
    const int j = row / n;
    const int position = row % n;
    if (!switched->states->switchIn(j, position, on, SlotInputs(sources.data(), j).seen(position))) return;
    noteSwitch(j, position, on);
    // The number of reports so far places the switch among them: a value of 2 puts it after
    // changes 0 and 1 and before change 2.
    switched->log.push_back(Switch{j, position, static_cast<int>(changedInputs.size())});
    env->scheduleTerm(id);
}

void SlotColumn::noteSwitch(int j, int position, bool on) {
    std::uint64_t& word = switched->on[onWord(j, position)];
    // Slot 70 lands in its input's second word, at bit 6.
    const std::uint64_t bit = std::uint64_t{1} << (j & 63);
    word = on ? word | bit : word & ~bit;
}

SlotPass SlotColumn::pass(bool settles, bool holdsBack) {
    // The pass borrows raw pointers into this column's vectors, so it must be used before they are
    // resized. Callers narrow `count` to update fewer slots.
    SlotPass p;
    p.store = &store;
    p.sources = sources.data();
    p.state = state.data();
    p.words = words;
    p.switches = switched ? switched->states.get() : nullptr;
    p.count = store.size();
    p.settles = settles;
    p.holdsBack = holdsBack;
    return p;
}

void SlotColumn::evaluateEverySlot(bool settles, bool holdsBack) {
    SlotPass p = pass(settles, holdsBack);
    p.full = true;
    kind->evaluateSlots(p);
}

void SlotColumn::forgetChanges() {
    changedInputs.clear();
    if (!switched) return;
    // The trim needs the log's size and may swap in an empty log, so it runs before the clear,
    // once the entries are used up.
    trimSwitchScratch(switched->log.size());
    switched->log.clear();
}

void SlotColumn::trimSwitchScratch(std::size_t switches) {
    // Evaluations in a window, and the scratch kept beyond twice the window's need.
    constexpr int window = 16;
    constexpr std::size_t slack = 64;
    Switched& w = *switched;
    w.mostSwitches = std::max(w.mostSwitches, switches);
    if (++w.windowEvaluations < window) return;
    // With a peak of 10 switches, the log is replaced only when its capacity exceeds 84. A burst
    // counts toward its own window's peak, so its memory goes at the end of a later, quieter
    // window.
    if (w.log.capacity() > 2 * w.mostSwitches + slack) {
        std::vector<Switch> log;
        log.reserve(w.mostSwitches);
        w.log.swap(log);
        w.bySlot.resize(std::min(w.bySlot.size(), w.mostSwitches));
        w.bySlot.shrink_to_fit();
    }
    w.mostSwitches = 0;
    w.windowEvaluations = 0;
}

Value SlotColumn::evaluate(bool full) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    dueForCheck();
#endif
    if (full) {
        evaluateEverySlot(false, false);
        forgetChanges();
        store.copyToViews();
        return current;
    }
    store.beginChange();
    if (!changedInputs.empty() || (switched && !switched->log.empty())) evaluateChangedSlots(holdsBackSmallMoves());
    if (store.anyTold()) dependents.notifyAll(env);
    return current;
}

void SlotColumn::evaluateChangedSlots(bool holdsBack) {
    const int count = static_cast<int>(changedInputs.size());
    // The registration, and the input position, of the c-th change reported.
    const auto originOf = [this](int c) -> const Origin& {
        return origins[static_cast<std::size_t>(changedInputs[c])];
    };
    // The size of bySlot is the measure for both lists: bySlot is written by index and needs real
    // elements, everySlot is appended to.
    if (bySlot.size() < changedInputs.size()) {
        everySlot.reserve(changedInputs.size());
        bySlot.resize(changedInputs.size());
    }
    changeLists.clear();
    // The changes of inputs holding one value reach every slot: each slot takes the whole list.
    everySlot.clear();
    bool shared = !switched;
    bool single = false;  // a term standing for one slot changed
    for (int c = 0; c < count; ++c) {
        const Origin& o = originOf(c);
        if (o.slot < 0) everySlot.push_back(c);
        else single = true;
        shared = shared && o.slot < 0 && sources[static_cast<std::size_t>(o.position)].slots == nullptr;
    }
    // One list serves every slot here, so no per-slot lists are built. Without switching there is
    // no log, and clearing changedInputs is enough.
    if (shared) {
        for (int c = 0; c < count; ++c) changeLists.push_back(originOf(c).position);
        SlotPass p = pass(true, holdsBack);
        p.changes = changeLists.data();
        p.shared = count;
        kind->evaluateSlots(p);
        changedInputs.clear();
        return;
    }
    // One change of a column reaches the slots that column told, each with that change alone.
    if (!switched && !single && count == 1) {
        const int position = originOf(0).position;
        // The store pointer is not null here: a lone change of a one-value input was taken by the
        // shared case above.
        const SlotStore& column = *sources[static_cast<std::size_t>(position)].slots;
        updatedSlots.resize(static_cast<std::size_t>(store.size()));
        changeLists.push_back(position);
        SlotPass p = pass(true, holdsBack);
        p.listed = updatedSlots.data();
        // listToldSlots returns the end of what it wrote, so updatedSlots needs room for every
        // slot and entries past `count` mean nothing.
        p.count = static_cast<int>(column.listToldSlots(updatedSlots.data(), 0) - updatedSlots.data());
        p.changes = changeLists.data();
        p.shared = 1;
        if (p.count > 0) kind->evaluateSlots(p);
        changedInputs.clear();
        return;
    }
    updatedSlots.clear();
    changeStarts.clear();
    if (switched || single) listMergedChanges(single);
    else listColumnChanges();
    // The closing entry gives the last slot an end: two slots with 2 and 1 changes yield 0, 2, 3.
    // The pass takes its pointers after this push, which may move the vector.
    changeStarts.push_back(static_cast<int>(changeLists.size()));
    SlotPass p = pass(true, holdsBack);
    p.listed = updatedSlots.data();
    p.count = static_cast<int>(updatedSlots.size());
    p.changes = changeLists.data();
    p.starts = changeStarts.data();
    if (p.count > 0) kind->evaluateSlots(p);
    forgetChanges();
}

void SlotColumn::listColumnChanges() {
    const int count = static_cast<int>(changedInputs.size());
    changePositions.clear();
    changeColumns.clear();
    for (int c = 0; c < count; ++c) {
        const int position = origins[static_cast<std::size_t>(changedInputs[c])].position;
        changePositions.push_back(position);
        changeColumns.push_back(sources[static_cast<std::size_t>(position)].slots);
    }
    for (int j = 0; j < store.size(); ++j) {
        const std::size_t first = changeLists.size();
        for (std::size_t c = 0; c < changeColumns.size(); ++c) {
            const SlotStore* column = changeColumns[c];
            // No term standing for one slot changed on this path, so a null column means one value
            // shared by all slots, and its change goes to each of them.
            if (column == nullptr || column->toldIn(j)) changeLists.push_back(changePositions[c]);
        }
        if (changeLists.size() == first) continue;
        updatedSlots.push_back(j);
        changeStarts.push_back(static_cast<int>(first));
    }
}

void SlotColumn::listMergedChanges(bool single) {
    const int count = static_cast<int>(changedInputs.size());
    // The registration, and the input position, of the c-th change reported.
    const auto originOf = [this](int c) -> const Origin& {
        return origins[static_cast<std::size_t>(changedInputs[c])];
    };
    // The changes of terms standing for single slots, grouped by slot in order of report.
    if (single) {
        // A counting sort, with each count stored one place ahead. For 3 slots and changes in
        // slots 2, 0, 2 the counts are 0, 1, 0, 2 and the sums 0, 1, 1, 3; placing gives bySlot 1,
        // 0, 2 and moves each start to its group's end.
        std::fill(slotStarts.begin(), slotStarts.end(), 0);
        for (int c = 0; c < count; ++c) {
            const int slot = originOf(c).slot;
            if (slot >= 0) ++slotStarts[static_cast<std::size_t>(slot) + 1];
        }
        for (std::size_t j = 1; j < slotStarts.size(); ++j) slotStarts[j] += slotStarts[j - 1];
        for (int c = 0; c < count; ++c) {
            const int slot = originOf(c).slot;
            if (slot >= 0) bySlot[static_cast<std::size_t>(slotStarts[static_cast<std::size_t>(slot)]++)] = c;
        }
    }
    const bool anySwitch = switched && !switched->log.empty();
    if (anySwitch) groupSwitches();
    // Each slot merges the changes of every slot's inputs (a column's where it told
    // that slot) with its own, in order of report; slotStarts[j] is now where slot
    // j's ends, and Switched::starts[j] where its switches end. The slots reached
    // and their changes are listed.
    int begin = 0;
    int switchBegin = 0;
    for (int j = 0; j < store.size(); ++j) {
        const int end = single ? slotStarts[static_cast<std::size_t>(j)] : 0;
        const int switchEnd = anySwitch ? switched->starts[static_cast<std::size_t>(j)] : 0;
        // Where the inputs switch, a change reaches the slot where its input was on when
        // reported: on now, unless an odd number of the slot's later switches moved it.
        const auto flip = [this](int s) { switched->flips[static_cast<std::size_t>(switchAt(s).position)] ^= 1; };
        // First treats all the slot's switches as still to come; `reaches` then takes them back in
        // turn. An input now off after one switch with reportsBefore 1 was on for change 0 and off
        // for change 1.
        for (int s = switchBegin; s < switchEnd; ++s) flip(s);
        int passed = switchBegin;
        const auto reaches = [&](int c, int position) {
            if (!switched) return true;
            // `passed` only moves forward, so `reaches` must be asked in ascending order of
            // report, which the merge below ensures.
            for (; passed < switchEnd && switchAt(passed).reportsBefore <= c; ++passed) flip(passed);
            return isOn(j, position) != (switched->flips[static_cast<std::size_t>(position)] != 0);
        };
        const std::size_t first = changeLists.size();
        int own = begin;
        const auto takeOwn = [&](int c) {
            const int position = originOf(c).position;
            if (reaches(c, position)) changeLists.push_back(position);
        };
        for (int c : everySlot) {
            for (; own < end && bySlot[static_cast<std::size_t>(own)] < c; ++own)
                takeOwn(bySlot[static_cast<std::size_t>(own)]);
            const int position = originOf(c).position;
            const SlotStore* column = sources[static_cast<std::size_t>(position)].slots;
            if ((column == nullptr || column->toldIn(j)) && reaches(c, position)) changeLists.push_back(position);
        }
        for (; own < end; ++own) takeOwn(bySlot[static_cast<std::size_t>(own)]);
        // Flipping the switches not yet passed brings every flag back to 0, as the next slot
        // requires: each switch is flipped exactly twice.
        for (; passed < switchEnd; ++passed) flip(passed);
        begin = end;
        const bool slotSwitched = switchEnd > switchBegin;
        switchBegin = switchEnd;
        // A switched slot is listed even with an empty change list, because the switch alone calls
        // for an update.
        if (changeLists.size() == first && !slotSwitched) continue;
        updatedSlots.push_back(j);
        changeStarts.push_back(static_cast<int>(first));
    }
}

void SlotColumn::groupSwitches() {
    Switched& w = *switched;
    if (w.bySlot.size() < w.log.size()) w.bySlot.resize(w.log.size());
    std::fill(w.starts.begin(), w.starts.end(), 0);
    for (const Switch& s : w.log) ++w.starts[static_cast<std::size_t>(s.slot) + 1];
    for (std::size_t j = 1; j < w.starts.size(); ++j) w.starts[j] += w.starts[j - 1];
    // Walking the log in order keeps each slot's switches in sequence, and the increment leaves
    // starts[j] at the end of slot j's group, where listMergedChanges expects it.
    for (std::size_t k = 0; k < w.log.size(); ++k) {
        int& at = w.starts[static_cast<std::size_t>(w.log[k].slot)];
        w.bySlot[static_cast<std::size_t>(at++)] = static_cast<int>(k);
    }
}

Value SlotColumn::evaluateFull() {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    dueForCheck();
#endif
    store.beginChange();
    // Unlike evaluate(true), this settles each slot's move, so that consumers can be told which
    // slots moved.
    evaluateEverySlot(true, holdsBackSmallMoves());
    forgetChanges();
    if (store.anyTold()) dependents.notifyAll(env);
    return current;
}

void SlotColumn::refresh() {
    evaluateEverySlot(false, false);
    forgetChanges();
    // The marking has to follow the pass, so that it covers the values just computed.
    store.markTold();
    store.copyToViews();
}

void SlotColumn::markTold() {
    Composite::markTold();
    store.markTold();
}

}  // namespace Vekton_Impl
