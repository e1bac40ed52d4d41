#pragma once

#include <vector>

#include "api/sub_models.h"
#include "core/nest.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {
class CanvasWrapper;
}

namespace Vekton {

// The public canvas handle: made by Env::canvas and Env::assignment, read
// by Env::index and Env::assignment, sliced and unpacked here. Copied by
// value; owns nothing; every member refuses a canvas whose environment
// was ended.
class Canvas : public SubModel<Vekton_Impl::CanvasWrapper> {
public:
    using SubModel::SubModel;
    // The canvas with axis axes[j] fixed at values[j]; the other axes keep their order.
    Canvas slice(const std::vector<int>& axes, const std::vector<int>& values) const;
    // New terms that read the elements, nested as the canvas (which has Depth dimensions).
    template <int Depth>
    Vekton_Impl::Nest<Term, Depth> unpack() const
    {
        return nestOf<Depth>(unpackHandles(Depth), 0);
    }

private:
    // New handles reading the elements; the canvas must have `dimensions` dimensions.
    Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*> unpackHandles(int dimensions) const;
    // The terms of the handles of `array` from flat offset `first`, nested Depth levels.
    template <int Depth>
    Vekton_Impl::Nest<Term, Depth> nestOf(const Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>& array,
                                          std::size_t first) const
    {
        Vekton_Impl::Nest<Term, Depth> lists;
        const std::size_t level = array.shape.size() - Depth;
        const auto extent = static_cast<std::size_t>(array.shape[level]);
        const auto stride = static_cast<std::size_t>(array.strides[level]);
        lists.reserve(extent);
        for (std::size_t i = 0; i < extent; ++i) {
            if constexpr (Depth == 1)
                lists.emplace_back(array.data[first + i], link());
            else
                lists.push_back(nestOf<Depth - 1>(array, first + i * stride));
        }
        return lists;
    }
};

}  // namespace Vekton
