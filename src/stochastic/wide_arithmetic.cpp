/*
 * Negates negative integers through the overflow-checked subtraction, so even the smallest one
 * gets its true magnitude.
 */
#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

Value wideAbs(const Value& a) {
    if (a.isDouble() || DataStructures::detail::integerOf(a) >= 0) return DataStructures::abs(a);
    return wideMinus(Value(0LL, a.undefined), a);
}

}  // namespace Vekton_Impl
