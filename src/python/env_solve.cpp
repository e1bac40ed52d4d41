// `Env.minimize` and `Env.maximize`: install the target as the environment's
// objective and run the optimisation driver, with `std::cout` redirected into
// Python's `sys.stdout` for the whole call so that progress lines and the
// list of infeasible constraints reach Python code that replaced it.
#include <pybind11/iostream.h>

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/value.h"
#include "engine/env.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// Every call leaves a new objective handle in the environment, which owns
// it; the handle shares the target's term and scenario copies. Refusals of
// the arguments come before anything changes; the refusal of a random target
// leaves the new objective installed.
double solve(Env& env, const Term& target, double timeLimit, double bound, bool maximize) {
    py::scoped_ostream_redirect redirect(std::cout, py::module_::import("sys").attr("stdout"));
    // The search stops only on its clock, and a NaN limit is never reached.
    if (std::isnan(timeLimit)) throw std::runtime_error("Time limit must be a number!\n");
    Vekton_Impl::Env* impl = env.impl();
    if (impl == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
    const Vekton_Impl::TermWrapper* handle = target.ref().checked();
    if (handle->env != impl) throw std::runtime_error("Term belongs to another environment!\n");

    auto* objective = new Vekton_Impl::TermWrapper(impl);
    impl->objective = objective;
    objective->main = handle->main;
    objective->scenarioTerms = handle->scenarioTerms;
    if (!objective->main->deterministic)
        throw std::runtime_error(
            "Optimization target fluctuates with each setting of stochastic data.\nPlease use a scenario aggregator\n");
    return impl->optimize(timeLimit, DataStructures::Value(bound, 0), maximize);
}

}  // namespace

void defineEnvSolve(EnvClass& cls) {
    cls.def(
        "minimize",
        [](Env& env, const Term& target, double timeLimit, double lowerBound) {
            return solve(env, target, timeLimit, lowerBound, false);
        },
        "Minimize target term", py::arg("target"), py::arg("timeLimit"), py::arg("lowerBound") = -1e20);
    cls.def(
        "maximize",
        [](Env& env, const Term& target, double timeLimit, double upperBound) {
            return solve(env, target, timeLimit, upperBound, true);
        },
        "Maximize target term", py::arg("target"), py::arg("timeLimit"), py::arg("upperBound") = 1e20);
}

}  // namespace Vekton
