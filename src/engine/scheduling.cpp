#include <memory>

#include "core/composite.h"
#include "engine/env.h"

namespace Vekton_Impl {

void Env::scheduleTerm(int id) {
    if (!scheduledTerms || id >= scheduledTerms->capacity) growScheduledTerms();
    if (!scheduledTerms->insert(id)) return;
    dirtyHeap.push(id, compositeDepths[id]);
}

void Env::growScheduledTerms() {
    auto grown = std::make_unique<Corrobane::IndexSet>(static_cast<int>(composites.size()), false);
    if (scheduledTerms) {
        for (int k = 0; k < scheduledTerms->count; ++k) grown->insert(scheduledTerms->items[k]);
    }
    scheduledTerms = std::move(grown);
}

void Env::propagate() {
    evaluated = true;
    while (dirtyHeap.size > 0) {
        const int id = dirtyHeap.minId();
        dirtyHeap.pop();
        scheduledTerms->erase(id);
        composites[id]->evaluate(false);
    }
}

void Env::allocateChangeStacks() {
    for (Env* e = this; e != nullptr; e = e->scenarioEnv.get()) {
        e->scheduledTerms = std::make_unique<Corrobane::IndexSet>(static_cast<int>(e->composites.size()), false);
        e->movePositions.resize(e->maxPermutationSize);
        e->moveElements.resize(e->maxPermutationSize);
        e->pendingPositions = std::make_unique<Corrobane::IndexSet>(e->maxPermutationSize, false);
        e->pendingElements = std::make_unique<Corrobane::IndexSet>(e->maxPermutationSize, false);
        e->appliedPositions = std::make_unique<Corrobane::IndexSet>(e->maxPermutationSize, false);
        e->appliedElements = std::make_unique<Corrobane::IndexSet>(e->maxPermutationSize, false);
    }
}

}  // namespace Vekton_Impl
