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
    // For very negative z, e^-z overflows; 100 / (1 + e^z) is the same value.
    if (std::isinf(u)) return 100.0 / (1.0 + std::exp(z));
    return 100.0 * u / (u + 1.0);
}

}  // namespace Corrobane
