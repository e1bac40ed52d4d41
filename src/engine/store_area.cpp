#include "engine/store_area.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The size of a large page: an area of at least one is aligned to it and
// advised for such pages.
constexpr std::size_t largePage = std::size_t{2} << 20;
constexpr std::size_t cacheLine = 64;
// The whole values of one cache line.
constexpr std::size_t valuesPerLine = cacheLine / sizeof(Value);
static_assert(valuesPerLine * sizeof(Value) == cacheLine, "a cache line holds whole values");

// `bytes` rounded up to a multiple of `unit`.
std::size_t roundedUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void StoreArea::lay(std::vector<FutureValues>& stores, const std::vector<std::vector<std::pair<Term*, int>>>& feeds,
                    int futures) {
    const auto room = static_cast<std::size_t>(futures);
    if (holds(stores, feeds, room)) return;
    release(stores);
    std::size_t count = 0;
    for (const std::vector<std::pair<Term*, int>>& layer : feeds)
        for (const std::pair<Term*, int>& feed : layer)
            if (stores[static_cast<std::size_t>(feed.second)].stochastic) ++count;
    if (count == 0 || room == 0) return;
    // Each slice starts on a cache line, so that a block of futures whose
    // doubles end on a line writes, and the layer above reads, whole lines.
    const std::size_t stride = roundedUp(room, valuesPerLine);
    const std::size_t bytes = count * stride * sizeof(Value);
    const std::size_t alignment = bytes >= largePage ? largePage : cacheLine;
    const std::size_t allocated = roundedUp(bytes, alignment);
    void* area = std::aligned_alloc(alignment, allocated);
    if (area == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (alignment == largePage) madvise(area, allocated, MADV_HUGEPAGE);
#endif
    first = static_cast<Value*>(area);
    slices = count;
    sliceRoom = room;
    sliceStride = stride;
    std::size_t slice = 0;
    for (const std::vector<std::pair<Term*, int>>& layer : feeds) {
        for (const std::pair<Term*, int>& feed : layer) {
            FutureValues& store = stores[static_cast<std::size_t>(feed.second)];
            if (store.stochastic) store.values.lie(first + slice++ * stride, room);
        }
    }
}

bool StoreArea::holds(const std::vector<FutureValues>& stores,
                      const std::vector<std::vector<std::pair<Term*, int>>>& feeds, std::size_t futures) const {
    if (futures != sliceRoom) return false;
    std::size_t slice = 0;
    for (const std::vector<std::pair<Term*, int>>& layer : feeds) {
        for (const std::pair<Term*, int>& feed : layer) {
            const FutureValues& store = stores[static_cast<std::size_t>(feed.second)];
            if (!store.stochastic) continue;
            if (slice == slices || !store.values.liesInLentRoom() || store.values.roomStart() != first + slice * sliceStride)
                return false;
            ++slice;
        }
    }
    return slice == slices;
}

void StoreArea::release(std::vector<FutureValues>& stores) {
    if (first == nullptr) return;
    const Value* end = first + slices * sliceStride;
    for (FutureValues& store : stores) {
        const Value* at = store.values.roomStart();
        if (store.values.liesInLentRoom() && at >= first && at < end) store.values.leaveLentRoom();
    }
    free();
}

void StoreArea::free() {
    std::free(first);
    first = nullptr;
    slices = 0;
    sliceRoom = 0;
    sliceStride = 0;
}

}  // namespace Vekton_Impl
