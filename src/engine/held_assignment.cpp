// The assignment of the last completed evaluation. Every variable remembers,
// in its own environment's heldValues, its value from before its first
// change since the last completed evaluation of the search target; a step
// that fails (a user callback that raised, a refused move) is undone by
// putting those values back and recomputing every term at them. Between
// evaluations heldValues lists each changed variable once.
#include <utility>

#include "core/variable_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

void Env::holdValue(VariableTerm* v) {
    v->held = true;
    heldValues.emplace_back(v, v->current.toDouble());
}

void Env::commitHeldValues() {
    for (const std::pair<VariableTerm*, double>& entry : heldValues) entry.first->held = false;
    heldValues.clear();
}

bool Env::heldAssignmentUnchanged() const {
    for (const std::pair<VariableTerm*, double>& entry : heldValues)
        if (entry.first->current.toDouble() != entry.second) return false;
    return true;
}

void Env::restoreHeldAssignment() {
    futuresEvaluationKept = false;
    // A failed evaluation leaves its term scheduled; with nothing scheduled
    // and no variable changed, every value is that of the held assignment.
    bool changed = false;
    for (const Env* e = this; e != nullptr; e = e->scenarioEnv.get())
        changed = changed || !e->heldValues.empty() || e->dirtyHeap.size > 0;
    if (!changed) return;
    for (Env* e = this; e != nullptr; e = e->scenarioEnv.get()) {
        for (const std::pair<VariableTerm*, double>& entry : e->heldValues) {
            entry.first->resetValue(entry.second);
            entry.first->held = false;
        }
        e->heldValues.clear();
    }
    // Element terms follow the positions put back.
    placeElements(false);
    if (scenarioEnv != nullptr) placeElements(true);
    recomputeValues();
    // The layers below the top are evaluated future by future.
    if (layerCount > 1) evaluate(false);
    if (scenarioEnv != nullptr) scenarioEnv->recomputeValues();
}

}  // namespace Vekton_Impl
