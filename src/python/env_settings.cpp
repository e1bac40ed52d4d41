// The `Env` methods that steer the environment rather than build the model:
// coordination and futures, version, categorical removals, seed, evaluation,
// clean-up, status, seed pruning, counts, variable priorities and blocks and
// the progress report. Each forwards to the facade member of the same name;
// they are registered in three runs at their places in the class's order.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/members.h"

namespace py = pybind11;

namespace Vekton {

void defineEnvSetup(EnvClass& cls) {
    cls.def("set_parallel_coordination_parameters", &Env::set_parallel_coordination_parameters,
            "Set coordination and (optional) the initial coordination time in seconds",
            py::arg("coordinationInterval"), py::arg("initialCoordinationAfter"));
    cls.def("set_stochastic_parameters", &Env::set_stochastic_parameters,
            "Set stochastic resolution and how fast/not thorough the solver is to treat the stochastic data");
    cls.def("version", &Env::version, "Solver Version");
    cls.def("remove_categorical",
            py::overload_cast<const std::vector<Term>&, const std::vector<Term>&, const std::vector<long long>&>(
                &Env::remove_categorical),
            "remove values from categorical variables when conditions are met upon best update");
    cls.def("remove_categorical", py::overload_cast<const Term&, const Term&, long long>(&Env::remove_categorical),
            "remove value from categorical variable when condition is met upon best update");
    cls.def("seed", &Env::seed, "Set solver seed");
    cls.def("evaluate", &Env::evaluate, "Evaluate all terms");
}

void defineEnvSearchControl(EnvClass& cls) {
    cls.def("clean_solution", &Env::clean_solution, py::arg("maxIter") = 10);
    cls.def("get_status", &Env::get_status);
    cls.def("prune_seeds", &Env::prune_seeds);
    cls.def("do_not_prune_seeds", &Env::do_not_prune_seeds);
    cls.def("get_number_variables", &Env::get_number_variables);
    cls.def("get_number_constraints", &Env::get_number_constraints);
    cls.def("variable_priority", &Env::variable_priority);
    cls.def("variable_block", &Env::variable_block);
}

void defineEnvReporting(EnvClass& cls) {
    cls.def("get_number_evaluations", &Env::get_number_evaluations);
    cls.def("set_report", &Env::set_report,
            "Set reporting interval (in seconds), list of deterministic terms to report, and their names",
            py::arg("interval"), py::arg("terms") = std::vector<Term>{}, py::arg("names") = std::vector<std::string>{});
}

}  // namespace Vekton
