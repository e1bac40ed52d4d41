#pragma once

#include <cstddef>
#include <vector>

namespace Vekton_Impl {

// The composites whose last recomputation failed, which the next evaluation
// recomputes: none, those listed, or every one, where a future of a layer
// below the top failed part way and nothing tells which term of which
// future did.
class PendingRecomputation {
public:
    // True when nothing waits.
    bool empty() const { return !everyComposite && ids.empty(); }
    // Composite `id` waits.
    void add(int id) { ids.push_back(id); }
    // Every composite waits.
    void addEverything() { everyComposite = true; }
    // Nothing waits any more.
    void clear() {
        ids.clear();
        everyComposite = false;
    }
    // True when every composite waits.
    bool everything() const { return everyComposite; }
    // How many composites wait by id (every one waits where everything()).
    std::size_t listed() const { return ids.size(); }
    // The composites that wait by id.
    const std::vector<int>& listedIds() const { return ids; }

private:
    std::vector<int> ids;
    bool everyComposite = false;
};

}  // namespace Vekton_Impl
