// What the benchmarks read of a solve beside its result, through a C symbol
// of the extension module (ctypes.PyDLL on the module's file) rather than a
// member of the module: nothing of it is part of the Python surface.
#include <pybind11/pybind11.h>

#include <limits>

#include "api/solve.h"

namespace py = pybind11;

// Seconds the last solve of `env` (an Env) spent in moves; NaN for anything else.
extern "C" PYBIND11_EXPORT double zentrivox_last_solve_move_seconds(PyObject* env) {
    try {
        return Vekton::lastSolveMoveSeconds(py::handle(env).cast<const Vekton::Env&>());
    } catch (...) {
        PyErr_Clear();
        return std::numeric_limits<double>::quiet_NaN();
    }
}
