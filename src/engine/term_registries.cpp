/*
 * Appends and removes composites at the end of three parallel lists, which stay equally long even
 * if an allocation throws.
 */
#include "engine/term_registries.h"

#include "core/composite.h"

namespace Vekton_Impl {

namespace {

// Grows v, when full, so that the next push_back cannot fail.
template <class T>
void roomForOneMore(std::vector<T>& v) {
    // Full at 0, 8 or 24 entries, v gets room for 8, 24 or 56.
    if (v.size() == v.capacity()) v.reserve(2 * v.size() + 8);
}

}  // namespace

int TermRegistries::listComposite(Composite* c) {
    roomForOneMore(composites);
    roomForOneMore(compositeDepths);
    roomForOneMore(compositeLayers);
    composites.push_back(c);
    compositeDepths.push_back(c->depth);
    compositeLayers.push_back(c->layer);
    return static_cast<int>(composites.size()) - 1;
}

// The lists must not be empty; the next composite listed reuses the id.
void TermRegistries::unlistLastComposite() {
    composites.pop_back();
    compositeDepths.pop_back();
    compositeLayers.pop_back();
}

}  // namespace Vekton_Impl
