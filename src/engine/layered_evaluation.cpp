// Evaluation over the futures. A search evaluates the sampled futures through
// the scenario environment, which holds one model copy per scenario slot;
// resampling redraws the future each slot holds and reloads the slots'
// random data.
#include "engine/env.h"

#include <iostream>
#include <vector>

#include "core/composite_term.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "engine/index_sample.h"

namespace Vekton_Impl {

void Env::evaluate(bool sampled) {
    // The layer-by-layer pass over the futures joins here with the operations
    // that raise layerCount; until then a model has one layer.
    if (layerCount > 1 && sampled && scenarioEnv != nullptr)
        scenarioEnv->propagate();
    else
        propagate();
}

void Env::addLayerMessage(int layer, DynamicCompositeTerm* dependent, int input, bool activate) {
    if (!activate && input >= 0)
        std::cout << "deactivate message to term " << static_cast<const void*>(dependent) << " on layer " << layer
                  << std::endl;
    layerMessages[layer][currentFuture].push_back(LayerMessage{input, dependent, activate});
}

void Env::resampleFutures() {
    IndexSample sample(futureCount, sampledCount);
    sample.draw();
    for (int slot = 0; slot < sampledCount; ++slot) {
        const int future = sample.chosen[slot];
        sampleIndices[slot] = future;
        if (scenarioEnv == nullptr) continue;
        for (std::size_t j = 0; j < loadPairs[0].size(); ++j) {
            const FutureValues& store = stochasticStores[loadPairs[0][j].second];
            randomDataCopies[j][slot]->setValue(store.values[store.stochastic ? future : 0]);
        }
    }
}

}  // namespace Vekton_Impl
