/*
 * Builds the arrays behind a tensor of terms and brings their elements to the layers that index
 * terms read them on. Construction registers the wrapper, stores the arrays, then derives depths
 * and layers from them; onLayer later makes and caches copies for higher layers.
 */
#include "structures/tensor.h"

#include <algorithm>

#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

namespace {

// Raises depth and layer to the deepest and highest of the array's elements.
void raiseOver(const NdArray<Term*>& array, int& depth, int& layer) {
    for (const Term* t : array.data) {
        depth = std::max(depth, t->depth);
        layer = std::max(layer, t->layer);
    }
}

}  // namespace

TensorWrapper::TensorWrapper(Env* e, NdArray<Term*> main, std::vector<NdArray<Term*>> slots, int dimensions,
                             bool isDeterministic)
    : terms(std::make_unique<NdArray<Term*>>(std::move(main))), dimensionCount(dimensions),
      deterministic(isDeterministic) {
    setEnv(e);
    scenarioTerms.reserve(slots.size());
    for (NdArray<Term*>& slot : slots) scenarioTerms.push_back(std::make_unique<NdArray<Term*>>(std::move(slot)));
    computeDepthAndLayer();
}

void TensorWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

void TensorWrapper::computeDepthAndLayer() {
    tensorDepth = 0;
    tensorLayer = 0;
    raiseOver(*terms, tensorDepth, tensorLayer);
    // Elements of depth 2 and 4 give 5; an empty array gives 1.
    ++tensorDepth;
    env->transduceInputs(terms->data, tensorLayer);
    scenarioDepth = 0;
    scenarioLayer = 0;
    for (auto& slot : scenarioTerms) {
        raiseOver(*slot, scenarioDepth, scenarioLayer);
        // The environment comes from an element because scenario terms live in another one than
        // the wrapper; an empty slot has no element to ask.
        if (!slot->data.empty()) slot->data.front()->env->transduceInputs(slot->data, scenarioLayer);
    }
    ++scenarioDepth;
}

const NdArray<Term*>* TensorWrapper::onLayer(const NdArray<Term*>* array, int layer) {
    const auto key = std::make_pair(array, layer);
    auto found = layerArrays.find(key);
    if (found != layerArrays.end()) return found->second.get();
    // Carrying works on a copy, so the source array keeps its own layer.
    auto carried = std::make_unique<NdArray<Term*>>(*array);
    if (!carried->data.empty()) carried->data.front()->env->transduceInputs(carried->data, layer);
    const NdArray<Term*>* made = layerArrays.emplace(key, std::move(carried)).first->second.get();
    // Undoing frees the carried array, so the returned pointer must not be used after that.
    env->recordUndo([this, key] { layerArrays.erase(key); });
    return made;
}

}  // namespace Vekton_Impl
