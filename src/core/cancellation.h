#pragma once

#include <algorithm>
#include <cmath>

#include "core/value.h"

namespace Vekton_Impl {

// True when an incrementally updated double `result` has lost the digits
// that matter: it is no longer finite, or the magnitudes that entered its
// update (`scale`) exceed it by more than 1e7 (rounding error above 1e-9 of
// the result). Such a result is recomputed in full.
inline bool lostDigits(const DataStructures::Value& result, double scale) {
    constexpr double cancellationLimit = 1e7;
    const double x = result.toDouble();
    return result.isDouble() && (!std::isfinite(x) || scale > cancellationLimit * std::max(1.0, std::fabs(x)));
}

}  // namespace Vekton_Impl
