#include "core/store_values.h"

#include <algorithm>
#include <type_traits>

namespace Vekton_Impl {

using DataStructures::Value;

// Values are copied into raw room, as the room lent by an area is.
static_assert(std::is_trivially_copyable<Value>::value, "a value is copied as its bytes");

StoreValues& StoreValues::operator=(const StoreValues& other) {
    if (this == &other) return *this;
    clear();
    append(other.first, other.count);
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
    std::copy(from, from + values, first + count);
    count += values;
}

void StoreValues::lie(Value* at, std::size_t lent) {
    freeOwnRoom();
    first = at;
    count = 0;
    room = lent;
    owned = false;
}

void StoreValues::leaveLentRoom() {
    if (liesInLentRoom()) grow(count);
}

void StoreValues::grow(std::size_t values) {
    const std::size_t newRoom = std::max<std::size_t>(values, 1);
    auto* moved = static_cast<Value*>(::operator new(newRoom * sizeof(Value)));
    std::copy(first, first + count, moved);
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
    other.first = nullptr;
    other.count = 0;
    other.room = 0;
    other.owned = false;
}

}  // namespace Vekton_Impl
