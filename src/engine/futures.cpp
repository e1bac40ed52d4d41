/*
 * Starts the futures at the header's default counts and, on each change of counts, resets every
 * scenario slot to its own index.
 */
#include "engine/futures.h"

#include <numeric>

#include "engine/future_columns.h"

namespace Vekton_Impl {

Futures::Futures() { setFutureCounts(futureCount, sampledCount); }

// Defined here, where FutureColumns is complete, as its unique_ptr needs.
Futures::~Futures() = default;

void Futures::setFutureCounts(int futures, int sampled) {
    futureCount = futures;
    sampledCount = sampled;
    sampleIndices.resize(static_cast<std::size_t>(sampled));
    std::iota(sampleIndices.begin(), sampleIndices.end(), 0);
}

}  // namespace Vekton_Impl
