#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace Corrobane {

// Writes the library's source location with `line`, then `message`, to the
// standard error stream and ends the process with exit status 999.
[[noreturn]] void fatalLibraryError(int line, const char* message);

// Allocates `n` default-initialised elements; a failed allocation is fatal
// with `line` and `message`. Never returns null.
template <typename T>
T* allocateOrDie(long long n, int line, const char* message) {
    if (n < 0 || static_cast<unsigned long long>(n) > PTRDIFF_MAX / sizeof(T)) fatalLibraryError(line, message);
    T* p = new (std::nothrow) T[static_cast<std::size_t>(n)];
    if (p == nullptr) fatalLibraryError(line, message);
    return p;
}

// Line and message of an allocation that fails when a container is created.
constexpr int creationFailureLine = 14;
constexpr const char* creationFailureMessage = "Insufficient memory!";
// Line and message of an allocation that fails when a container grows.
constexpr int growthFailureLine = 69;
constexpr const char* growthFailureMessage = "Insufficient Memory!";

}  // namespace Corrobane
