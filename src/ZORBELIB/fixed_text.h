#pragma once

#include <cstdio>
#include <ostream>

namespace Corrobane {

// Writes x as printf's "%f" does (fixed-point, six decimals), whatever its
// magnitude: the largest double needs 317 characters.
inline void writeFixed(std::ostream& out, double x) {
    char text[320];
    std::snprintf(text, sizeof text, "%f", x);
    out << text;
}

}  // namespace Corrobane
