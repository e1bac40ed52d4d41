// Evaluation over the futures. Layer after layer, bottom-up: a layer below
// the top loads each future's data, propagates and records in the stores
// what the next layer needs; the top layer propagates once. A search
// evaluates the sampled futures through the scenario environment instead,
// which holds one model copy per scenario slot; resampling redraws the
// future each slot holds and reloads the slots' random data.
#include "engine/env.h"

#include <iostream>
#include <vector>

#include "core/composite_term.h"
#include "core/data_column.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "engine/future_columns.h"
#include "engine/index_sample.h"

namespace Vekton_Impl {

void Env::evaluate(bool sampled) {
    if (layerCount == 1) {
        propagate();
        return;
    }
    if (sampled && scenarioEnv != nullptr) {
        scenarioEnv->propagate();
        return;
    }
    // Within a solve, an assignment evaluated over every future already is
    // not evaluated again: the stores hold its values, and only what the top
    // layer reads from them (a moved bound, say) is brought up to date.
    const bool kept = !sampled && solving() && keptEvaluation.holds(variableTerms);
    keptEvaluation.forget();
    evaluated = true;
    evaluationSampled = sampled;
    if (kept) {
        evaluationLayer = layerCount - 1;
        sendLayerMessages(0);
        keptEvaluation.keep(variableTerms);
        return;
    }
    unsolvedInFutures = false;
    if (!sampled) ++fullEvaluationCount;
    const int futures = sampled ? sampledCount : futureCount;
    storeArea.lay(stochasticStores, storeFeeds, futureCount);
    for (const std::vector<std::pair<Term*, int>>& feeds : storeFeeds)
        for (const std::pair<Term*, int>& feed : feeds) stochasticStores[feed.second].values.clear();
    for (int c = 0; c < layerCount; ++c) {
        evaluationLayer = c;
        for (ScenarioTransductor* s : scenarioTransductors[c]) s->apply();
        for (Transductor& t : copyTransductors[c]) t.transduce();
        if (c == layerCount - 1) {
            sendLayerMessages(0);
            if (!sampled) keptEvaluation.keep(variableTerms);
            break;
        }
        evaluateLayerFutures(futures);
    }
}

void Env::evaluateLayerFutures(int futures) {
    // The first future takes the changes that waited; the rest follow a
    // pattern. Once a future serves as the pattern, blocks run every future
    // left; a future that cannot serve has run alone, and the next one is
    // tried. A plan kept from the evaluation before keeps its pattern too.
    // A future that fails part way leaves the layer's terms at the values of
    // different futures (the blocks' only in their columns) and sums behind
    // their inputs: every term waits for a recomputation from scratch.
    try {
        int j = 0;
        if (futures > 0) runFuture(j++);
        if (futures - j > 2) {
            if (!futureColumns) futureColumns = std::make_unique<FutureColumns>();
            // Each layer's blocks keep their plan while the other layers plan theirs.
            FutureColumns& columns = futureColumns->ofLayer(evaluationLayer);
            if (columns.enabled && columns.plan(*this, evaluationLayer)) {
                bool patterned = columns.holdsPattern();
                while (j < futures && (patterned || runFuture(j++, &columns))) {
                    while (j < futures) j += static_cast<int>(columns.evaluateBlock(*this, j, futures));
                    patterned = false;
                }
            }
        }
        while (j < futures) runFuture(j++);
    } catch (...) {
        unrecomputed.addEverything();
        if (futureColumns) futureColumns->forgetPlan();
        throw;
    }
}

bool Env::runFuture(int position, FutureColumns* pattern) {
    bool fits = true;
    if (pattern == nullptr) {
        sendLayerMessages(position);
    } else {
        pattern->beginPattern();
        loadFuture(position);
        propagateRecording(*pattern);
        fits = pattern->endPattern();
    }
    for (const std::pair<Term*, int>& feed : storeFeeds[evaluationLayer])
        stochasticStores[feed.second].add(feed.first->current);
    unsolvedInFutures = unsolvedInFutures || unsolvedPrograms > 0;
    return fits;
}

void Env::sendLayerMessages(int position) {
    loadFuture(position);
    propagate();
}

void Env::loadFuture(int position) {
    const int c = evaluationLayer;
    currentFuture = futureAt(position);
    const auto f = static_cast<std::size_t>(currentFuture);
    deliverLayerMessages(c, currentFuture);
    for (const std::pair<int, int>& load : loadPairs[c]) {
        const FutureValues& store = stochasticStores[load.second];
        static_cast<MutableData*>(dataTerms[load.first])->setValue(store.values[store.stochastic ? f : 0]);
    }
}

std::vector<LayerMessage>* Env::layerMessagesFor(int layer, int future) {
    std::vector<std::vector<LayerMessage>>& byFuture = layerMessages[static_cast<std::size_t>(layer)];
    return static_cast<std::size_t>(future) < byFuture.size() ? &byFuture[static_cast<std::size_t>(future)] : nullptr;
}

void Env::deliverLayerMessages(int layer, int future) {
    std::vector<LayerMessage>* messages = layerMessagesFor(layer, future);
    if (messages == nullptr) return;
    for (const LayerMessage& m : *messages) m.deliver();
    messages->clear();
}

void LayerMessage::deliver() const {
    if (input < 0)
        dependent->inputChanged(-1);
    else if (activate)
        dependent->activate(input);
    else
        dependent->deactivate(input);
}

void Env::addLayerMessage(int layer, DynamicCompositeTerm* dependent, int input, bool activate) {
    if (!activate && input >= 0)
        std::cout << "deactivate message to term " << static_cast<const void*>(dependent) << " on layer " << layer
                  << std::endl;
    std::vector<std::vector<LayerMessage>>& byFuture = layerMessages[layer];
    // A layer made before the number of futures grew has fewer lists.
    if (static_cast<std::size_t>(currentFuture) >= byFuture.size()) byFuture.resize(currentFuture + 1);
    byFuture[currentFuture].push_back(LayerMessage{input, dependent, activate});
}

void Env::resampleFutures() {
    if (futureSample.n != futureCount || futureSample.k != sampledCount)
        futureSample = IndexSample(futureCount, sampledCount);
    IndexSample& sample = futureSample;
    sample.draw();
    for (int slot = 0; slot < sampledCount; ++slot) sampleIndices[slot] = sample.chosen[slot];
    if (scenarioEnv == nullptr) return;
    // Slot after slot, as the terms standing for single slots are told; each
    // column then tells its consumers once.
    for (DataColumn* column : randomDataColumns) column->beginChange();
    for (int slot = 0; slot < sampledCount; ++slot) {
        for (std::size_t j = 0; j < loadPairs[0].size(); ++j) {
            const FutureValues& store = stochasticStores[loadPairs[0][j].second];
            randomDataColumns[j]->setSlot(slot, store.values[store.stochastic ? sampleIndices[slot] : 0]);
        }
    }
    for (DataColumn* column : randomDataColumns) column->endChange();
}

}  // namespace Vekton_Impl
