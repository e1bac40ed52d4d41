#pragma once

#include <cstddef>
#include <cstdint>

namespace Vekton_Impl {

class Env;

// A plan of a layer's blocks of futures kept for the next evaluation of the
// layer: it may serve again while the graph stays as it was where it
// touches the layer (no term made, no registration of the layer's terms
// added or freed, no depth of the layer changed), which its key tells.
// Call order: holds(key) before planning; keep(key) after a plan that may
// serve again; forget() when the next plan must be made afresh.
class KeptPlan {
public:
    // What a plan was made for: it holds while none of this changes.
    struct Key {
        const Env* env = nullptr;
        int layer = -1;
        std::size_t composites = 0;      // the environment's composites
        std::size_t loads = 0;           // the layer's data loads
        std::size_t feeds = 0;           // the layer's store feeds
        std::size_t columnBytes = 0;     // the bytes the columns may take
        std::uint64_t graphChanges = 0;  // the changes of the graph touching the layer (LayerChanges)
        bool operator==(const Key& other) const;
    };
    // The key of a plan of `layer` in `env` made now, its columns taking at most `columnBytes`.
    static Key keyOf(const Env& env, int layer, std::size_t columnBytes);

    // True when a plan was kept under `key`.
    bool holds(const Key& key) const { return kept && key == planFor; }
    // Keeps the plan just made under `key`.
    void keep(const Key& key) {
        planFor = key;
        kept = true;
    }
    // The next plan is made afresh.
    void forget() { kept = false; }

private:
    Key planFor;
    bool kept = false;
};

}  // namespace Vekton_Impl
