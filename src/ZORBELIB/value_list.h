#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "ZORBELIB/compact_list.h"

namespace Corrobane {

// The values a list or position variable may take. A list of consecutive
// whole numbers (the positions of a permutation, the values of a short
// integer range) is kept implicit, as its first value and its length, so it
// costs no memory per value; the first removal writes it out in full, and
// from then on it is an ordinary list. Either way it reads the same: value
// i, the length, and iteration in order.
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
    ValueList(std::initializer_list<std::int64_t> values) : held(std::vector<std::int64_t>(values)) {}
    // A copy of values.
    ValueList(const std::vector<std::int64_t>& values) : held(values) {}
    // The implicit list first, first + 1, .., first + length - 1.
    static ValueList range(std::int64_t first, std::size_t length) {
        ValueList list;
        list.first = first;
        list.rangeLength = length;
        return list;
    }
    // A vector holding the same values.
    operator std::vector<std::int64_t>() const { return std::vector<std::int64_t>(begin(), end()); }

    // Number of values.
    std::size_t size() const { return rangeLength > 0 ? rangeLength : held.size(); }
    // True when the list holds no value.
    bool empty() const { return size() == 0; }
    // Value i.
    std::int64_t operator[](std::size_t i) const {
        return rangeLength > 0 ? first + static_cast<std::int64_t>(i) : held[i];
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }
    // True while the list is a range kept implicit.
    bool implicit() const { return rangeLength > 0; }

    // Removes the value at `at`, moving the later ones down (an implicit list
    // is written out first); returns the place after it.
    const_iterator erase(const_iterator at) {
        const std::ptrdiff_t i = at - begin();
        if (rangeLength > 0) {
            held = static_cast<std::vector<std::int64_t>>(*this);
            rangeLength = 0;
        }
        held.erase(held.begin() + i);
        return begin() + i;
    }

    friend bool operator==(const ValueList& a, const ValueList& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const ValueList& a, const ValueList& b) { return !(a == b); }

private:
    CompactList<std::int64_t> held;  // the values, once written out
    std::int64_t first = 0;          // first value of an implicit list
    std::size_t rangeLength = 0;     // length of an implicit list; 0: the values are held
};

}  // namespace Corrobane
