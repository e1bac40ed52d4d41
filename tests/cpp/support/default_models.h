#pragma once

#include <array>
#include <cmath>
#include <memory>

#include "ZORBELIB/learned_parameters.h"

namespace TestSupport {

// The fifteen learned parameters of the default parameter table: no weights,
// each bias the logit of the row's default probability.
struct DefaultModels {
    static constexpr std::array<double, 15> probabilities = {0.15, 1,   1,    0.1, 0.1,   0,    0.15, 0.5,
                                                             0.15, 0.25, 1, 0.1, 0.001, 0.01, 0.2};

    DefaultModels() {
        for (std::size_t r = 0; r < probabilities.size(); ++r) {
            double row[12] = {};
            const double p = probabilities[r];
            row[11] = p < 1e-8 ? 100 : p > 1 - 1e-8 ? -100 : std::log(1 / p - 1);
            owned[r] = std::make_unique<Corrobane::LP>(row);
            models[r] = owned[r].get();
        }
    }

    std::array<std::unique_ptr<Corrobane::LP>, 15> owned;
    Corrobane::LP* models[15];
};

}  // namespace TestSupport
