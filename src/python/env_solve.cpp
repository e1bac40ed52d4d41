// `Env.minimize` and `Env.maximize`: install the target as the environment's
// objective and run the optimisation driver, with `std::cout` redirected into
// Python's `sys.stdout` for the whole call so that progress lines and the
// list of infeasible constraints reach Python code that replaced it.
#include <pybind11/iostream.h>

#include <iostream>

#include "api/solve.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {

py::scoped_ostream_redirect toSysStdout() {
    return py::scoped_ostream_redirect(std::cout, py::module_::import("sys").attr("stdout"));
}

void defineEnvSolve(EnvClass& cls) {
    cls.def(
        "minimize",
        [](Env& env, const Term& target, double timeLimit, double lowerBound) {
            const auto redirect = toSysStdout();
            return minimize(env, target, timeLimit, lowerBound);
        },
        "Minimize target term", py::arg("target"), py::arg("timeLimit"), py::arg("lowerBound") = -1e20);
    cls.def(
        "maximize",
        [](Env& env, const Term& target, double timeLimit, double upperBound) {
            const auto redirect = toSysStdout();
            return maximize(env, target, timeLimit, upperBound);
        },
        "Maximize target term", py::arg("target"), py::arg("timeLimit"), py::arg("upperBound") = 1e20);
}

}  // namespace Vekton
