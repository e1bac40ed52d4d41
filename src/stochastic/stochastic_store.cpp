// The stochastic store registry of the environment: per-future value lists
// addressed by store index, the store feeds that fill them after each future
// of a layer, the load pairs that replay them into data terms on a higher
// layer, and the growth of the per-layer tables.
#include <limits>
#include <stdexcept>

#include "core/future_values.h"
#include "core/mutable_data.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

int Env::stochasticStoreIndex(Term* term) {
    if (term->deterministic) throw std::runtime_error("Creating a Stochastic Store for a deterministic term!\n");
    auto found = storeIndexOfTerm.find(term);
    if (found != storeIndexOfTerm.end()) return found->second;
    const int index = static_cast<int>(stochasticStores.size());
    FutureValues store;
    store.layer = term->layer + 1;
    store.stochastic = futureCount > 1;
    // What a reduction made before the first layered evaluation sees.
    store.values.push_back(DataStructures::Value(0LL, 0));
    stochasticStores.push_back(store);
    recordUndo([this] { stochasticStores.pop_back(); });
    storeIndexOfTerm.emplace(term, index);
    recordUndo([this, term] { storeIndexOfTerm.erase(term); });
    const int feedLayer = term->layer;
    storeFeeds[feedLayer].emplace_back(term, index);
    recordUndo([this, feedLayer] { storeFeeds[feedLayer].pop_back(); });
    // The new store holds no values yet: the next read must evaluate.
    const bool wasEvaluated = evaluated;
    evaluated = false;
    recordUndo([this, wasEvaluated] { evaluated = wasEvaluated; });
    return index;
}

MutableData* Env::stochasticStoreTerm(Term* term, int layer) {
    const auto key = std::make_pair(term, layer);
    auto found = layerCopies.find(key);
    if (found != layerCopies.end()) return static_cast<MutableData*>(found->second);
    const int storeIndex = stochasticStoreIndex(term);
    const int dataIndex = static_cast<int>(dataTerms.size());
    auto* data = new MutableData(this, 0, layer, term->current);
    loadPairs[layer].emplace_back(dataIndex, storeIndex);
    recordUndo([this, layer] { loadPairs[layer].pop_back(); });
    data->deterministic = false;
    layerCopies.emplace(key, data);
    recordUndo([this, key] { layerCopies.erase(key); });
    return data;
}

std::vector<double> Env::getValues(Term* term) {
    if (term->deterministic) throw std::runtime_error("Cannot return distribution for a deterministic term!\n");
    // Terms a failed recomputation left have values in no future yet.
    recomputeWhereFailed();
    raiseLayerCount(term->layer + 2);
    int index;
    auto found = storeIndexOfTerm.find(term);
    if (found == storeIndexOfTerm.end() || !evaluated) {
        index = stochasticStoreIndex(term);
        allocateChangeStacks();
        evaluate(false);
        evaluated = true;
    } else {
        index = found->second;
    }
    const StoreValues& stored = stochasticStores[index].values;
    std::vector<double> values;
    values.reserve(stored.size());
    for (const DataStructures::Value& v : stored)
        values.push_back(v.undefined != 0 ? std::numeric_limits<double>::quiet_NaN() : v.toDouble());
    return values;
}

}  // namespace Vekton_Impl
