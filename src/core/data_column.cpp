/*
 * Keeps a leaf's values slot by slot and gathers a batch of writes into one telling: beginChange,
 * then setSlot for each slot, then endChange.
 */
#include "core/data_column.h"

#include "engine/env.h"

namespace Vekton_Impl {

DataColumn::DataColumn(Env* e, const std::vector<DataStructures::Value>& values)
    : BaseTerm(DataStructures::Value(0LL, 0)), store(static_cast<int>(values.size()), DataStructures::Value(0LL, 0)) {
    // Both halves of the cell get the same value, so no slot starts with a move.
    for (std::size_t j = 0; j < values.size(); ++j) store.cell(static_cast<int>(j)) = SlotCell{values[j], values[j]};
    setEnv(e);
}

void DataColumn::setEnv(Env* e) {
    env = e;
    env->addDataTerm(this);
}

void DataColumn::setSlot(int j, const DataStructures::Value& v) {
    SlotCell& c = store.cell(j);
    // The old value must be saved before the next line overwrites it.
    c.previous = c.current;
    c.current = v;
    store.settle(j, holdsBackSmallMoves());
}

void DataColumn::endChange() {
    if (store.anyTold()) dependents.notifyAll(env);
}

void DataColumn::markTold() {
    Term::markTold();
    store.markTold();
}

}  // namespace Vekton_Impl
