#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>


namespace Corrobane {

// The values a list or position variable may take. A list of consecutive
// whole numbers (the positions of a permutation, the values of a short
// integer range) is kept implicit, as its first value and its length, so it
// costs no memory per value; the first removal writes it out in full, and
// from then on it is an ordinary list. Either way it reads the same: value
// i, the length, and iteration in order. The list is one pointer: none for
// an empty list (a continuous variable's), else a block whose first slot
// holds the length and whose next slots hold the first value (implicit) or
// every value; the pointer's low bit tells the two apart.
class ValueList {
public:
    // Reads a list by index; random access, read only.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::int64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::int64_t*;
        using reference = std::int64_t;

        const_iterator() = default;
        // Value `at` of list.
        const_iterator(const ValueList* list, std::ptrdiff_t at) : list(list), at(at) {}
        std::int64_t operator*() const { return (*list)[static_cast<std::size_t>(at)]; }
        std::int64_t operator[](std::ptrdiff_t k) const { return (*list)[static_cast<std::size_t>(at + k)]; }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int) { const_iterator old = *this; ++at; return old; }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) { const_iterator old = *this; --at; return old; }
        const_iterator& operator+=(std::ptrdiff_t k) { at += k; return *this; }
        const_iterator& operator-=(std::ptrdiff_t k) { at -= k; return *this; }
        friend const_iterator operator+(const_iterator i, std::ptrdiff_t k) { return i += k; }
        friend const_iterator operator+(std::ptrdiff_t k, const_iterator i) { return i += k; }
        friend const_iterator operator-(const_iterator i, std::ptrdiff_t k) { return i -= k; }
        friend std::ptrdiff_t operator-(const_iterator a, const_iterator b) { return a.at - b.at; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at == b.at; }
        friend bool operator!=(const_iterator a, const_iterator b) { return a.at != b.at; }
        friend bool operator<(const_iterator a, const_iterator b) { return a.at < b.at; }
        friend bool operator>(const_iterator a, const_iterator b) { return a.at > b.at; }
        friend bool operator<=(const_iterator a, const_iterator b) { return a.at <= b.at; }
        friend bool operator>=(const_iterator a, const_iterator b) { return a.at >= b.at; }

    private:
        const ValueList* list = nullptr;
        std::ptrdiff_t at = 0;
    };
    using value_type = std::int64_t;
    using iterator = const_iterator;

    // An empty list.
    ValueList() = default;
    // A copy of values.
    ValueList(std::initializer_list<std::int64_t> values) { hold(values.begin(), values.size()); }
    // A copy of values.
    ValueList(const std::vector<std::int64_t>& values) { hold(values.data(), values.size()); }
    ValueList(const ValueList& other) { copy(other); }
    ValueList(ValueList&& other) noexcept : bits(other.bits) { other.bits = 0; }
    ValueList& operator=(const ValueList& other) {
        if (this != &other) {
            release();
            copy(other);
        }
        return *this;
    }
    ValueList& operator=(ValueList&& other) noexcept {
        std::swap(bits, other.bits);
        return *this;
    }
    ~ValueList() { release(); }
    // The implicit list first, first + 1, .., first + length - 1.
    static ValueList range(std::int64_t first, std::size_t length) {
        ValueList list;
        if (length == 0) return list;
        std::int64_t* block = new std::int64_t[2]{static_cast<std::int64_t>(length), first};
        list.bits = reinterpret_cast<std::uintptr_t>(block) | implicitBit;
        return list;
    }
    // A vector holding the same values.
    operator std::vector<std::int64_t>() const { return std::vector<std::int64_t>(begin(), end()); }

    // Number of values.
    std::size_t size() const { return bits == 0 ? 0 : static_cast<std::size_t>(block()[0]); }
    // True when the list holds no value.
    bool empty() const { return bits == 0; }
    // Value i.
    std::int64_t operator[](std::size_t i) const {
        return implicit() ? block()[1] + static_cast<std::int64_t>(i) : block()[1 + i];
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }
    // True while the list is a range kept implicit.
    bool implicit() const { return (bits & implicitBit) != 0; }

    // Removes the value at `at`, moving the later ones down (an implicit list
    // is written out first); returns the place after it.
    const_iterator erase(const_iterator at) {
        const std::ptrdiff_t i = at - begin();
        if (implicit()) *this = ValueList(static_cast<std::vector<std::int64_t>>(*this));
        std::int64_t* values = block() + 1;
        const std::size_t n = size();
        std::copy(values + i + 1, values + n, values + i);
        if (n == 1) {
            release();
        } else {
            block()[0] = static_cast<std::int64_t>(n - 1);
        }
        return begin() + i;
    }

    friend bool operator==(const ValueList& a, const ValueList& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const ValueList& a, const ValueList& b) { return !(a == b); }

private:
    static constexpr std::uintptr_t implicitBit = 1;

    std::int64_t* block() const { return reinterpret_cast<std::int64_t*>(bits & ~implicitBit); }
    // Takes a block holding values[0..n) (none when n is 0).
    void hold(const std::int64_t* values, std::size_t n) {
        if (n == 0) return;
        std::int64_t* made = new std::int64_t[n + 1];
        made[0] = static_cast<std::int64_t>(n);
        std::copy(values, values + n, made + 1);
        bits = reinterpret_cast<std::uintptr_t>(made);
    }
    // Takes a copy of other's block, implicit or not.
    void copy(const ValueList& other) {
        if (other.implicit()) {
            *this = range(other.block()[1], other.size());
        } else if (!other.empty()) {
            hold(other.block() + 1, other.size());
        }
    }
    // Frees the block: the list is empty.
    void release() {
        delete[] block();
        bits = 0;
    }

    std::uintptr_t bits = 0;  // the block's address, with implicitBit set for an implicit list; 0: empty
};

}  // namespace Corrobane
