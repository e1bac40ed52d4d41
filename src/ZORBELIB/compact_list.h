#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Corrobane {

// A list of plain values (integers, pointers) held in one heap block: the
// first 8 bytes hold the length and the room, the values follow. A list that
// never held a value holds no block, so an unused list costs one pointer.
// Removing keeps the room; assigning reuses it when it suffices; appending
// doubles it when full. Converts to and from std::vector for callers that
// take one.
template <class T>
class CompactList {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(std::uint64_t) % sizeof(T) == 0 &&
                      alignof(T) <= alignof(std::uint64_t),
                  "the length and the room fill whole slots before the values");
    // Slots the length and the room take.
    static constexpr std::size_t headerSlots = sizeof(std::uint64_t) / sizeof(T);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // An empty list without a block.
    CompactList() = default;
    // n value-initialised values.
    explicit CompactList(std::size_t n) { resize(n); }
    // A copy of values.
    CompactList(std::initializer_list<T> values) { assign(values.begin(), values.size()); }
    // A copy of values.
    CompactList(const std::vector<T>& values) { assign(values.data(), values.size()); }
    CompactList(const CompactList& other) { assign(other.begin(), other.size()); }
    CompactList(CompactList&& other) noexcept : block(other.block) { other.block = nullptr; }
    CompactList& operator=(const CompactList& other) {
        if (this != &other) assign(other.begin(), other.size());
        return *this;
    }
    CompactList& operator=(CompactList&& other) noexcept {
        std::swap(block, other.block);
        return *this;
    }
    ~CompactList() { delete[] block; }
    // A vector holding the same values.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    // Number of values.
    std::size_t size() const { return header() & lengthMask; }
    // True when the list holds no value.
    bool empty() const { return size() == 0; }
    iterator begin() { return block == nullptr ? nullptr : block + headerSlots; }
    iterator end() { return begin() + size(); }
    const_iterator begin() const { return block == nullptr ? nullptr : block + headerSlots; }
    const_iterator end() const { return begin() + size(); }
    T* data() { return begin(); }
    const T* data() const { return begin(); }
    T& operator[](std::size_t i) { return block[i + headerSlots]; }
    const T& operator[](std::size_t i) const { return block[i + headerSlots]; }
    // Value i; throws std::out_of_range past the end.
    const T& at(std::size_t i) const {
        if (i >= size()) throw std::out_of_range("CompactList::at");
        return (*this)[i];
    }

    // Appends x, doubling the room when it is full.
    void push_back(const T& x) {
        std::uint64_t h = header();
        const std::size_t n = h & lengthMask;
        if (n == h >> 32) {
            growAndPush(x);
            return;
        }
        ++h;  // the length, in the low bits, cannot reach the room's bits
        std::memcpy(block, &h, sizeof h);
        block[n + headerSlots] = x;
    }
    // Removes the last value.
    void pop_back() { setLength(size() - 1); }
    // Removes every value; the room stays.
    void clear() {
        if (block == nullptr) return;
        const std::uint64_t h = header() & ~lengthMask;
        std::memcpy(block, &h, sizeof h);
    }
    // Makes room for n values.
    void reserve(std::size_t n) {
        if (n > room()) grow(n);
    }
    // The length becomes n: values kept, new ones value-initialised.
    void resize(std::size_t n) {
        const std::size_t old = size();
        reserve(n);
        if (block == nullptr) return;
        setLength(n);
        for (std::size_t i = old; i < n; ++i) (*this)[i] = T();
    }
    // Frees the room beyond the values (the block too when empty).
    void shrink_to_fit() {
        if (size() == room()) return;
        CompactList fitted(*this);
        std::swap(block, fitted.block);
    }
    // Removes the value at `at`, moving the later ones down; returns the place after it.
    iterator erase(const_iterator at) {
        const auto i = static_cast<std::size_t>(at - begin());
        std::copy(begin() + i + 1, end(), begin() + i);
        setLength(size() - 1);
        return begin() + i;
    }

    friend bool operator==(const CompactList& a, const CompactList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator!=(const CompactList& a, const CompactList& b) { return !(a == b); }

private:
    static constexpr std::uint64_t lengthMask = 0xffffffffu;

    // The first 8 bytes: length in the low 32 bits, room in the high 32 bits.
    std::uint64_t header() const {
        std::uint64_t h = 0;
        if (block != nullptr) std::memcpy(&h, block, sizeof h);
        return h;
    }
    void setHeader(std::size_t length, std::size_t r) {
        const std::uint64_t h = (static_cast<std::uint64_t>(r) << 32) | length;
        std::memcpy(block, &h, sizeof h);
    }
    std::size_t room() const { return header() >> 32; }
    void setLength(std::size_t n) { setHeader(n, room()); }
    // The room becomes r (at least the length), values kept.
    void grow(std::size_t r) {
        if (r > lengthMask) throw std::length_error("CompactList too long");
        const std::size_t n = size();
        T* grown = new T[r + headerSlots]();
        std::copy(begin(), end(), grown + headerSlots);
        delete[] block;
        block = grown;
        setHeader(n, r);
    }
    // Appends x to a full list, doubling its room; kept out of push_back's
    // path so that an append with room left stays a few instructions.
    [[gnu::noinline, gnu::cold]] void growAndPush(const T& x) {
        const std::size_t n = size();
        grow(std::max<std::size_t>(1, 2 * n));
        setLength(n + 1);
        (*this)[n] = x;
    }
    // The list becomes a copy of values[0..n).
    void assign(const T* values, std::size_t n) {
        if (n > room()) {
            delete[] block;
            block = nullptr;
            grow(n);
        }
        if (block == nullptr) return;
        setLength(n);
        std::copy(values, values + n, begin());
    }

    T* block = nullptr;
};

}  // namespace Corrobane
