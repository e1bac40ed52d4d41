#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/transductor.h"
#include "engine/layer_message.h"

namespace Vekton_Impl {

class CanvasWrapper;
class Term;

// The evaluation layers: the versions of terms and canvases by layer (a
// term's copies on the layers above its own, each canvas on its own layer
// and those above), and per layer the data reloaded and the terms recorded
// for each future, the transductors that carry values up to it and the
// messages queued for its dependents (setLayerCount keeps every per-layer
// table at layerCount entries); and where the running layered evaluation
// stands.
struct EvaluationLayers {
    // One layer, with its tables.
    EvaluationLayers() : loadPairs(1), storeFeeds(1), scenarioTransductors(1), copyTransductors(1), layerMessages(1) {}

    // Sets layerCount to `count`, sizing every per-layer table to it; a new
    // layer gets one message list for each of `futures` futures.
    void setLayerCount(int count, int futures);

    int layerCount = 1;                                          // number of evaluation layers; see setLayerCount
    std::map<std::pair<Term*, int>, Term*> layerCopies;          // (term, layer) -> its copy on that layer
    std::vector<CanvasWrapper*> canvases;                        // one entry per (canvas, layer)
    std::map<std::pair<CanvasWrapper*, int>, int> canvasIndex;   // (canvas, layer) -> position in canvases
    std::vector<std::vector<std::pair<int, int>>> loadPairs;     // per layer: (data term, store) reloaded per future
    std::vector<std::vector<std::pair<Term*, int>>> storeFeeds;  // per layer: (term, store) recorded per future
    std::vector<std::vector<ScenarioTransductor*>> scenarioTransductors;  // per layer, owned reducers
    std::vector<std::vector<Transductor>> copyTransductors;              // per layer, copies onto it
    std::vector<std::vector<std::vector<LayerMessage>>> layerMessages;   // [layer][future] queued messages
    int evaluationLayer = 0;         // the layer the running layered evaluation is on
    bool evaluationSampled = false;  // the running layered evaluation covers the sampled futures only
};

}  // namespace Vekton_Impl
