#include <cmath>
#include <stdexcept>

#include "engine/env.h"

namespace Vekton_Impl {

namespace {

// The bias that makes a row with zero weights yield 100 · p.
double logit(double p) {
    if (p < 1e-8) return 100;
    if (p > 1 - 1e-8) return -100;
    return std::log(1 / p - 1);
}

}  // namespace

void Env::setDefaultParameters(const std::vector<double>& probabilities) {
    if (probabilities.size() < 15) throw std::runtime_error("Error in Parameter Structure!\n");
    parameterCount = 180;
    parameterTable.assign(180, 0.0);
    for (int r = 0; r < 15; ++r) parameterTable[r * 12 + 11] = logit(probabilities[r]);
}

}  // namespace Vekton_Impl
