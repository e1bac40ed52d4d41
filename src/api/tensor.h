#pragma once

#include <utility>

#include "api/env_link.h"

namespace Vekton_Impl {
class TensorWrapper;
}

namespace Vekton {

// The public tensor handle: a pointer to a tensor owned by an environment,
// with the link that tells whether that environment still lives. Made only
// by Env::tensor, read by Env::index; copied by value; owns nothing.
class Tensor {
public:
    // A handle of no tensor.
    Tensor() = default;
    // A handle of `wrapper`, made by the environment behind `link`.
    Tensor(Vekton_Impl::TensorWrapper* wrapper, Vekton_Impl::EnvLinkPtr link)
        : wrapper_(wrapper), link_(std::move(link))
    {
    }

    // The tensor without any check (null for an empty handle).
    Vekton_Impl::TensorWrapper* wrapper() const { return wrapper_; }
    // The link of the environment that made the tensor (null when empty).
    const Vekton_Impl::EnvLinkPtr& link() const { return link_; }

private:
    Vekton_Impl::TensorWrapper* wrapper_ = nullptr;
    Vekton_Impl::EnvLinkPtr link_;
};

}  // namespace Vekton
