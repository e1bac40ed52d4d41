#pragma once

#include <Python.h>

namespace Vekton {

// The interpreter version this module is built for.
inline constexpr const char* compiledPythonVersion = "3.11";

// True when `version` (as from Py_GetVersion) starts with "3.11" not followed by a digit.
bool interpreterVersionMatches(const char* version);

// Sets ImportError with the mismatch text and returns false when `version` is refused.
bool checkInterpreterVersion(const char* version);

}  // namespace Vekton
