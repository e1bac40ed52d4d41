#include "ZORBELIB/variable.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ZORBELIB/support_contact.h"
#include "core/value.h"

namespace Corrobane {

namespace {

// 2^63, exact as a double: list values must stay below it in magnitude to
// convert to 64-bit integers.
constexpr double int64Limit = 9223372036854775808.0;
// The longest list a record makes: a removal writes the list out twice (the
// list and its copy), so a longer one would take memory a machine may not have.
constexpr double maxListValues = 1e7;

}  // namespace

Variable::Variable(int type_, double lower_, double upper_)
    : type(type_), lower(lower_), upper(upper_), range(upper_ - lower_) {
    if (type == positionType || type == weightType)
        throw std::runtime_error(internalErrorText(229));
    if (type == integerType || type == listType) {
        lower = std::ceil(lower - DataStructures::valueTolerance);
        upper = std::floor(upper + DataStructures::valueTolerance);
        range = upper - lower;
    }
    if (type == integerType && range <= 2) type = listType;
    if (type == listType) {
        // NaN bounds fail these comparisons too.
        if (!(lower >= -int64Limit && upper < int64Limit && range + 1 <= maxListValues))
            throw std::runtime_error("Decision variable declared with too many values to list!\n");
        values = ValueList::range(static_cast<std::int64_t>(lower), static_cast<std::size_t>(range + 1));
        valuesCopy = values;
    }
}

double Variable::clamp(double x) const {
    if (integral()) x = std::round(x);
    return std::min(std::max(x, lower), upper);
}

}  // namespace Corrobane
