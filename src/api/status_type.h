#pragma once

namespace Vekton {

// Result status of an environment, set by the optimisation driver.
enum StatusType : int {
    unoptimized = 0,
    malformed = 1,
    infeasibleProblem = 2,
    infeasibleSolution = 3,
    timeout = 4,
    bounded = 5,
    optimal = 6
};

}  // namespace Vekton
