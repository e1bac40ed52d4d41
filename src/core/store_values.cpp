#include "core/store_values.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/value_pairs.h"

namespace Vekton_Impl {

using DataStructures::Value;

// Values are copied into raw room, as the room lent by an area is.
static_assert(std::is_trivially_copyable<Value>::value, "a value is copied as its bytes");
static_assert(sizeof(double) * 2 <= sizeof(Value), "a list of doubles turns into whole values in place");

namespace {

// True when v is a defined double, which a list of doubles keeps as its bytes.
bool keptAsDouble(const Value& v) { return v.isDouble() && v.undefined == 0; }

#if defined(__SSE2__)
// Writes the two doubles of x to `to`: streamed, past the caches (see StoreValues::writeAhead).
template <bool streamed>
void writePair(double* to, __m128d x) {
    if constexpr (streamed) _mm_stream_pd(to, x);
    else _mm_storeu_pd(to, x);
}
#endif

// Writes the doubles of the `values` values from `from` on to `to`, up to
// the first that is no defined double; returns how many it wrote. Streamed,
// `to` lies on 16 bytes.
template <bool streamed = false>
std::size_t writeLeadingDoubles(const Value* from, std::size_t values, double* to) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four values at a time, their kinds and marks tested together: a group
    // holding another value is written one value at a time below.
    for (; i + 4 <= values; i += 4) {
        ValuePairs pairs;
        const __m128d low = pairs.read(from + i);
        const __m128d high = pairs.read(from + i + 2);
        if (!pairs.plain()) break;
        writePair<streamed>(to + i, low);
        writePair<streamed>(to + i + 2, high);
    }
#endif
    for (; i < values && keptAsDouble(from[i]); ++i) std::memcpy(to + i, from[i].content.bytes, sizeof(double));
    return i;
}

}  // namespace

StoreValues& StoreValues::operator=(const StoreValues& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.count);
    if (other.count > 0) std::memcpy(first, other.first, other.bytesHeld());
    count = other.count;
    doublesOnly = other.doublesOnly;
    return *this;
}

StoreValues& StoreValues::operator=(StoreValues&& other) noexcept {
    if (this == &other) return *this;
    freeOwnRoom();
    take(other);
    return *this;
}

StoreValues& StoreValues::operator=(const std::vector<Value>& list) {
    clear();
    append(list.data(), list.size());
    return *this;
}

void StoreValues::reserve(std::size_t values) {
    if (values > room) grow(values);
}

void StoreValues::append(const Value* from, std::size_t values) {
    if (values == 0) return;
    if (count + values > room) grow(std::max(count + values, 2 * room));
    std::size_t i = 0;
    if (doublesOnly) {
        i = writeLeadingDoubles(from, values, reinterpret_cast<double*>(first) + count);
        count += i;
        if (i == values) return;
        keepWholeValues();
    }
    std::copy(from + i, from + values, first + count);
    count += values - i;
}

bool StoreValues::writeAhead(const Value* from, std::size_t values, bool streamed) {
    if (!doublesOnly || count + values > room) return false;
    double* to = reinterpret_cast<double*>(first) + count;
    const bool aligned = reinterpret_cast<std::uintptr_t>(to) % 16 == 0;
    return (streamed && aligned ? writeLeadingDoubles<true>(from, values, to) : writeLeadingDoubles(from, values, to)) ==
           values;
}

void StoreValues::settleStreamed() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void StoreValues::keepWholeValues() {
    // From the last value back: value i's whole lies where doubles i and
    // above lay, read before it is written.
    const auto* from = reinterpret_cast<const unsigned char*>(first);
    for (std::size_t i = count; i-- > 0;) {
        double x;
        std::memcpy(&x, from + i * sizeof(double), sizeof x);
        first[i] = Value(x, 0);
    }
    doublesOnly = false;
}

void StoreValues::lie(Value* at, std::size_t lent) {
    freeOwnRoom();
    first = at;
    count = 0;
    room = lent;
    owned = false;
    doublesOnly = true;
}

void StoreValues::leaveLentRoom() {
    if (liesInLentRoom()) grow(count);
}

void StoreValues::grow(std::size_t values) {
    const std::size_t newRoom = std::max<std::size_t>(values, 1);
    auto* moved = static_cast<Value*>(::operator new(newRoom * sizeof(Value)));
    if (count > 0) std::memcpy(moved, first, bytesHeld());
    freeOwnRoom();
    first = moved;
    room = newRoom;
    owned = true;
}

void StoreValues::freeOwnRoom() {
    if (owned) ::operator delete(first);
    first = nullptr;
    room = 0;
    owned = false;
}

void StoreValues::take(StoreValues& other) noexcept {
    first = other.first;
    count = other.count;
    room = other.room;
    owned = other.owned;
    doublesOnly = other.doublesOnly;
    other.first = nullptr;
    other.count = 0;
    other.room = 0;
    other.owned = false;
    other.doublesOnly = true;
}

}  // namespace Vekton_Impl
