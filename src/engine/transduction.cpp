#include "core/mutable_data.h"
#include "core/term.h"
#include "core/transductor.h"
#include "engine/env.h"

namespace Vekton_Impl {

void Env::transduceInputs(std::vector<Term*>& terms, int layer) {
    for (Term*& t : terms) {
        if (t == nullptr || t->layer == layer) continue;
        const auto key = std::make_pair(t, layer);
        auto found = layerCopies.find(key);
        if (found != layerCopies.end()) {
            t = found->second;
            continue;
        }
        // The value copy refuses a stochastic term: its per-future values
        // travel through a stochastic store instead.
        copyTransductors[layer].emplace_back(this, layer, t);
        MutableData* copy = copyTransductors[layer].back().output;
        recordUndo([this, layer] { copyTransductors[layer].pop_back(); });
        layerCopies.emplace(key, copy);
        recordUndo([this, key] { layerCopies.erase(key); });
        t = copy;
    }
}

}  // namespace Vekton_Impl
