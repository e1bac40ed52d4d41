// `Env.minimize`, `Env.maximize` and `Env.multi_objective`: install their
// objective and run the optimisation driver, with `std::cout` redirected into
// Python's `sys.stdout` for the whole call so that progress lines and the
// list of infeasible constraints reach Python code that replaced it.
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/solve.h"
#include "python/members.h"
#include "python/sys_stdout.h"

namespace py = pybind11;

namespace Vekton {

namespace {

void addNotes(const py::object& error, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) error.attr("add_note")(note);
}

// Runs a solve; what failed again while the failed solve restored its best
// assignment reaches Python as notes of the exception it raises.
template <class Solve>
double withFailureNotes(Env& env, const Solve& solve) {
    try {
        return solve();
    } catch (py::error_already_set& e) {
        addNotes(e.value(), takeFailureNotes(env));
        throw;
    } catch (const std::runtime_error& e) {
        const std::vector<std::string> notes = takeFailureNotes(env);
        if (notes.empty()) throw;
        const py::object error = py::module_::import("zentrivox").attr("PyExp")(e.what());
        addNotes(error, notes);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
}

}  // namespace

void defineEnvSolve(EnvClass& cls) {
    cls.def(
        "minimize",
        [](Env& env, const Term& target, double timeLimit, double lowerBound) {
            const auto redirect = toSysStdout();
            return withFailureNotes(env, [&] { return minimize(env, target, timeLimit, lowerBound); });
        },
        "Minimize target term", py::arg("target"), py::arg("timeLimit"), py::arg("lowerBound") = -1e20);
    cls.def(
        "maximize",
        [](Env& env, const Term& target, double timeLimit, double upperBound) {
            const auto redirect = toSysStdout();
            return withFailureNotes(env, [&] { return maximize(env, target, timeLimit, upperBound); });
        },
        "Maximize target term", py::arg("target"), py::arg("timeLimit"), py::arg("upperBound") = 1e20);
    cls.def(
        "multi_objective",
        [](Env& env, const std::vector<Term>& objectives, const std::vector<double>& fair,
           const std::vector<double>& excellent, const std::vector<bool>& directionMax, double timeLimit) {
            const auto redirect = toSysStdout();
            return withFailureNotes(
                    env, [&] { return env.multi_objective(objectives, fair, excellent, directionMax, timeLimit); });
        },
        "Optimize target objectives", py::arg("objectives"), py::arg("fair"), py::arg("excellent"),
        py::arg("directionMax"), py::arg("timeLimit"));
}

}  // namespace Vekton
