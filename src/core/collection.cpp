#include "core/collection.h"

#include <algorithm>
#include <stdexcept>

#include "engine/env.h"

namespace Vekton_Impl {

Collection::Collection(Env* e, std::vector<Term*> in, bool registerAsDependent)
    : DynamicCompositeTerm(e, std::move(in), DataStructures::Value(0LL, 0), registerAsDependent) {}

void Collection::updateDepth(const std::vector<GraphNode*>& objects) {
    int d = depth;
    int l = layer;
    for (const GraphNode* o : objects) {
        d = std::max(d, o->depth + 1);
        l = std::max(l, o->layer);
    }
    setDepth(d);
    setLayer(l);
}

void Collection::prepareTies(const InputConditions& conditions) {
    if (conditions.count() != static_cast<int>(inputs.size())) {
        throw std::runtime_error(conditionCountMismatch);
    }
    conditions.check();
    // A condition above the inputs lifts the collection to its layer; the
    // inputs then reach it through their copies there, as any composite's
    // lower-layer inputs do, so that each future reads its own values.
    updateDepth(conditions.sources());
    env->transduceInputs(inputs, layer);
}

void Collection::registerInput(int i) {
    Term* input = inputs[i];
    dependentSlots[i] = input->dependents ? input->dependents.add(this, i) : 0;
    // A build that fails after this activation frees the slot again.
    env->recordRegistration(this, i);
}

void Collection::freeInput(int i) {
    inputs[i]->removeDependent(dependentSlots[i]);
    dependentSlots[i] = 0;
}

bool Collection::evaluatesFuturesInBlocks() const { return env != nullptr && env->scenarioEnv != nullptr; }

void Collection::schedule() { env->scheduleTerm(id); }

}  // namespace Vekton_Impl
