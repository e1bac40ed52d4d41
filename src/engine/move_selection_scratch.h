#pragma once

#include <memory>
#include <vector>

#include "ZORBELIB/index_set.h"
#include "ZORBELIB/indexed_heap.h"
#include "ZORBELIB/shuffle_order.h"

namespace Vekton_Impl {

// The buffers of one move-variable selection, kept by the environment and
// reused: they grow to the number of variables on the first selection after
// variables were added, so a selection during a search allocates nothing.
// The list a selection returns lives here until the next selection.
struct MoveSelectionScratch {
    int capacity = 0;                                   // variables the buffers hold
    std::unique_ptr<Corrobane::ShuffleOrder> order;     // 0..capacity-1 between selections; shuffled in part by one
    std::unique_ptr<Corrobane::ShuffleOrder> reorder;   // random order of the picks
    Corrobane::IndexSet remaining;                      // candidate positions not yet picked
    std::unique_ptr<Corrobane::IndexedHeap> reservoir;  // weighted sampling of the guided picks
    std::vector<int> candidates;                        // unblocked variables in random order
    std::vector<int> chosen;                            // pool positions of the guided picks
    std::vector<int> picked;                            // the selection so far
    std::vector<int> reordered;                         // the selection in random order
    std::vector<double> scores;                         // priority scores of the pool
    std::vector<double> weights;                        // sampling weights of the pool

    // Makes every buffer hold at least n variables.
    void fit(int n) {
        if (n <= capacity) return;
        capacity = n;
        order = std::make_unique<Corrobane::ShuffleOrder>(n);
        reorder = std::make_unique<Corrobane::ShuffleOrder>(n);
        remaining = Corrobane::IndexSet(n, false);
        reservoir = std::make_unique<Corrobane::IndexedHeap>(n);
        for (std::vector<int>* list : {&candidates, &chosen, &picked, &reordered}) list->reserve(n);
        scores.reserve(n);
        weights.reserve(n);
    }
};

}  // namespace Vekton_Impl
