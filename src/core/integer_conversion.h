#pragma once

#include "core/value.h"

namespace Vekton_Impl {

// The `long long` x with the given flag when x is a finite double inside the
// 64-bit range (x is expected to be integral already: a ceil, floor, round or
// trunc); otherwise the `long long` 0 marked undefined.
DataStructures::Value integerValue(double x, int undefined);

}  // namespace Vekton_Impl
