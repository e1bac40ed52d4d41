#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Vekton_Impl {

class TermWrapper;

// What a solve optimises and must satisfy: the posted constraints, the
// user's objective and the terms the driver builds around them (the total
// violation, the bound of the bound phase, the search target).
struct SolveTargets {
    std::vector<TermWrapper*> constraints;  // violation terms in posting order
    // Names given when posting, by constraint position, ascending; a
    // constraint posted without one is named by its position.
    std::vector<std::pair<std::size_t, std::string>> constraintNames;
    TermWrapper* objective = nullptr;           // the user's objective
    bool minimizing = true;                     // the running solve minimises
    bool feasibilityPhase = false;              // the driver is in its feasibility phase
    TermWrapper* searchTarget = nullptr;        // what the local search minimises during a solve
    TermWrapper* totalViolation = nullptr;      // sum of all violations during a solve
    TermWrapper* boundTerm = nullptr;           // bound-violation term of the running solve
    std::vector<TermWrapper*> objectiveBounds;  // bound-violation terms of the bound phase
    std::vector<TermWrapper*> boundHolders;     // their bound values, parallel to objectiveBounds
};

}  // namespace Vekton_Impl
