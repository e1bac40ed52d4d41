#pragma once

#include <vector>

#include "core/composite_term.h"

namespace Vekton_Impl {

// The value of `then` while the condition is true, of `otherwise` while it
// is false, over the inputs [condition, then, otherwise]. The term is always
// in the dependents list of the condition and of exactly the branch that
// `thenActive` names, so the other branch never schedules it; when the
// condition's truth flips, the evaluation moves the registration and copies
// the newly chosen branch at once. The value is a copy of the chosen
// branch's value, kind and undefined flag included.
class IfTerm : public CompositeTerm {
public:
    // Joins the condition and the chosen branch and takes that branch's value.
    IfTerm(Env* env, std::vector<Term*> inputs);

    // Copies the chosen branch, switching registrations when the condition
    // flipped; full (construction only) makes the first registrations.
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;
    // The same as evaluate(false): the registrations stay as they are.
    void refresh() override;
    // The registration follows the chosen branch.
    bool keepsItsLinks() const override { return false; }

    bool thenActive = false;  // registered with then (true) or with otherwise (false)
};

}  // namespace Vekton_Impl
