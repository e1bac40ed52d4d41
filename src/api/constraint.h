#pragma once

#include <utility>

#include "api/env_link.h"

namespace Vekton {

// The public constraint handle: a pointer to the term handle of a violation
// term (zero while the relation holds), or nothing. Copied by value; owns
// nothing; checked like `Vekton::Term`.
class Constraint {
public:
    // The empty constraint.
    Constraint() = default;
    // A handle of the violation term `wrapper`, made by the environment behind `link`.
    Constraint(Vekton_Impl::TermWrapper* wrapper, Vekton_Impl::EnvLinkPtr link) : ref_(wrapper, std::move(link)) {}

    // The wrapper without any check (null for the empty constraint).
    Vekton_Impl::TermWrapper* wrapper() const { return ref_.raw(); }
    // The wrapper with its link, for members that check it themselves.
    const Vekton_Impl::TermRef& ref() const { return ref_; }

private:
    Vekton_Impl::TermRef ref_;
};

}  // namespace Vekton
