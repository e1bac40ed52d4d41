/*
 * Defines the shared tolerance: DBL_EPSILON^0.7 is about 1.1e-11, so 1e-8 wins.
 */
#include "core/tolerance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace DataStructures {

const double valueTolerance = std::max(std::pow(DBL_EPSILON, 0.7), 1e-8);

}  // namespace DataStructures
