#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/switching_hook.h"
#include "core/telling_hook.h"
#include "engine/waiting_composites.h"

namespace Vekton_Impl {

class PropagationTraces;
class SlotColumn;
class VariableTerm;
struct TellWatch;

// What the propagation of changes through the term graph works from: the
// composites waiting for re-evaluation (by depth, each once), and the
// state of the fast paths (a held variable move, a watched telling) with the
// hook that hears of each telling before the dependents do.
struct PropagationState {
    WaitingComposites waiting;         // composites waiting for re-evaluation
    VariableTerm* heldRoot = nullptr;  // a variable whose consumers the next propagation tells first
    TellWatch* tellWatch = nullptr;    // notes the telling of the composite a traced propagation evaluates
    // Hears of every telling first: `traces` while heldRoot or tellWatch is
    // set, `futureColumns` while a block evaluates a term alone; else null.
    TellingHook* tellingHook = nullptr;
    // Hears of every switch of a condition's row first: `futureColumns`
    // while a block replays the propagations of conditions; else null.
    SwitchingHook* switchingHook = nullptr;
    std::unique_ptr<PropagationTraces> traces;  // the scenario environment's propagation traces; null elsewhere
    std::int64_t propagations = 0;              // propagations started
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    std::vector<SlotColumn*> slotColumnsDue;    // columns of slots evaluated since the last check, to check
#endif
};

}  // namespace Vekton_Impl
