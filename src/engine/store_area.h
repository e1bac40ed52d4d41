#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/future_values.h"
#include "core/value.h"

namespace Vekton_Impl {

class Term;

// The room of the stores the layers fill from their terms, in one area:
// each stochastic store a store feed fills lies in a slice of room for
// every future, the slices in feed order, layer after layer, each starting
// on a cache line. A block of futures then writes, and the layer above
// reads, the slices of one area that large pages can map, instead of as
// many allocations (and pages) as there are stores. The area is made again
// when the feeds or the number of futures change; before it is freed,
// every store still lying in it moves to room of its own.
class StoreArea {
public:
    StoreArea() = default;
    StoreArea(const StoreArea&) = delete;
    StoreArea& operator=(const StoreArea&) = delete;
    ~StoreArea() { free(); }

    // Lays the stochastic stores of `feeds` (per layer: term and store) in
    // slices of `futures` values, dropping their values, unless they lie so
    // already, as they do from one evaluation to the next.
    void lay(std::vector<FutureValues>& stores, const std::vector<std::vector<std::pair<Term*, int>>>& feeds,
             int futures);

private:
    // True when every stochastic store of `feeds` lies in its slice of `futures` values.
    bool holds(const std::vector<FutureValues>& stores, const std::vector<std::vector<std::pair<Term*, int>>>& feeds,
               std::size_t futures) const;
    // Moves the stores lying in the area to room of their own and frees it.
    void release(std::vector<FutureValues>& stores);
    // Frees the area.
    void free();

    DataStructures::Value* first = nullptr;  // the area, null with none
    std::size_t slices = 0;                  // stores laid in it
    std::size_t sliceRoom = 0;               // values per slice
    std::size_t sliceStride = 0;             // values from a slice's start to the next one's: whole cache lines
};

}  // namespace Vekton_Impl
