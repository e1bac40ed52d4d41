// What the benchmarks read of a solve beside its result, through a C symbol
// of the extension module (ctypes.PyDLL on the module's file) rather than a
// member of the module: nothing of it is part of the Python surface, and the
// module is built with it only beside the benchmarks (ZENTRIVOX_BENCH).
#include <pybind11/pybind11.h>

#include <limits>

#include "api/solve.h"

namespace py = pybind11;

// Seconds the last solve of `env` (an Env) spent in moves; NaN for anything
// else. Raises nothing and leaves a pending Python error as it is.
extern "C" PYBIND11_EXPORT double zentrivox_last_solve_move_seconds(PyObject* env) {
    const py::handle handle(env);
    if (!py::isinstance<Vekton::Env>(handle)) return std::numeric_limits<double>::quiet_NaN();
    try {
        return Vekton::lastSolveMoveSeconds(handle.cast<const Vekton::Env&>());
    } catch (const py::cast_error&) {
        return std::numeric_limits<double>::quiet_NaN();
    } catch (const py::error_already_set&) {
        // An Env made without its constructor refuses to be read; the error it raised goes with it.
        return std::numeric_limits<double>::quiet_NaN();
    }
}
