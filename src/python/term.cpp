// The class `Term`: its constructors, operators (term_operators.cpp) and
// methods, and the handle class `Constraint`.
#include <pybind11/stl.h>

#include <stdexcept>

#include "core/value.h"
#include "python/members.h"
#include "python/operator_slots.h"
#include "python/registration.h"
#include "python/term_instances.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// A term has no truth value: `and`, `or`, `not`, `if` and chained
// comparisons on terms must be written with the environment's functions.
bool refuseTruthValue(const Term&) {
    throw std::runtime_error(
        "You cannot use Vekton::Term in combination with 'and', 'or', and 'not'\n\t Please use the corresponding "
        "environment functions\nNOTE: This message may be the result of Python trying to convert a Term into a "
        "Boolean value implicitly, for example when using Env::convert on a list that contains Terms.\n");
}

}  // namespace

void registerConstraint(py::module_& m) {
    py::class_<Constraint>(m, "Constraint");
}

void registerTerm(py::module_& m) {
    TermClass cls(m, "Term");
    keepTermsOutOfInstanceMap(cls);
    cls.def(py::init<>());
    cls.def(py::init<const Env&, const DataStructures::Value&>());
    defineTermOperators(cls);
    cls.def("__bool__", &refuseTruthValue);
    cls.def("not_", &Term::not_);
    cls.def("__neg__", [](const Term& t) { return -t; });
    cls.def("get_value", &Term::get_value);
    cls.def("status_ok", &Term::status_ok);
    cls.def("is_deterministic", &Term::is_deterministic);
    cls.def("get_values", &Term::get_values);
    installOperatorSlots(cls);
}

}  // namespace Vekton
