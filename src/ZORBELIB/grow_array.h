#pragma once

#include <algorithm>

#include "ZORBELIB/fatal_error.h"

namespace Corrobane {

// An array indexed from `base` that grows on access: reaching an index beyond
// the capacity doubles the capacity until the index fits and keeps the
// elements. Scalar elements are not initialised when the array grows (the
// owner writes an element before reading it); record elements are
// default-constructed. Running out of memory is fatal.
template <typename T>
class GrowArray {
public:
    T* data;             // `capacity` elements
    long long capacity;  // number of allocated elements
    long long base;      // index of the first element

    // An array of `capacity` (at least 1) elements starting at index `base`.
    explicit GrowArray(long long capacity, long long base = 0)
        : data(allocateOrDie<T>(capacity, creationFailureLine, creationFailureMessage)),
          capacity(capacity),
          base(base) {}
    ~GrowArray() { delete[] data; }
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    // The element at `index`, growing the array first when needed.
    T& at(long long index) {
        const long long j = index - base;
        if (j >= capacity) grow(j);
        return data[j];
    }

private:
    void grow(long long j) {
        long long newCapacity = std::max(capacity, 1LL);
        while (newCapacity <= j) {
            if (newCapacity > PTRDIFF_MAX / 2) fatalLibraryError(growthFailureLine, growthFailureMessage);
            newCapacity *= 2;
        }
        T* grown = allocateOrDie<T>(newCapacity, growthFailureLine, growthFailureMessage);
        std::copy(data, data + capacity, grown);
        delete[] data;
        data = grown;
        capacity = newCapacity;
    }
};

}  // namespace Corrobane
