#pragma once

namespace Vekton_Impl {

// Graded size of a violation t >= 0: steep (square root) for small t, then
// linear, then t^1.5, then logarithmic; continuous and increasing, f(0) = 1.
double violationScore(double t);

// Graded distance s > 0 below a bound: violationScore(s) - 1, capped at 1800.
double belowBoundScore(double s);

}  // namespace Vekton_Impl
