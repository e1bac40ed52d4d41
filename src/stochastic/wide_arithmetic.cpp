#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// a op b: the exact integer result when both are integers and it fits,
// else the double result; the flag of either.
template <typename Exact, typename Approximate>
Value wide(const Value& a, const Value& b, Exact exact, Approximate approximate) {
    const int flag = DataStructures::detail::orFlags(a, b);
    if (!a.isDouble() && !b.isDouble()) {
        long long r;
        if (!exact(DataStructures::detail::integerOf(a), DataStructures::detail::integerOf(b), &r)) {
            return Value(r, flag);
        }
    }
    return Value(approximate(a.toDouble(), b.toDouble()), flag);
}

}  // namespace

Value widePlus(const Value& a, const Value& b) {
    return wide(a, b, [](long long x, long long y, long long* r) { return __builtin_add_overflow(x, y, r); },
                [](double x, double y) { return x + y; });
}

Value wideMinus(const Value& a, const Value& b) {
    return wide(a, b, [](long long x, long long y, long long* r) { return __builtin_sub_overflow(x, y, r); },
                [](double x, double y) { return x - y; });
}

Value wideTimes(const Value& a, const Value& b) {
    return wide(a, b, [](long long x, long long y, long long* r) { return __builtin_mul_overflow(x, y, r); },
                [](double x, double y) { return x * y; });
}

Value wideAbs(const Value& a) {
    if (a.isDouble() || DataStructures::detail::integerOf(a) >= 0) return DataStructures::abs(a);
    return wideMinus(Value(0LL, a.undefined), a);
}

}  // namespace Vekton_Impl
