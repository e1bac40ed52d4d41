#include "engine/weighted_sample.h"

#include <algorithm>
#include <cmath>

#include "ZORBELIB/indexed_heap.h"
#include "ZORBELIB/search_draws.h"

namespace Vekton_Impl {

void weightedSample(const double w[], int count, int k, Corrobane::IndexedHeap& reservoir, std::vector<int>& chosen) {
    // The reservoir keeps the k largest keys u^(1/w); its minimum is the
    // threshold a new index must beat, and the jump X skips indices whose
    // weights sum below the next threshold crossing.
    reservoir.size = 0;
    reservoir.freeHead = -1;
    for (int i = 0; i < k; ++i)
        reservoir.pushUnordered(i, std::pow(Corrobane::drawUniformReal(0, 1), 1 / w[i]));
    reservoir.heapify();
    double threshold = reservoir.minKey();
    double jump = std::log(Corrobane::drawUniformReal(0, 1)) / std::log(threshold);
    for (int i = k; i < count; ++i) {
        jump -= w[i];
        if (jump > 0) continue;
        const double r = Corrobane::drawUniformReal(std::min(std::pow(threshold, w[i]), 0.999), 1);
        reservoir.pop();
        reservoir.push(i, std::pow(r, 1 / w[i]));
        threshold = reservoir.minKey();
        jump = std::log(Corrobane::drawUniformReal(0, 1)) / std::log(threshold);
    }
    reservoir.ids(chosen);
}

}  // namespace Vekton_Impl
