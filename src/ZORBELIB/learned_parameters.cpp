#include "ZORBELIB/learned_parameters.h"

#include <cmath>

namespace Corrobane {

LearnParam::~LearnParam() = default;

LP::LP(const double weightsAndBias[inputCount + 1]) {
    for (int i = 0; i <= inputCount; ++i) weights[i] = weightsAndBias[i];
}

void LP::setInputs(double* const newInputs[]) {
    for (int i = 0; i < inputCount; ++i) inputs[i] = newInputs[i];
}

double LP::value() const {
    double z = weights[inputCount];
    for (int i = inputCount - 1; i >= 0; --i) z += weights[i] * *inputs[i];
    if (z >= 0) return 100.0 / (std::exp(z) + 1.0);
    const double u = std::exp(-z);
    // For very negative z, e^-z or 100 e^-z overflows (from z near -705 on);
    // 100 / (1 + e^z) is the same value.
    const double scaled = 100.0 * u;
    if (std::isinf(scaled)) return 100.0 / (1.0 + std::exp(z));
    return scaled / (u + 1.0);
}

}  // namespace Corrobane
