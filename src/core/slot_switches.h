#pragma once

#include "core/value.h"

namespace Vekton_Impl {

// The switching state that the column of scenario slots of a kind whose
// inputs switch keeps for each slot: which inputs are on there and what
// the switches since the slot's last evaluation left pending. The kind
// makes it (Composite::slotSwitches) and runs its own updates on one
// slot's state at a time, as a copy of the kind in that slot would.
class SlotSwitches {
public:
    virtual ~SlotSwitches() = default;
    // Switches input `position` on (`on`) or off in slot j, its value there
    // as its consumers saw it being `seen`; true when it switched.
    virtual bool switchIn(int j, int position, bool on, const DataStructures::Value& seen) = 0;
    // Makes slot j's state the kind's own until leave(j): the kind's
    // update of the slot (SlotPass::run) then updates that slot.
    virtual void enter(int j) = 0;
    // Gives slot j back its state, and the kind its own.
    virtual void leave(int j) = 0;
};

}  // namespace Vekton_Impl
