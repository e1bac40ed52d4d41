#pragma once

#include <vector>

namespace Vekton_Impl {

// std::vector nested `Depth` levels deep around `Element` (Depth 0 is the element itself).
template <class Element, int Depth>
struct NestOf {
    using type = std::vector<typename NestOf<Element, Depth - 1>::type>;
};
template <class Element>
struct NestOf<Element, 0> {
    using type = Element;
};
template <class Element, int Depth>
using Nest = typename NestOf<Element, Depth>::type;

// The element type and nesting depth of a nest: Element for Element itself
// (depth 0), and one level more for each std::vector around it.
template <class T, class Element>
struct NestDepth {
    static constexpr int value = -1;
};
template <class Element>
struct NestDepth<Element, Element> {
    static constexpr int value = 0;
};
template <class U, class A, class Element>
struct NestDepth<std::vector<U, A>, Element> {
    static constexpr int inner = NestDepth<U, Element>::value;
    static constexpr int value = inner < 0 ? -1 : inner + 1;
};

// The element type of a nest: T itself when T is no std::vector.
template <class T>
struct NestLeaf {
    using type = T;
};
template <class U, class A>
struct NestLeaf<std::vector<U, A>> {
    using type = typename NestLeaf<U>::type;
};

}  // namespace Vekton_Impl
