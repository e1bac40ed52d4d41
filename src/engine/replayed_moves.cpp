/*
 * Finds which futures of a block read the same words as before: start matches the block against
 * its stored place, finish keeps the futures without differences, and keepRead outdates every
 * place when a table changes.
 */
#include "engine/replayed_moves.h"

#include <algorithm>

namespace Vekton_Impl {

std::uint32_t* ReplayedMoves::start(long first, long width, int m, std::size_t members, int data, std::size_t count) {
    read = true;
    target = m;
    readingNow = ++readings;
    const auto at = static_cast<std::size_t>(first / lineFutures);
    if (places.size() <= at) places.resize(at + 1);
    place = &places[at];
    // Must be tested before the fields below are overwritten.
    comparable = place->first == first && place->width == width && place->target == m && place->members == members &&
                 place->data == data && place->version == version && place->words.size() == count;
    readBefore = comparable ? place->reading : -1;
    place->first = first;
    place->width = width;
    place->target = m;
    place->members = members;
    place->data = data;
    place->version = version;
    place->reading = readingNow;
    // Where comparable, the size already equals count, so the old words survive for the caller to
    // compare.
    place->words.resize(count);
    return place->words.data();
}

void ReplayedMoves::finish(std::uint32_t differ) {
    const long width = place->width;
    // Shifting by 32 would be undefined; width 5 gives 31, bits 0 to 4.
    const std::uint32_t futures = width >= 32 ? ~0u : (1u << width) - 1u;
    same = comparable ? futures & ~differ : 0u;
}

void ReplayedMoves::keepRead(Read which, const void* data, std::size_t bytes) {
    std::vector<unsigned char>& before = tablesBefore[which];
    // An empty table may lie at no address: compared and copied as a range, never through memcmp on null.
    const auto* at = static_cast<const unsigned char*>(data);
    // Tables of different lengths compare unequal too.
    if (std::equal(before.begin(), before.end(), at, at + bytes)) return;
    forget();
    before.assign(at, at + bytes);
}

}  // namespace Vekton_Impl
