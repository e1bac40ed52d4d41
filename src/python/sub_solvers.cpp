// The sub-solver handle classes `LP` and `EQSystem`: no constructor, only
// accessors that return new `Term` objects over the sub-solver's outputs.
#include <pybind11/stl.h>

#include "api/sub_solvers.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {

void registerSubSolvers(py::module_& m) {
    py::class_<LP> lp(m, "LP");
    lp.def("get_solution", &LP::get_solution);
    lp.def("get_solution_status", &LP::get_solution_status);
    lp.def("get_dual_status", &LP::get_dual_status);
    lp.def("get_objective", &LP::get_objective);
    lp.def("get_row_duals", &LP::get_row_duals);
    lp.def("get_column_duals", &LP::get_column_duals);
    lp.def("get_row_sums", &LP::get_row_sums);

    py::class_<EQSystem> system(m, "EQSystem");
    system.def("get_solutions", &EQSystem::get_solutions);
    system.def("get_solution", &EQSystem::get_solution);
    system.def("get_solution_status", &EQSystem::get_solution_status);
}

}  // namespace Vekton
