#pragma once

#include "core/compensated_sum.h"
#include "core/value.h"

namespace Vekton_Impl {

// Value arithmetic for running sums and products that must not wrap: two
// integers whose exact result leaves the 64-bit range give the double
// result instead; otherwise the result, kind and flag are those of the
// Value operators.

// a + b.
DataStructures::Value widePlus(const DataStructures::Value& a, const DataStructures::Value& b);
// a - b.
DataStructures::Value wideMinus(const DataStructures::Value& a, const DataStructures::Value& b);
// a * b.
DataStructures::Value wideTimes(const DataStructures::Value& a, const DataStructures::Value& b);
// |a| (a bool gives a long long); the double 2^63 for the smallest long long.
DataStructures::Value wideAbs(const DataStructures::Value& a);
// a * a.
inline DataStructures::Value wideSquare(const DataStructures::Value& a) { return wideTimes(a, a); }

// widePlus and wideMinus, as the arithmetic of a running total.
struct WidePlus {
    static DataStructures::Value plus(const DataStructures::Value& a, const DataStructures::Value& b) {
        return widePlus(a, b);
    }
    static DataStructures::Value minus(const DataStructures::Value& a, const DataStructures::Value& b) {
        return wideMinus(a, b);
    }
};

// The running total every aggregation and scenario reducer sums into: exact
// 64-bit integers while they fit, compensated doubles once a sum leaves the
// range or meets a double.
using WideTotal = CompensatedTotal<WidePlus>;

}  // namespace Vekton_Impl
