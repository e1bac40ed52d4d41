#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Corrobane {

// A list of plain values (integers, pointers) that keeps up to N values
// inside itself and all of them in one heap block once it needs more: the
// inline room and the block's address share the same bytes, chosen by a bit
// beside the length. The block's room sits in the 8 bytes before its values.
// A list on the heap stays there: removing keeps the room, assigning reuses
// it when it suffices, appending doubles it when full. With N = 2 a list of
// ints takes 12 bytes and a list of pointers 24.
template <class T, std::size_t N>
class InlineList {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(std::uint64_t) % sizeof(T) == 0 &&
                      alignof(T) <= alignof(std::uint64_t),
                  "the block's room fills whole slots before the values");
    static_assert(N >= 1, "at least one value inside");
    // Slots the block's room takes.
    static constexpr std::size_t headerSlots = sizeof(std::uint64_t) / sizeof(T);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // Values kept inside the list before it moves to the heap.
    static constexpr std::size_t inlineRoom = N;

    // An empty list without a block.
    InlineList() = default;
    // n value-initialised values.
    explicit InlineList(std::size_t n) { resize(n); }
    // A copy of values.
    InlineList(std::initializer_list<T> values) { assign(values.begin(), values.size()); }
    // A copy of values.
    InlineList(const std::vector<T>& values) { assign(values.data(), values.size()); }
    InlineList(const InlineList& other) { assign(other.data(), other.size()); }
    InlineList(InlineList&& other) noexcept { take(other); }
    InlineList& operator=(const InlineList& other) {
        if (this != &other) assign(other.data(), other.size());
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~InlineList() { release(); }

    // Number of values.
    std::size_t size() const { return word & lengthMask; }
    // True when the list holds no value.
    bool empty() const { return size() == 0; }
    // Values the list holds without growing.
    std::size_t capacity() const { return onHeap() ? heapRoom() : N; }
    T* data() { return onHeap() ? heapValues() : inlined; }
    const T* data() const { return onHeap() ? heapValues() : inlined; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    // Appends x, moving to the heap or doubling the room when full.
    void push_back(const T& x) {
        const std::size_t n = size();
        if (onHeap()) {
            if (n < heapRoom()) {
                heapValues()[n] = x;
                ++word;  // the length, in the low bits, stays below the heap bit
                return;
            }
        } else if (n < N) {
            inlined[n] = x;
            ++word;
            return;
        }
        growAndPush(x);
    }
    // Appends values[0..n), moving to the heap or doubling the room as push_back does.
    void append(const T* values, std::size_t n) {
        const std::size_t old = size();
        if (old + n > capacity()) grow(std::max(2 * old, old + n));
        std::copy(values, values + n, data() + old);
        setLength(old + n);
    }
    // Removes the last value.
    void pop_back() { --word; }
    // Removes every value; the room stays.
    void clear() { word &= heapBit; }
    // Makes room for n values.
    void reserve(std::size_t n) {
        if (n > capacity()) grow(n);
    }
    // The length becomes n: values kept, new ones value-initialised.
    void resize(std::size_t n) {
        const std::size_t old = size();
        reserve(n);
        std::fill(data() + std::min(old, n), data() + n, T());
        setLength(n);
    }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator!=(const InlineList& a, const InlineList& b) { return !(a == b); }

private:
    // The bit of `word` telling that the values live in a heap block.
    static constexpr std::uint32_t heapBit = 0x80000000u;
    static constexpr std::uint32_t lengthMask = heapBit - 1;

    bool onHeap() const { return (word & heapBit) != 0; }
    T* heapValues() const {
        T* values;
        std::memcpy(&values, address, sizeof values);
        return values;
    }
    std::size_t heapRoom() const {
        std::uint64_t r;
        std::memcpy(&r, heapValues() - headerSlots, sizeof r);
        return static_cast<std::size_t>(r);
    }
    void setLength(std::size_t n) { word = (word & heapBit) | static_cast<std::uint32_t>(n); }
    // A block with room for r values, its room written; returns its values.
    static T* allocate(std::size_t r) {
        if (r > lengthMask) throw std::length_error("InlineList too long");
        T* block = new T[r + headerSlots]();
        const std::uint64_t room = r;
        std::memcpy(block, &room, sizeof room);
        return block + headerSlots;
    }
    // Frees the block, if any; the list must then be refilled or taken over.
    void release() {
        if (onHeap()) delete[] (heapValues() - headerSlots);
    }
    // Makes `values` the list's block, keeping the length.
    void adopt(T* values) {
        std::memcpy(address, &values, sizeof values);
        word |= heapBit;
    }
    // The room becomes r (at least the length), values kept.
    void grow(std::size_t r) {
        T* values = allocate(r);
        std::copy(begin(), end(), values);
        release();
        adopt(values);
    }
    // Appends x to a full list; kept out of push_back's path so that an
    // append with room left stays a few instructions.
    [[gnu::noinline, gnu::cold]] void growAndPush(T x) {
        const std::size_t n = size();
        grow(2 * n);
        heapValues()[n] = x;
        setLength(n + 1);
    }
    // The list becomes a copy of values[0..n), which lie outside the list.
    void assign(const T* values, std::size_t n) {
        if (n > capacity()) {
            T* grown = allocate(n);
            release();
            adopt(grown);
        }
        std::copy(values, values + n, data());
        setLength(n);
    }
    // Takes other's values and block, leaving other empty without a block.
    void take(InlineList& other) {
        word = other.word;
        std::memcpy(inlined, other.inlined, sizeof inlined);
        if (other.onHeap()) std::memcpy(address, other.address, sizeof address);
        other.word = 0;
    }

    union {
        T inlined[N] = {};                  // the values while not on the heap
        unsigned char address[sizeof(T*)];  // the block's values on the heap
    };
    std::uint32_t word = 0;  // the length, and heapBit when on the heap
};

}  // namespace Corrobane
