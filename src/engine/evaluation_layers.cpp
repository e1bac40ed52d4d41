/*
 * Keeps the per-layer containers at one common length, so a layer index fits them all.
 */
#include "engine/evaluation_layers.h"

namespace Vekton_Impl {

void EvaluationLayers::setLayerCount(int count, int futures) {
    const auto layers = static_cast<std::size_t>(count);
    // Taken before the resize: growing from 2 to 5 sizes only layers 2 to 4 to futures.
    const std::size_t before = layerMessages.size();
    layerCount = count;
    loadPairs.resize(layers);
    storeFeeds.resize(layers);
    scenarioTransductors.resize(layers);
    copyTransductors.resize(layers);
    layerMessages.resize(layers);
    for (std::size_t l = before; l < layers; ++l) layerMessages[l].resize(static_cast<std::size_t>(futures));
}

}  // namespace Vekton_Impl
