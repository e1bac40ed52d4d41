/*
 * Forwards slicing and unpacking to the implementation canvas that live() returns; a slice carries
 * the same link as its source.
 */
#include "api/canvas.h"

#include "api/term_wrapper.h"
#include "structures/canvas.h"

namespace Vekton {

Canvas Canvas::slice(const std::vector<int>& axes, const std::vector<int>& values) const
{
    return Canvas(live()->slice(axes, values), link());
}

Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*> Canvas::unpackHandles(int dimensions) const
{
    return live()->unpack(dimensions);
}

}  // namespace Vekton
