#pragma once

#include <string>

namespace Corrobane {

// Where users report internal errors.
inline const char* const supportContact = "support@zentrivox.org";

// "Internal Error! Please report error code <code> to <contact>\n".
inline std::string internalErrorText(int code) {
    return "Internal Error! Please report error code " + std::to_string(code) + " to " + supportContact + "\n";
}

}  // namespace Corrobane
