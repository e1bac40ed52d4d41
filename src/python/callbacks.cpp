// The seven callback classes that Python code subclasses, the last classes
// of the module, each bound to its trampoline and registered with its
// constructor and then its methods. Calling a method from Python makes the
// virtual call, so it reaches a Python override or the base behaviour.
#include "python/registration.h"
#include "python/trampolines.h"

namespace py = pybind11;

namespace Vekton {

namespace {

// A sampler class: its constructor and `sample_n`.
template <class Interface, class Trampoline>
void registerSampler(py::module_& m, const char* name)
{
    py::class_<Interface, Trampoline>(m, name).def(py::init<>()).def("sample_n", &Interface::sample_n);
}

}  // namespace

void registerCallbackClasses(py::module_& m)
{
    registerSampler<UserStochVector, PyUserStochVector>(m, "UserStochVector");
    registerSampler<UserStochTerm, PyUserStochTerm>(m, "UserStochTerm");
    registerSampler<UserVectorDistribution, PyUserVectorDistribution>(m, "UserVectorDistribution");
    registerSampler<UserDistribution, PyUserDistribution>(m, "UserDistribution");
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
