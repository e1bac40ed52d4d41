// The seven callback classes that Python code subclasses, the last classes
// of the module, each bound to its trampoline and registered with its
// constructor and then its methods. Calling a method from Python makes the
// virtual call, so it reaches a Python override or the base behaviour.
#include "python/registration.h"
#include "python/trampolines.h"

namespace py = pybind11;

namespace Vekton {

void registerCallbackClasses(py::module_& m)
{
    py::class_<UserStochVector, PyUserStochVector>(m, "UserStochVector")
        .def(py::init<>())
        .def("sample_n", &UserStochVector::sample_n);
    py::class_<UserStochTerm, PyUserStochTerm>(m, "UserStochTerm")
        .def(py::init<>())
        .def("sample_n", &UserStochTerm::sample_n);
    py::class_<UserVectorDistribution, PyUserVectorDistribution>(m, "UserVectorDistribution")
        .def(py::init<>())
        .def("sample_n", &UserVectorDistribution::sample_n);
    py::class_<UserDistribution, PyUserDistribution>(m, "UserDistribution")
        .def(py::init<>())
        .def("sample_n", &UserDistribution::sample_n);
    py::class_<UserTermFactory, PyUserTermFactory>(m, "UserTermFactory")
        .def(py::init<>())
        .def("create_user_evaluator", &UserTermFactory::create_user_evaluator, py::return_value_policy::reference);
    py::class_<UserEvalTerm, PyUserEvalTerm>(m, "UserEvalTerm")
        .def(py::init<>())
        .def("evaluate", &UserEvalTerm::evaluate)
        .def("inc_evaluate", &UserEvalTerm::inc_evaluate)
        .def("incremental", &UserEvalTerm::incremental);
    py::class_<UserEvalVector, PyUserEvalVector>(m, "UserEvalVector")
        .def(py::init<>())
        .def("recompute", &UserEvalVector::recompute)
        .def("inc_recompute", &UserEvalVector::inc_recompute)
        .def("incremental", &UserEvalVector::incremental);
}

}  // namespace Vekton
