#pragma once

#include <utility>

#include "api/env_link.h"

namespace Vekton {

// A public handle of a sub-model: a pointer to its wrapper, owned by the
// environment, with the link that tells whether that environment still
// lives, or nothing (a handle without wrapper). Copied by value; owns nothing.
template <class Wrapper>
class Handle {
public:
    // The handle without wrapper.
    Handle() = default;
    // A handle of `wrapper`, made by the environment behind `link`.
    Handle(Wrapper* wrapper, Vekton_Impl::EnvLinkPtr link) : ref_(wrapper, std::move(link)) {}

    // The wrapper with its link, for members that check it themselves.
    const Vekton_Impl::WrapperRef<Wrapper>& ref() const { return ref_; }

private:
    Vekton_Impl::WrapperRef<Wrapper> ref_;
};

}  // namespace Vekton
