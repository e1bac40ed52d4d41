// The decision variables of `Env`: `continuous`, `categorical` and `ordinal`
// over an interval, `categorical` also over a list of allowed values. The
// forms without an initial value come first, then those with one, so that
// the number of arguments alone tells most forms apart.
#include <pybind11/stl.h>

#include <vector>

#include "python/members.h"

namespace py = pybind11;

namespace Vekton {

void defineEnvVariables(EnvClass& cls) {
    using Allowed = std::vector<long long>;
    cls.def("continuous", py::overload_cast<double, double>(&Env::continuous), py::arg("low"), py::arg("high"));
    cls.def("categorical", py::overload_cast<double, double>(&Env::categorical), py::arg("low"), py::arg("high"));
    cls.def("categorical", py::overload_cast<double, double, const Allowed&>(&Env::categorical), py::arg("low"),
            py::arg("high"), py::arg("allowed"));
    cls.def("ordinal", py::overload_cast<double, double>(&Env::ordinal), py::arg("low"), py::arg("high"));
    cls.def("continuous", py::overload_cast<double, double, double>(&Env::continuous), py::arg("low"),
            py::arg("high"), py::arg("init"));
    cls.def("categorical", py::overload_cast<double, double, double>(&Env::categorical), py::arg("low"),
            py::arg("high"), py::arg("init"));
    cls.def("categorical", py::overload_cast<double, double, const Allowed&, double>(&Env::categorical),
            py::arg("low"), py::arg("high"), py::arg("allowed"), py::arg("init"));
    cls.def("ordinal", py::overload_cast<double, double, double>(&Env::ordinal), py::arg("low"), py::arg("high"),
            py::arg("init"));
}

}  // namespace Vekton
