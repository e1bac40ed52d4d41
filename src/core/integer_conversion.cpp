#include "core/integer_conversion.h"

namespace Vekton_Impl {

DataStructures::Value integerValue(double x, int undefined) {
    // 2^63 is exact as a double; NaN fails both comparisons.
    constexpr double limit = 9223372036854775808.0;
    if (x >= -limit && x < limit) return DataStructures::Value(static_cast<long long>(x), undefined);
    return DataStructures::Value(0LL, 1);
}

}  // namespace Vekton_Impl
