/*
 * Writes a last message, then exits without unwinding the callers' stack frames.
 */
#include "api/fatal_exit.h"

#include <cstdlib>
#include <ostream>

namespace Vekton_Impl {

void fatalExit(std::ostream& stream, const char* text)
{
    stream << text << std::flush;
    std::exit(999);
}

}  // namespace Vekton_Impl
