// The search parameters and the solution files of `Env`. The parameter table
// is set from row probabilities, from a list, from a file or one row pair at
// a time; `set_restart_size` is a second name of `set_exploration_size`.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

constexpr const char* listDoc = "Set parameters by list of values";

}  // namespace

void defineEnvParameters(EnvClass& cls) {
    cls.def("set_default_parameters", &Env::set_default_parameters, listDoc);
    cls.def("get_parameters", &Env::get_parameters, "Get parameter vector");
    cls.def("set_parameters", py::overload_cast<const std::string&>(&Env::set_parameters),
            "Set parameters by reading a parameter file");
    cls.def("set_parameters", py::overload_cast<const std::vector<double>&>(&Env::set_parameters), listDoc);
    cls.def("set_local_improvement_size", &Env::set_local_improvement_size);
    cls.def("set_global_improvement_size", &Env::set_global_improvement_size);
    cls.def("set_exploration_size", &Env::set_exploration_size);
    cls.def("set_restart_size", &Env::set_exploration_size);
    cls.def("set_restart_likelihood", &Env::set_restart_likelihood);
    cls.def("initialize_solution", &Env::initialize_solution);
    cls.def("write_solution", &Env::write_solution);
}

}  // namespace Vekton
