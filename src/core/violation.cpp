#include "core/violation.h"

#include <algorithm>
#include <cmath>

namespace Vekton_Impl {

namespace {

// Constant terms of the four pieces; the below-bound score is the violation
// score shifted down by 1, with each constant written out so that both
// scores are computed in exactly one rounding step per piece.
struct ScorePieces {
    double root, linear, power, logarithmic;
};

constexpr ScorePieces violationPieces{1.0, 148.75, 158.0, 1158.0};
constexpr ScorePieces belowBoundPieces{0.0, 147.75, 157.0, 1157.0};

double gradedScore(double t, const ScorePieces& c) {
    if (t < 2.25) return 100.0 * std::sqrt(t) + c.root;
    if (t < 9.25) return t + c.linear;
    if (t < 109.25) return (t - 9.25) * std::sqrt(t - 9.25) + c.power;
    return std::log(t - 108.25) + c.logarithmic;
}

}  // namespace

double violationScore(double t) { return gradedScore(t, violationPieces); }

double belowBoundScore(double s) { return std::min(gradedScore(s, belowBoundPieces), 1800.0); }

}  // namespace Vekton_Impl
