/*
 * Records which dependents a condition switches, and at which input position, then forwards
 * switches and refreshes to them. Copies of a condition in different slots share one table as long
 * as their positions advance evenly with the slot. The first row that breaks the pattern splits
 * the table for good, and each copy then keeps its own rows. Rows are added and removed at the
 * end, with a holder count per shared row.
 */
#include "structures/condition_rows.h"

#include <utility>

#include "core/composite_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

// The second slot to add a row fixes its stride. If slot 0 added position 3 and slot 2 adds 7, the
// stride is 4 / 2 = 2, so slot 3 must add 9. A move that does not divide evenly is refused, as is
// a repeated slot or another dependent.
bool SlotRows::joins(int row, int slot, const DynamicCompositeTerm* dependent, int position) {
    const auto r = static_cast<std::size_t>(row);
    const long long slots = static_cast<long long>(slot) - firstSlots[r];
    if (dependents[r] != dependent || slots == 0) return false;
    const long long move = static_cast<long long>(position) - positions[r];
    if (strides[r] == unknownStride) {
        const long long stride = move / slots;
        if (stride * slots != move || stride <= unknownStride || stride > std::numeric_limits<int>::max()) return false;
        strides[r] = static_cast<int>(stride);
        return true;
    }
    return move == slots * strides[r];
}

void SlotRows::split() {
    // Copies must take their rows out before the swaps below release the shared vectors. The
    // holder counts stay in use after the split.
    for (ConditionRows* copy : copies)
        if (copy != nullptr) copy->takeOwnRows();
    isSplit = true;
    std::vector<DynamicCompositeTerm*>().swap(dependents);
    std::vector<int>().swap(positions);
    std::vector<int>().swap(firstSlots);
    std::vector<int>().swap(strides);
}

// Call this before adding rows: rows already present are not entered in the table.
void ConditionRows::share(std::shared_ptr<SlotRows> t, int s) {
    table = std::move(t);
    slot = s;
    std::vector<ConditionRows*>& copies = table->copies;
    if (copies.size() <= static_cast<std::size_t>(slot)) copies.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    // Two copies in one slot cannot tell their rows apart by the slot: each keeps its own.
    if (copies[static_cast<std::size_t>(slot)] != nullptr && !table->isSplit) table->split();
    own = table->isSplit;
    if (copies[static_cast<std::size_t>(slot)] == nullptr) copies[static_cast<std::size_t>(slot)] = this;
}

ConditionRows::~ConditionRows() {
    // A second copy in the same slot was never listed, so it must not clear the first one's entry.
    if (table && table->copies[static_cast<std::size_t>(slot)] == this)
        table->copies[static_cast<std::size_t>(slot)] = nullptr;
}

int ConditionRows::add(DynamicCompositeTerm* dependent, int position) {
    const int row = count;
    if (table) {
        SlotRows& t = *table;
        // This copy is the first to reach the row, so it defines the shared entry; later copies
        // must fit it.
        if (row == static_cast<int>(t.holders.size())) {
            t.holders.push_back(1);
            if (!t.isSplit) {
                t.dependents.push_back(dependent);
                t.positions.push_back(position);
                t.firstSlots.push_back(slot);
                t.strides.push_back(SlotRows::unknownStride);
            }
        } else {
            ++t.holders[static_cast<std::size_t>(row)];
            if (!t.isSplit && !t.joins(row, slot, dependent, position)) t.split();
        }
    }
    // Tested after the table step because a split there sets own. The split copied only the rows
    // counted so far, so the new one is still to be appended.
    if (own) {
        ownDependents.push_back(dependent);
        ownPositions.push_back(position);
    }
    return count++;
}

void ConditionRows::removeLast() {
    --count;
    if (own) {
        ownDependents.pop_back();
        ownPositions.pop_back();
    }
    if (!table) return;
    SlotRows& t = *table;
    // With three holders, the first two removals only lower the count to 1; the third drops the
    // shared row.
    if (--t.holders[static_cast<std::size_t>(count)] > 0) return;
    t.holders.pop_back();
    if (t.isSplit) return;
    t.dependents.pop_back();
    t.positions.pop_back();
    t.firstSlots.pop_back();
    t.strides.pop_back();
}

void ConditionRows::takeOwnRows() {
    ownDependents.reserve(static_cast<std::size_t>(count));
    ownPositions.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        ownDependents.push_back(dependent(r));
        ownPositions.push_back(position(r));
    }
    // Set last, once the loop has read every row through the shared table.
    own = true;
}

void ConditionRows::switchRows(Env* env, int layer, const int* list, int count, bool on) const {
    SwitchingHook* hook = env != nullptr ? env->switchingHook : nullptr;
    while (count > 0) {
        if (hook != nullptr) {
            // The hook may take a leading run of rows. Of five rows it might take three; the
            // fourth is then switched at its dependent and the hook is offered the fifth.
            const int taken = hook->beforeSwitches(*this, list, count, on);
            list += taken;
            count -= taken;
            if (count == 0) return;
        }
        switchAtDependent(env, layer, *list++, on);
        --count;
    }
}

void ConditionRows::switchAtDependent(Env* env, int layer, int row, bool on) const {
    DynamicCompositeTerm* d = dependent(row);
    const int p = position(row);
    // Dependents on another layer get a message through env instead of a direct call, so env may
    // be null only if every dependent is on this layer.
    if (d->layer != layer) env->addLayerMessage(d->layer, d, p, on);
    else if (on) d->activate(p);
    else d->deactivate(p);
}

// Passes -1 in place of a position, directly or by message depending on the dependent's layer.
void ConditionRows::refresh(Env* env, int layer) const {
    for (int r = 0; r < count; ++r) {
        DynamicCompositeTerm* d = dependent(r);
        if (d->layer == layer) d->inputChanged(-1);
        else env->addLayerMessage(d->layer, d, -1, false);
    }
}

}  // namespace Vekton_Impl
