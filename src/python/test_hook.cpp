// What the tests set of a solve beside the Python surface, through a C
// symbol of the extension module (ctypes.PyDLL on the module's file) rather
// than a member of the module: nothing of it is part of the Python surface,
// and the module is built with it only beside the C++ tests (ZENTRIVOX_TESTS).
#include <pybind11/pybind11.h>

#include "api/solve.h"

namespace py = pybind11;

// Makes the solves of `env` (an Env) count evaluations of `seconds` each,
// those over every future `fullSeconds` where longer, as their clock
// (Vekton::countEvaluations); false, with nothing changed, for anything
// else. Raises nothing and leaves a pending Python error as it is.
extern "C" PYBIND11_EXPORT bool zentrivox_count_evaluations(PyObject* env, double seconds, double fullSeconds) {
    const py::handle handle(env);
    if (!py::isinstance<Vekton::Env>(handle)) return false;
    try {
        Vekton::countEvaluations(handle.cast<Vekton::Env&>(), seconds, fullSeconds);
        return true;
    } catch (const py::cast_error&) {
        return false;
    } catch (const py::error_already_set&) {
        // An Env made without its constructor refuses to be used; the error it raised goes with it.
        return false;
    }
}
