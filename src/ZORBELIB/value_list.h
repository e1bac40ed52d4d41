#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Corrobane {

// A list of 64-bit integers held in one heap block: the first entry packs
// the length (low 32 bits) and the room (high 32 bits), the values follow.
// An empty list made empty holds no block, so a record without a list costs
// one pointer. Removing keeps the room; assigning reuses it when it suffices.
class ValueList {
public:
    using value_type = std::int64_t;
    using iterator = std::int64_t*;
    using const_iterator = const std::int64_t*;

    // An empty list without a block.
    ValueList() = default;
    // n zeros.
    explicit ValueList(std::size_t n) { resize(n); }
    // A copy of values.
    ValueList(std::initializer_list<std::int64_t> values) { assign(values.begin(), values.size()); }
    // A copy of values.
    ValueList(const std::vector<std::int64_t>& values) { assign(values.data(), values.size()); }
    ValueList(const ValueList& other) { assign(other.begin(), other.size()); }
    ValueList(ValueList&& other) noexcept : block(other.block) { other.block = nullptr; }
    ValueList& operator=(const ValueList& other) {
        if (this != &other) assign(other.begin(), other.size());
        return *this;
    }
    ValueList& operator=(ValueList&& other) noexcept {
        std::swap(block, other.block);
        return *this;
    }
    ~ValueList() { delete[] block; }

    // Number of values.
    std::size_t size() const { return block == nullptr ? 0 : static_cast<std::uint32_t>(block[0]); }
    // True when the list holds no value.
    bool empty() const { return size() == 0; }
    iterator begin() { return block == nullptr ? nullptr : block + 1; }
    iterator end() { return begin() + size(); }
    const_iterator begin() const { return block == nullptr ? nullptr : block + 1; }
    const_iterator end() const { return begin() + size(); }
    std::int64_t& operator[](std::size_t i) { return block[i + 1]; }
    const std::int64_t& operator[](std::size_t i) const { return block[i + 1]; }
    // Appends x, doubling the room when it is full.
    void push_back(std::int64_t x) {
        const std::size_t n = size();
        if (n == room()) grow(std::max<std::size_t>(1, 2 * n));
        setLength(n + 1);
        (*this)[n] = x;
    }
    // Removes the last value.
    void pop_back() { setLength(size() - 1); }
    // Removes every value; the room stays.
    void clear() {
        if (block != nullptr) setLength(0);
    }
    // Frees the room beyond the values (the block too when empty).
    void shrink_to_fit() {
        if (size() == room()) return;
        ValueList fitted(*this);
        std::swap(block, fitted.block);
    }
    // Removes the value at `at`, moving the later ones down; returns the place after it.
    iterator erase(const_iterator at) {
        const auto i = static_cast<std::size_t>(at - begin());
        std::copy(begin() + i + 1, end(), begin() + i);
        setLength(size() - 1);
        return begin() + i;
    }

    friend bool operator==(const ValueList& a, const ValueList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator!=(const ValueList& a, const ValueList& b) { return !(a == b); }

private:
    // The room becomes r (at least the length), values kept.
    void grow(std::size_t r) {
        if (r > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("ValueList too long");
        const std::size_t n = size();
        auto* grown = new std::int64_t[r + 1]();
        std::copy(begin(), end(), grown + 1);
        delete[] block;
        block = grown;
        block[0] = static_cast<std::int64_t>((static_cast<std::uint64_t>(r) << 32) | n);
    }
    // The list's length becomes n: the room grows to n when smaller (values
    // kept), new values are 0.
    void resize(std::size_t n) {
        const std::size_t old = size();
        if (n > room()) grow(n);
        if (block == nullptr) return;
        setLength(n);
        std::fill(begin() + std::min(old, n), end(), 0);
    }
    // The list becomes a copy of values[0..n).
    void assign(const std::int64_t* values, std::size_t n) {
        if (n > room()) {
            delete[] block;
            block = nullptr;
        }
        resize(n);
        std::copy(values, values + n, begin());
    }
    std::size_t room() const { return block == nullptr ? 0 : static_cast<std::uint64_t>(block[0]) >> 32; }
    void setLength(std::size_t n) {
        block[0] = static_cast<std::int64_t>((static_cast<std::uint64_t>(room()) << 32) | n);
    }

    std::int64_t* block = nullptr;
};

}  // namespace Corrobane
