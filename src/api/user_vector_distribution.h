#pragma once

#include <vector>

namespace Vekton {

// A user's sampler of a random vector; Python subclasses implement sample_n.
class UserVectorDistribution {
public:
    // count samples, one row per future, each row one value per component.
    virtual std::vector<std::vector<double>> sample_n(int count) = 0;
    virtual ~UserVectorDistribution() = default;
};

}  // namespace Vekton
