/*
 * Reads the 1-norm and 2-norm off their running sums, which are clamped at zero first on
 * incremental passes.
 */
#include "stochastic/norm.h"

#include "stochastic/mean.h"

namespace Vekton_Impl {

using DataStructures::Value;

Value AbsoluteSumRule::value(Sums& s, int, int, Pass pass) {
    if (pass == Pass::incremental) clampAtZero(s);
    return s.total;
}

Value SquareSumRule::value(Sums& s, int, int, Pass pass) {
    if (pass == Pass::incremental) clampAtZero(s);
    return rootOfMeanSquare(s.total);
}

}  // namespace Vekton_Impl
