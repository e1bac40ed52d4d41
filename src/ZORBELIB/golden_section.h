#pragma once

#include <algorithm>
#include <limits>

#include "core/value.h"

namespace Corrobane {

// One probe of a golden-section search: where it lies, the value actually
// tried there (a rounded one for integers) and its score.
struct Probe {
    double at = 0;
    double value = 0;
    double score = 0;
};

constexpr double goldenLeft = 0.381966011;
constexpr double goldenRight = 0.618033989;

// Golden-section minimisation over [lo, lo + width] starting from its two
// probes, already scored. `evaluate(at, left, value)` scores a point and
// stores the value it tried; `afterIteration()` runs after each shrink. The
// interval keeps its right part when the right probe is at most as bad as the
// left one. Stops when the width falls below max(stop, valueTolerance), when
// it is not finite (an interval it could never shrink) or when `stopped`
// becomes true; returns the right probe when its score is at most
// the left one's, else the left probe.
template <class Evaluate, class AfterIteration>
Probe goldenSectionFrom(double lo, double width, double stop, const bool& stopped, Probe left, Probe right,
                        Evaluate&& evaluate, AfterIteration&& afterIteration) {
    const double minimumWidth = std::max(stop, DataStructures::valueTolerance);
    while (!stopped && width >= minimumWidth && width <= std::numeric_limits<double>::max()) {
        width *= goldenRight;
        if (right.score <= left.score) {
            lo = left.at;
            left = right;
            right.at = lo + goldenRight * width;
            right.score = evaluate(right.at, false, right.value);
        } else {
            right = left;
            left.at = lo + goldenLeft * width;
            left.score = evaluate(left.at, true, left.value);
        }
        afterIteration();
    }
    return right.score <= left.score ? right : left;
}

// The same, scoring the two opening probes first.
template <class Evaluate, class AfterIteration>
Probe goldenSection(double lo, double width, double stop, const bool& stopped, Evaluate&& evaluate,
                    AfterIteration&& afterIteration) {
    Probe left{lo + goldenLeft * width, 0, 0};
    Probe right{lo + goldenRight * width, 0, 0};
    left.score = evaluate(left.at, true, left.value);
    if (stopped) return left;
    right.score = evaluate(right.at, false, right.value);
    return goldenSectionFrom(lo, width, stop, stopped, left, right, evaluate, afterIteration);
}

}  // namespace Corrobane
