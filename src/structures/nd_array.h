#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/nest.h"

namespace Vekton_Impl {

// Text of the refusal of nested lists that are not rectangular.
inline constexpr const char* orthotopeText = "Tensor creation requires the tensor to be an orthotope!\n";

// A dense array of T with one or more dimensions in row-major order (the last
// index varies fastest): element (i0, .., ik-1) lies at i0 * strides[0] + ..
// + ik-1 * strides[k-1], where strides[k-1] = 1 and strides[i] = shape[i+1] *
// strides[i+1]. Only a slice that fixes every axis has no dimensions; it
// holds one element. Offsets are 32-bit, so an array holds fewer than 2^31
// elements. Pointer elements are borrowed; an array of bools is bit-packed.
// Construction sizes `data` once; reading an element allocates nothing.
template <class T>
class NdArray {
public:
    // An array of no dimension and no element.
    NdArray() = default;

    // A one-dimensional array holding the list.
    explicit NdArray(std::vector<T> flat) : shape{static_cast<int>(flat.size())}, strides{1}, data(std::move(flat)) {}

    // The array of a list of lists nested 2 or more levels deep. Extents are
    // read along the first-element path (0 under an empty list); every list is
    // then compared with the extent of its level, and the first that differs
    // raises the orthotope error.
    template <class U, class A, std::enable_if_t<(NestDepth<U, T>::value >= 1), int> = 0>
    explicit NdArray(const std::vector<U, A>& nested) {
        readExtents(nested);
        strides.assign(shape.size(), 1);
        for (std::size_t i = shape.size() - 1; i-- > 0;) strides[i] = shape[i + 1] * strides[i + 1];
        data.resize(static_cast<std::size_t>(shape[0]) * static_cast<std::size_t>(strides[0]));
        std::size_t next = 0;
        fill(nested, 0, next);
    }

    // Number of dimensions.
    int dimensions() const { return static_cast<int>(shape.size()); }
    // Number of elements.
    std::size_t size() const { return data.size(); }

    // The flat offset of an index tuple (32-bit, wrapping; no bounds check);
    // the tuple has at least one entry per dimension.
    int flatIndex(const std::vector<int>& index) const {
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < shape.size(); ++i)
            offset += static_cast<std::uint32_t>(index[i]) * static_cast<std::uint32_t>(strides[i]);
        return static_cast<int>(offset);
    }

    // The element at the tuple's offset, or the first element when the offset
    // lies outside the data. The array holds at least one element.
    T elementAt(const std::vector<int>& index) const {
        const int offset = flatIndex(index);
        return offset >= 0 && static_cast<std::size_t>(offset) < data.size() ? data[offset] : data[0];
    }

    // A new array in which axis axes[j] is fixed at values[j]; the free axes
    // keep their order. Each pair is tested before the next.
    NdArray slice(const std::vector<int>& axes, const std::vector<int>& values) const {
        const int n = dimensions();
        if (axes.size() != values.size())
            throw std::runtime_error("Tensor infeasible slice! Vector sizes do not match\n");
        std::vector<bool> fixed(shape.size(), false);
        std::uint32_t base = 0;
        for (std::size_t j = 0; j < axes.size(); ++j) {
            const int a = axes[j];
            if (a < 0 || a >= n) throw std::runtime_error("Tensor infeasible slice! Index out of bound\n");
            if (values[j] < 0 || values[j] >= shape[a])
                throw std::runtime_error("Tensor infeasible slice! Value out of bound\n");
            if (fixed[a]) throw std::runtime_error("Tensor infeasible slice! Axis fixed twice\n");
            fixed[a] = true;
            base += static_cast<std::uint32_t>(values[j]) * static_cast<std::uint32_t>(strides[a]);
        }
        NdArray result;
        std::vector<int> from;  // source axis of each result axis
        for (int a = 0; a < n; ++a) {
            if (fixed[a]) continue;
            result.shape.push_back(shape[a]);
            from.push_back(a);
        }
        const std::size_t r = result.shape.size();
        result.strides.assign(r, 1);
        for (std::size_t i = r; i-- > 1;) result.strides[i - 1] = result.strides[i] * result.shape[i];
        std::size_t count = 1;
        for (int extent : result.shape) count *= static_cast<std::size_t>(extent);
        result.data.resize(count);
        for (std::size_t p = 0; p < count; ++p) {
            std::uint32_t offset = base;
            std::size_t rest = p;
            for (std::size_t i = 0; i < r; ++i) {
                const std::size_t q = rest / static_cast<std::size_t>(result.strides[i]);
                rest -= q * static_cast<std::size_t>(result.strides[i]);
                offset += static_cast<std::uint32_t>(q) * static_cast<std::uint32_t>(strides[from[i]]);
            }
            result.data[p] = data[static_cast<int>(offset)];
        }
        return result;
    }

    // The elements as lists nested Depth levels deep, Depth being the number of dimensions.
    template <int Depth>
    Nest<T, Depth> toNested() const {
        std::size_t next = 0;
        return nested<Depth>(0, next);
    }

    // Takes the layout (shape and strides) of `layout` and the given data,
    // one element per position of that layout.
    template <class U>
    void assign(const NdArray<U>& layout, const std::vector<T>& elements) {
        if (static_cast<const void*>(&layout) != static_cast<const void*>(this)) {
            shape = layout.shape;
            strides = layout.strides;
        }
        if (&elements != &data) data = elements;
    }

    using value_type = T;  // the element type

    std::vector<int> shape;          // extent of each dimension, outermost first
    std::vector<long long> strides;  // offset step of each dimension
    std::vector<T> data;             // the elements in row-major order

private:
    // Extents along the first-element path; 0 below an empty list.
    template <class L>
    void readExtents(const L& list) {
        shape.push_back(static_cast<int>(list.size()));
        if constexpr (NestDepth<L, T>::value > 1) {
            if (list.empty()) {
                for (int level = 1; level < NestDepth<L, T>::value; ++level) shape.push_back(0);
            } else {
                readExtents(list.front());
            }
        }
    }

    // Compares every list below the outermost with its level's extent and
    // copies the innermost lists to data in order.
    template <class L>
    void fill(const L& list, std::size_t level, std::size_t& next) {
        if (level > 0 && list.size() != static_cast<std::size_t>(shape[level])) throw std::runtime_error(orthotopeText);
        if constexpr (NestDepth<L, T>::value == 1) {
            for (const auto& element : list) data[next++] = element;
        } else {
            for (const auto& inner : list) fill(inner, level + 1, next);
        }
    }

    // The lists of dimension `level` onwards, filled from data at `next`.
    template <int Depth>
    Nest<T, Depth> nested(std::size_t level, std::size_t& next) const {
        Nest<T, Depth> lists;
        lists.reserve(static_cast<std::size_t>(shape[level]));
        for (int i = 0; i < shape[level]; ++i) {
            if constexpr (Depth == 1)
                lists.push_back(data[next++]);
            else
                lists.push_back(nested<Depth - 1>(level + 1, next));
        }
        return lists;
    }
};

}  // namespace Vekton_Impl
