#include "python/version_check.h"

#include <cctype>
#include <cstring>

namespace Vekton {

bool interpreterVersionMatches(const char* version) {
    const size_t n = std::strlen(compiledPythonVersion);
    if (std::strncmp(version, compiledPythonVersion, n) != 0) return false;
    return !std::isdigit(static_cast<unsigned char>(version[n]));
}

bool checkInterpreterVersion(const char* version) {
    if (interpreterVersionMatches(version)) return true;
    PyErr_Format(PyExc_ImportError,
                 "Python version mismatch: module was compiled for Python %s, "
                 "but the interpreter version is incompatible: %s.",
                 compiledPythonVersion, version);
    return false;
}

}  // namespace Vekton

// Exported so the check can be exercised from Python through ctypes with any
// version string: returns None, or raises ImportError with the mismatch text.
extern "C" __attribute__((visibility("default"))) PyObject* zentrivox_check_interpreter_version(const char* version) {
    if (!Vekton::checkInterpreterVersion(version)) return nullptr;
    Py_RETURN_NONE;
}
