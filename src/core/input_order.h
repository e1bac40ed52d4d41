#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vekton_Impl {

// Entries at input positions below n taken by position, those of one
// position in the order listed: a bucket per position, whose room is made
// with the first use and then kept.
class InputOrder {
public:
    explicit InputOrder(int n) : n(n) {}
    // Calls take(e) for each entry e of 0..count-1, at position
    // positionOf(e), by increasing position, entries of one position by e
    // (at once where they are in that order).
    template <class PositionOf, class Take>
    void each(int count, PositionOf positionOf, Take take) {
        if (inOrder(count, positionOf)) {
            for (int e = 0; e < count; ++e) take(e);
            return;
        }
        byPosition(count, positionOf, take);
    }
    // The positions list[0..count) by increasing position, or null where they are in that order already.
    template <class List>
    const int* sorted(const List& list, int count) {
        auto positionOf = [&list](int c) { return static_cast<int>(list[static_cast<std::size_t>(c)]); };
        if (inOrder(count, positionOf)) return nullptr;
        positions.clear();
        byPosition(count, positionOf, [&](int c) { positions.push_back(positionOf(c)); });
        return positions.data();
    }

private:
    // True when the entries lie by increasing position.
    template <class PositionOf>
    static bool inOrder(int count, PositionOf positionOf) {
        int e = 1;
        while (e < count && positionOf(e - 1) < positionOf(e)) ++e;
        return e >= count;
    }
    // each() through the buckets.
    template <class PositionOf, class Take>
    void byPosition(int count, PositionOf positionOf, Take take) {
        if (first.empty()) {
            first.assign(static_cast<std::size_t>(n), -1);
            marks.assign((static_cast<std::size_t>(n) + 63) / 64, 0);
        }
        if (next.size() < static_cast<std::size_t>(count)) next.resize(static_cast<std::size_t>(count));
        // Listed from the last, each position's entries run from its first.
        for (int e = count; e-- > 0;) {
            const auto p = static_cast<std::size_t>(positionOf(e));
            next[static_cast<std::size_t>(e)] = first[p];
            first[p] = e;
            marks[p >> 6] |= std::uint64_t{1} << (p & 63);
        }
        for (std::size_t w = 0; w < marks.size(); ++w) {
            std::uint64_t bits = marks[w];
            marks[w] = 0;
            for (; bits != 0; bits &= bits - 1) {
                const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                for (int at = first[p]; at >= 0; at = next[static_cast<std::size_t>(at)]) take(at);
                first[p] = -1;
            }
        }
    }

    int n;
    std::vector<int> first;            // by position: its first entry, or -1
    std::vector<std::uint64_t> marks;  // the positions with entries, a bit each
    std::vector<int> next;             // by entry: the next entry of its position, or -1
    std::vector<int> positions;        // what sorted() gives
};

}  // namespace Vekton_Impl
