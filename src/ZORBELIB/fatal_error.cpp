#include "ZORBELIB/fatal_error.h"

#include <cstdlib>
#include <iostream>

namespace Corrobane {

namespace {
// The source unit that holds the containers, as the error stream names it.
constexpr const char* libraryLocation = "src/ZORBELIB/array.cpp";
}  // namespace

void fatalLibraryError(int line, const char* message) {
    std::cerr << libraryLocation << ' ' << line << '\n' << message << '\n';
    std::cerr.flush();
    std::exit(999);
}

}  // namespace Corrobane
