#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Vekton_Impl {

class TermWrapper;

// A bound-violation term of the bound phase and the mutable term holding its bound.
struct ObjectiveBound {
    TermWrapper* score;
    TermWrapper* holder;
};

// The names given to posted constraints, by position; a constraint posted
// without one is named by its position. Names come in posting order, so
// that they stay sorted by position.
class ConstraintNames {
public:
    // Names the constraint at `position`, posted after every one named so far.
    void give(std::size_t position, std::string name);
    // The name of the constraint at `position`.
    std::string of(std::size_t position) const;

private:
    std::vector<std::pair<std::size_t, std::string>> named;  // (position, name), ascending
};

// What a solve optimises and must satisfy: the posted constraints, the
// user's objective and the terms the driver builds around them (the total
// violation, the bound of the bound phase, the search target).
struct SolveTargets {
    std::vector<TermWrapper*> constraints;  // violation terms in posting order
    ConstraintNames constraintNames;        // the names given when posting
    TermWrapper* objective = nullptr;           // the user's objective
    bool minimizing = true;                     // the running solve minimises
    bool feasibilityPhase = false;              // the driver is in its feasibility phase
    TermWrapper* searchTarget = nullptr;        // what the local search minimises during a solve
    TermWrapper* totalViolation = nullptr;      // sum of all violations during a solve
    TermWrapper* boundTerm = nullptr;           // bound-violation term of the running solve
    std::vector<ObjectiveBound> objectiveBounds;  // the bound phase's bounds, the running one last
};

}  // namespace Vekton_Impl
