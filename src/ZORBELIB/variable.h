#pragma once

#include "ZORBELIB/value_list.h"

namespace Corrobane {

// Kinds of decision variables as the search sees them.
enum VariableType : int {
    continuousType = 0,   // real value in [lower, upper]
    integerType = 1,      // whole number in [lower, upper]
    listType = 2,         // one of `values`
    positionType = 3,     // position of an item in a permutation
    weightType = 4,       // weight of a convex combination
};

// The search's record of one decision variable. The variables of one
// permutation or combination are consecutive; the first of them is the
// variable's own index minus `member`.
struct Variable {
    // An empty continuous record; position and weight records are filled in directly.
    Variable() = default;
    // A continuous, integer or list record; integer bounds are rounded inwards,
    // and a list of more than 10^7 values, or of values that do not fit 64-bit
    // integers, is refused.
    Variable(int type, double lower, double upper);

    // True for the kinds that take whole numbers (integer, list, position).
    bool integral() const { return type == integerType || type == listType || type == positionType; }
    // x rounded for an integral kind, then clamped to the bounds (NaN stays NaN).
    double clamp(double x) const;

    int type = continuousType;
    double lower = 0;
    double upper = 0;
    double range = 0;
    // Allowed values (list) or positions 0..n-1 (position), in increasing order.
    ValueList values;
    // A copy of `values`, restored after adopting another process's solution.
    ValueList valuesCopy;
    // Permutation number (position) or number of weights (weight); -1 otherwise.
    int group = -1;
    // Index within the permutation or combination; -1 otherwise.
    int member = -1;
};

}  // namespace Corrobane
