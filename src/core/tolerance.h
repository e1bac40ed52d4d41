#pragma once

namespace DataStructures {

// Tolerance of zero, change and equality tests on doubles: the larger of
// DBL_EPSILON^0.7 and 1e-8, computed once at load (exactly 1e-8).
extern const double valueTolerance;

}  // namespace DataStructures
