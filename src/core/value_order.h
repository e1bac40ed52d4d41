#pragma once

#include <cmath>

#include "ZORBELIB/sorting.h"
#include "core/value.h"

namespace Vekton_Impl {

// The order in which terms rank values to pick, select, sort or count them
// (extremes, order statistics, sortings, threshold counts). A value takes
// part with the number it holds, an undefined one included, by the Value
// comparison: a margin of 1e-7 where a double is involved, exact between
// integers. NaN, which holds no number, ranks below every number and level
// with itself, as the sorting routines place it (Corrobane::ranksBefore);
// nothing ranks by comparing NaN. Whatever a term takes from an undefined
// value (the value picked, a mean it enters) is undefined; positions are not.

// True when x ranks below y by more than the margin.
inline bool ranksBelow(const DataStructures::Value& x, const DataStructures::Value& y) {
    if (!x.isDouble() && !y.isDouble()) return x < y;
    const double a = x.toDouble();
    const double b = y.toDouble();
    return b > a + DataStructures::orderMargin || (std::isnan(a) && !std::isnan(b));
}

// True when x ranks above y by more than the margin.
inline bool ranksAbove(const DataStructures::Value& x, const DataStructures::Value& y) { return ranksBelow(y, x); }

}  // namespace Vekton_Impl
