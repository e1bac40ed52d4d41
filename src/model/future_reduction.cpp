// The frame shared by the reductions over the futures (the scenario
// aggregators): the layer above the term, the term's store, the reduction
// that the layered evaluation applies to it, and the handle over its output.
#include <stdexcept>

#include "core/mutable_data.h"
#include "core/transductor.h"
#include "model/frame.h"

namespace Vekton_Impl {

void Env::raiseLayerCount(int count) {
    if (layerCount >= count) return;
    const int before = layerCount;
    setLayerCount(count, futureCount);
    recordUndo([this, before] { setLayerCount(before, futureCount); });
}

TermWrapper* Env::reduceOverFutures(Term* term, int layer, const std::function<ScenarioTransductor*(int)>& make,
                                    Term* scenarioTerm) {
    if (term->deterministic) throw std::runtime_error("Creating a Stochastic Store for a deterministic term!\n");
    if (layer <= term->layer) throw std::runtime_error("A reduction over the futures must lie above its term!\n");
    FactoryScope scope(*this);
    raiseLayerCount(layer + 1);
    const int store = stochasticStoreIndex(term);
    auto* handle = new TermWrapper(this);
    ScenarioTransductor* reduction = make(store);
    scenarioTransductors[layer].push_back(reduction);
    recordUndo([this, layer] {
        delete scenarioTransductors[layer].back();
        scenarioTransductors[layer].pop_back();
    });
    handle->main = reduction->output;
    if (scenarioTerm != nullptr) handle->scenarioTerms.push_back(scenarioTerm);
    scope.commit();
    return handle;
}

}  // namespace Vekton_Impl
