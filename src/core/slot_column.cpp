#include "core/slot_column.h"

#include <algorithm>

#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

SlotColumn::SlotColumn(Env* e, Composite* k, std::vector<Term*> in, int slots)
    : Composite(e, std::move(in), Value(0LL, 0), true),
      kind(k),
      store(slots, Value(0LL, 0)),
      words(k->slotStateWords()) {
    for (Term* t : inputs) {
        SlotStore* column = t->slots();
        sources.push_back(SlotSource{column != nullptr ? nullptr : t, column});
    }
    state.assign(static_cast<std::size_t>(slots) * static_cast<std::size_t>(words), 0.0);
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
    if (!changedInputs.empty()) {
        const bool holdsBack = holdsBackSmallMoves();
        const int count = static_cast<int>(changedInputs.size());
        // Changes of inputs holding one value reach every slot: each slot takes the whole list.
        bool everySlot = true;
        for (int i : changedInputs) everySlot = everySlot && sources[static_cast<std::size_t>(i)].slots == nullptr;
        if (everySlot) {
            for (int j = 0; j < store.size(); ++j) {
                evaluateSlot(j, ColumnChanges{changedInputs.data(), count}, false);
                store.settle(j, holdsBack);
            }
        } else {
            if (slotChanges.size() < changedInputs.size()) slotChanges.resize(changedInputs.size());
            for (int j = 0; j < store.size(); ++j) {
                int n = 0;
                for (int i : changedInputs) {
                    const SlotStore* column = sources[static_cast<std::size_t>(i)].slots;
                    if (column == nullptr || column->toldIn(j)) slotChanges[static_cast<std::size_t>(n++)] = i;
                }
                if (n == 0) continue;
                evaluateSlot(j, ColumnChanges{slotChanges.data(), n}, false);
                store.settle(j, holdsBack);
            }
        }
        changedInputs.clear();
    }
    if (store.anyTold()) dependents.notifyAll(env);
    return current;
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
