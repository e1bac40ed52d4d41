#include "core/slot_column.h"

#include <algorithm>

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

SlotColumn::SlotColumn(Env* e, Composite* k, const std::vector<std::vector<Term*>>& in, int slots)
    : Composite(e, flattened(in), Value(0LL, 0), true),
      kind(k),
      store(slots, Value(0LL, 0)),
      words(k->slotStateWords()) {
    for (std::size_t p = 0; p < in.size(); ++p) {
        Term* const* terms = inputs.data() + origins.size();
        const bool perSlot = in[p].size() > 1;
        SlotStore* column = perSlot ? nullptr : terms[0]->slots();
        sources.push_back(SlotSource{column != nullptr ? nullptr : terms, perSlot ? 1 : 0, column});
        for (std::size_t j = 0; j < in[p].size(); ++j)
            origins.push_back(Origin{static_cast<int>(p), perSlot ? static_cast<int>(j) : -1});
    }
    state.assign(static_cast<std::size_t>(slots) * static_cast<std::size_t>(words), 0.0);
    if (origins.size() > in.size()) slotStarts.assign(static_cast<std::size_t>(slots) + 1, 0);
    for (int j = 0; j < slots; ++j) {
        evaluateSlot(j, ColumnChanges{nullptr, 0}, true);
        store.cell(j).previous = store.cell(j).current;
    }
}

void SlotColumn::evaluateSlot(int j, const ColumnChanges& changes, bool full) {
    SlotCell& c = store.cell(j);
    c.previous = c.current;
    kind->evaluateSlot(SlotInputs(sources.data(), j), changes, c.current,
                       state.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(words), full);
}

Value SlotColumn::evaluate(bool full) {
    if (full) {
        for (int j = 0; j < store.size(); ++j) evaluateSlot(j, ColumnChanges{nullptr, 0}, true);
        changedInputs.clear();
        store.copyToViews();
        return current;
    }
    store.beginChange();
    if (!changedInputs.empty()) evaluateChangedSlots(holdsBackSmallMoves());
    if (store.anyTold()) dependents.notifyAll(env);
    return current;
}

void SlotColumn::evaluateChangedSlots(bool holdsBack) {
    const int count = static_cast<int>(changedInputs.size());
    // The registration, and the input position, of the c-th change reported.
    const auto originOf = [this](int c) -> const Origin& {
        return origins[static_cast<std::size_t>(changedInputs[c])];
    };
    if (slotChanges.size() < changedInputs.size()) {
        slotChanges.resize(changedInputs.size());
        everySlot.reserve(changedInputs.size());
        bySlot.resize(changedInputs.size());
    }
    // The changes of inputs holding one value reach every slot: each slot takes the whole list.
    everySlot.clear();
    bool shared = true;
    bool single = false;  // a term standing for one slot changed
    for (int c = 0; c < count; ++c) {
        const Origin& o = originOf(c);
        if (o.slot < 0) everySlot.push_back(c);
        else single = true;
        shared = shared && o.slot < 0 && sources[static_cast<std::size_t>(o.position)].slots == nullptr;
    }
    if (shared) {
        for (int c = 0; c < count; ++c)
            slotChanges[static_cast<std::size_t>(c)] = originOf(c).position;
        for (int j = 0; j < store.size(); ++j) {
            evaluateSlot(j, ColumnChanges{slotChanges.data(), count}, false);
            store.settle(j, holdsBack);
        }
        changedInputs.clear();
        return;
    }
    // The changes of terms standing for single slots, grouped by slot in order of report.
    if (single) {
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
    // Each slot merges the changes of every slot's inputs (a column's where it told
    // that slot) with its own, in order of report; slotStarts[j] is now where slot j's ends.
    int begin = 0;
    for (int j = 0; j < store.size(); ++j) {
        const int end = single ? slotStarts[static_cast<std::size_t>(j)] : 0;
        int n = 0;
        int own = begin;
        for (int c : everySlot) {
            for (; own < end && bySlot[static_cast<std::size_t>(own)] < c; ++own)
                slotChanges[static_cast<std::size_t>(n++)] = originOf(bySlot[static_cast<std::size_t>(own)]).position;
            const int position = originOf(c).position;
            const SlotStore* column = sources[static_cast<std::size_t>(position)].slots;
            if (column == nullptr || column->toldIn(j)) slotChanges[static_cast<std::size_t>(n++)] = position;
        }
        for (; own < end; ++own)
            slotChanges[static_cast<std::size_t>(n++)] = originOf(bySlot[static_cast<std::size_t>(own)]).position;
        begin = end;
        if (n == 0) continue;
        evaluateSlot(j, ColumnChanges{slotChanges.data(), n}, false);
        store.settle(j, holdsBack);
    }
    changedInputs.clear();
}

Value SlotColumn::evaluateFull() {
    store.beginChange();
    const bool holdsBack = holdsBackSmallMoves();
    for (int j = 0; j < store.size(); ++j) {
        evaluateSlot(j, ColumnChanges{nullptr, 0}, true);
        store.settle(j, holdsBack);
    }
    changedInputs.clear();
    if (store.anyTold()) dependents.notifyAll(env);
    return current;
}

void SlotColumn::refresh() {
    for (int j = 0; j < store.size(); ++j) evaluateSlot(j, ColumnChanges{nullptr, 0}, true);
    changedInputs.clear();
    store.markTold();
    store.copyToViews();
}

void SlotColumn::markTold() {
    Composite::markTold();
    store.markTold();
}

}  // namespace Vekton_Impl
