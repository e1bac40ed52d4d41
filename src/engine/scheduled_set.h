#pragma once

#include <cstdint>
#include <vector>

namespace Vekton_Impl {

// The composite ids waiting in the dirty heap: one bit per id of
// 0..capacity-1, so that the membership test every notification makes stays
// in a few hundred kilobytes at a million composites. Ids outside the
// universe are not checked.
class ScheduledSet {
public:
    int count = 0;     // number of members
    int capacity = 0;  // size of the universe

    // An empty set over 0..capacity-1.
    explicit ScheduledSet(int capacity) : capacity(capacity), words(wordsFor(capacity), 0) {}

    // True when `id` is a member.
    bool contains(int id) const { return (words[word(id)] & bit(id)) != 0; }
    // Adds `id`; false when it was present.
    bool insert(int id) {
        std::uint64_t& w = words[word(id)];
        if ((w & bit(id)) != 0) return false;
        w |= bit(id);
        ++count;
        return true;
    }
    // Removes `id`; false when it was absent.
    bool erase(int id) {
        std::uint64_t& w = words[word(id)];
        if ((w & bit(id)) == 0) return false;
        w &= ~bit(id);
        --count;
        return true;
    }
    // Widens the universe to 0..larger-1, keeping the members.
    void grow(int larger) {
        if (larger <= capacity) return;
        capacity = larger;
        words.resize(wordsFor(larger), 0);
    }

private:
    static std::size_t wordsFor(int ids) { return (static_cast<std::size_t>(ids) + 63) / 64; }
    static std::size_t word(int id) { return static_cast<std::size_t>(id) >> 6; }
    static std::uint64_t bit(int id) { return std::uint64_t{1} << (id & 63); }

    std::vector<std::uint64_t> words;  // bit id % 64 of word id / 64: id is a member
};

}  // namespace Vekton_Impl
