#pragma once

#include "core/compensated_sum.h"
#include "core/value.h"

namespace Vekton_Impl {

// Value arithmetic for running sums and products that must not wrap: two
// integers whose exact result leaves the 64-bit range give the double
// result instead; otherwise the result, kind and flag are those of the
// Value operators.

namespace detail {

// a op b: the exact integer result when both are integers and it fits,
// else the double result; the flag of either.
template <typename Exact, typename Approximate>
DataStructures::Value wide(const DataStructures::Value& a, const DataStructures::Value& b, Exact exact,
                           Approximate approximate) {
    const int flag = DataStructures::detail::orFlags(a, b);
    if (!a.isDouble() && !b.isDouble()) {
        long long r;
        if (!exact(DataStructures::detail::integerOf(a), DataStructures::detail::integerOf(b), &r)) {
            return DataStructures::Value(r, flag);
        }
    }
    return DataStructures::Value(approximate(a.toDouble(), b.toDouble()), flag);
}

}  // namespace detail

// a + b.
inline DataStructures::Value widePlus(const DataStructures::Value& a, const DataStructures::Value& b) {
    return detail::wide(a, b, [](long long x, long long y, long long* r) { return __builtin_add_overflow(x, y, r); },
                             [](double x, double y) { return x + y; });
}
// a - b.
inline DataStructures::Value wideMinus(const DataStructures::Value& a, const DataStructures::Value& b) {
    return detail::wide(a, b, [](long long x, long long y, long long* r) { return __builtin_sub_overflow(x, y, r); },
                             [](double x, double y) { return x - y; });
}
// a * b.
inline DataStructures::Value wideTimes(const DataStructures::Value& a, const DataStructures::Value& b) {
    return detail::wide(a, b, [](long long x, long long y, long long* r) { return __builtin_mul_overflow(x, y, r); },
                             [](double x, double y) { return x * y; });
}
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
