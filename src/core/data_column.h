#pragma once

#include <vector>

#include "core/slot_store.h"
#include "core/term.h"

namespace Vekton_Impl {

// A random datum in every scenario slot at once: a leaf holding one value
// per slot, which the environment writes slot by slot when it draws the
// slots' futures, telling the consumers once for the whole change.
class DataColumn : public BaseTerm {
public:
    // In env, slot j holding values[j]; appended to the environment's data terms.
    DataColumn(Env* env, const std::vector<DataStructures::Value>& values);
    // Attaches and appends to the environment's data terms.
    void setEnv(Env* env) override;
    // Starts a change of the slots.
    void beginChange() { store.beginChange(); }
    // Slot j := v; its move is told or held back as a term's is.
    void setSlot(int j, const DataStructures::Value& v);
    // Ends the change: tells the consumers when any slot's move was told.
    void endChange();
    // Forgets every slot's held-back move.
    void markTold() override;
    // The values of every slot.
    SlotStore* slots() override { return &store; }

private:
    SlotStore store;
};

}  // namespace Vekton_Impl
