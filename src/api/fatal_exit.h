#pragma once

#include <iosfwd>

namespace Vekton_Impl {

// Ends the process with status 999 after writing `text` to `stream` (flushed):
// the response to structural misuse of the modelling interface.
[[noreturn]] void fatalExit(std::ostream& stream, const char* text);

}  // namespace Vekton_Impl
