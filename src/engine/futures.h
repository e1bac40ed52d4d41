#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/future_values.h"
#include "engine/index_sample.h"
#include "engine/kept_evaluation.h"
#include "engine/layer_changes.h"
#include "engine/store_area.h"

namespace Vekton_Impl {

class DataColumn;
class FutureColumns;
class MutableData;
class Term;

// The futures of the environment: how many there are, which one each
// scenario slot holds, the stores that record stochastic terms' values per
// future, and what the last layered evaluation over all of them left.
struct Futures {
    // 100000 futures, the 300 scenario slots holding the first 300.
    Futures();
    Futures(const Futures&) = delete;
    Futures& operator=(const Futures&) = delete;
    ~Futures();

    // Sets the number of futures N and of scenario slots S, slot j holding future j.
    void setFutureCounts(int futures, int sampled);

    int futureCount = 100000;        // number of futures N
    int sampledCount = 300;          // number of scenario slots S
    std::vector<int> sampleIndices;  // the future held by each scenario slot
    IndexSample futureSample{0, 0};  // scratch of resampleFutures, sized on its first use
    StoreArea storeArea;                                      // the room of the stores fed from terms, freed after them
    std::vector<FutureValues> stochasticStores;               // per-future values, by store index
    std::map<Term*, int> storeIndexOfTerm;                    // store of each recorded stochastic term
    std::vector<DataColumn*> randomDataColumns;               // per random data, its column of scenario slots
    int currentFuture = 0;                                    // the future being evaluated
    KeptEvaluation keptEvaluation;                 // a solve's last layered evaluation over all futures
    std::unique_ptr<FutureColumns> futureColumns;  // scratch of evaluateLayerFutures, made on its first use
    LayerChanges layerChanges;                     // the graph's changes by layer, which the kept plans of the blocks read
};

}  // namespace Vekton_Impl
