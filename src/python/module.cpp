// Entry point of the extension module `zentrivox`: interpreter check, module
// creation and the fixed order in which everything is registered.
#include <pybind11/pybind11.h>

#include <stdexcept>

#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif
#include "python/registration.h"
#include "python/sys_stdout.h"
#include "python/unconstructed_instances.h"
#include "python/version_check.h"

namespace py = pybind11;

namespace Vekton {
namespace {

py::module_::module_def moduleDefinition;

// Registers every class, method, operator and enumeration in the fixed order.
void defineModuleContents(py::module_& m) {
    registerConstraint(m);
    registerTerm(m);
    registerStatusType(m);
    registerPermutation(m);
    registerConvexCombination(m);
    registerPartition(m);
    registerConditions(m);
    registerTensor(m);
    registerCanvas(m);
    registerSubSolvers(m);
    registerSorting(m);
    registerAggregatorType(m);
    registerEnv(m);
    registerCallbackClasses(m);
}

void initModule(py::module_& m) {
    const OutputRedirect redirect = toSysStdout();
    m.attr("__doc__") = "Calderune Vekton Optimization System";
    // Creates PyExp once per process and puts its translator of every
    // std::runtime_error at the front of the translator list.
    py::register_exception<std::runtime_error>(m, "PyExp", PyExc_Exception);
    defineModuleContents(m);
    refuseUnconstructedInstances(m);
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // A checked block copies the process, whose interpreter may run other
    // threads: the copy is made as os.fork makes one.
    Vekton_Impl::FastPathChecks::forkHooks = {PyOS_BeforeFork, PyOS_AfterFork_Parent, PyOS_AfterFork_Child};
#endif
}

}  // namespace
}  // namespace Vekton

extern "C" PYBIND11_EXPORT PyObject* PyInit_zentrivox() {
    if (!Vekton::checkInterpreterVersion(Py_GetVersion())) return nullptr;
    // Nothing may leave this C entry point as a C++ exception: a failure to
    // create the module object fails the import like a failed initialisation.
    try {
        py::detail::get_internals();
        auto m = py::module_::create_extension_module("zentrivox", nullptr, &Vekton::moduleDefinition);
        Vekton::initModule(m);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        py::raise_from(e, PyExc_ImportError, "initialization failed");
        return nullptr;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
        return nullptr;
    }
}
