// The sub-solvers of `Env`: `lp` and `equation_system`, each form with its
// keyword names; the forms with a condition come first.
#include <pybind11/stl.h>

#include <vector>

#include "python/members.h"

namespace py = pybind11;

namespace Vekton {

void defineEnvSubSolvers(EnvClass& cls) {
    using Terms = std::vector<Term>;
    using Matrix = std::vector<Terms>;
    using Indices = std::vector<int>;
    // `none(false)` makes this form refuse None as the condition. The shorter form cannot take a
    // sixth argument either, so passing None raises a TypeError instead of meaning "no condition".
    cls.def("lp",
            py::overload_cast<const Terms&, const Terms&, const Terms&, const Matrix&, bool, const Term&>(&Env::lp),
            py::arg("objective"), py::arg("varBounds"), py::arg("rowBounds"), py::arg("matrix"), py::arg("maximize"),
            py::arg("condition").none(false));
    cls.def("lp", py::overload_cast<const Terms&, const Terms&, const Terms&, const Matrix&, bool>(&Env::lp),
            py::arg("objective"), py::arg("varBounds"), py::arg("rowBounds"), py::arg("matrix"), py::arg("maximize"));
    // The four forms take 3, 2, 5 and 4 arguments in registration order, so a positional call can
    // match only one of them. `rhs` is a `Matrix` in each, which means that even a single
    // right-hand side is passed as a list of lists.
    cls.def("equation_system", py::overload_cast<const Matrix&, const Matrix&, const Term&>(&Env::equation_system),
            py::arg("matrix"), py::arg("rhs"), py::arg("condition").none(false));
    cls.def("equation_system", py::overload_cast<const Matrix&, const Matrix&>(&Env::equation_system),
            py::arg("matrix"), py::arg("rhs"));
    // Here the matrix comes as a flat list of terms with two index lists. These load as
    // `std::vector<int>`, so an entry such as 1.5 makes the form refuse the call.
    cls.def("equation_system",
            py::overload_cast<const Terms&, const Indices&, const Indices&, const Matrix&, const Term&>(
                &Env::equation_system),
            py::arg("nonzeros"), py::arg("row"), py::arg("columns"), py::arg("rhs"), py::arg("condition").none(false));
    cls.def("equation_system",
            py::overload_cast<const Terms&, const Indices&, const Indices&, const Matrix&>(&Env::equation_system),
            py::arg("nonzeros"), py::arg("rows"), py::arg("columns"), py::arg("rhs"));
}

}  // namespace Vekton
