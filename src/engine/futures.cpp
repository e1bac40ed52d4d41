#include "engine/futures.h"

#include <numeric>

#include "engine/future_columns.h"

namespace Vekton_Impl {

Futures::Futures() : sampleIndices(static_cast<std::size_t>(sampledCount)) {
    std::iota(sampleIndices.begin(), sampleIndices.end(), 0);
}

Futures::~Futures() = default;

}  // namespace Vekton_Impl
