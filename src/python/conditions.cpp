// The condition handles `SwitchCondition` and `IntervalCondition`, the `Env`
// methods that make them and the indicators over them (`bool`).
#include "api/condition.h"
#include "python/conversions.h"
#include "python/members.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {

// Neither handle gets a py::init, so Python code cannot construct one: calling the class raises
// TypeError.
void registerConditions(py::module_& m) {
    py::class_<SwitchCondition>(m, "SwitchCondition");
    py::class_<IntervalCondition>(m, "IntervalCondition");
}

void defineEnvConditions(EnvClass& cls) {
    // Overloads are tried in registration order, and an int never loads as a list, so
    // switch_condition(t, 2) fails here and lands on the match_index form.
    cls.def("switch_condition", py::overload_cast<const Term&, const std::vector<Term>&>(&Env::switch_condition),
            py::arg("condition"), py::arg("matches"));
    cls.def("switch_condition", py::overload_cast<const Term&, int>(&Env::switch_condition), py::arg("condition"),
            py::arg("match_index"));
    cls.def("interval_condition", &Env::interval_condition);
}

// Between these two forms the handle type decides: an index goes with a SwitchCondition, a low and
// high pair with an IntervalCondition.
void defineEnvConditionIndicators(EnvClass& cls) {
    cls.def("bool", py::overload_cast<const SwitchCondition&, int>(&Env::bool_), py::arg("switchCondition"),
            py::arg("index"));
    cls.def("bool", py::overload_cast<const IntervalCondition&, double, double>(&Env::bool_),
            py::arg("intervalCondition"), py::arg("low"), py::arg("high"));
}

}  // namespace Vekton
