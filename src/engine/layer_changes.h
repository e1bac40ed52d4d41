#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vekton_Impl {

// Counts the changes of an environment's graph by the layers they touch: a
// registration added or freed touches the layers of its term and of its
// consumer, a composite's depth change the composite's layer, and a change
// of no known layer every layer. What a plan of one layer read of the
// graph holds while of(layer) stays the same.
class LayerChanges {
public:
    // Counts one change touching `layer`, or every layer where it is negative.
    void note(int layer) {
        if (layer < 0) {
            ++everyLayer;
            return;
        }
        const auto at = static_cast<std::size_t>(layer);
        if (at >= byLayer.size()) byLayer.resize(at + 1, 0);
        ++byLayer[at];
    }
    // The changes counted so far that touch `layer` (0 or more).
    std::uint64_t of(int layer) const {
        const auto at = static_cast<std::size_t>(layer);
        return everyLayer + (at < byLayer.size() ? byLayer[at] : 0);
    }

private:
    std::vector<std::uint64_t> byLayer;  // by layer: the changes touching it alone
    std::uint64_t everyLayer = 0;        // the changes of no known layer
};

}  // namespace Vekton_Impl
