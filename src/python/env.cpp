// The class `Env`: its two constructors, its method families in registration
// order, and `end`, the last method of the class.
#include "python/members.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {
namespace {

void defineEnvConstructors(EnvClass& cls) {
    // Env() and Env(True) land here; Env(3, 7) has too many arguments for this form and falls
    // through to the next, with stochastic left false.
    cls.def(py::init<bool>(), py::arg("stochastic") = false);
    cls.def(py::init<int, int, bool>(), py::arg("processID"), py::arg("runID"), py::arg("stochastic") = false);
}

void defineEnvEnd(EnvClass& cls) {
    cls.def("end", &Env::end);
}

}  // namespace

// pybind11 tries the overloads of a name in the order they were added, so moving a call can change
// which form an argument reaches. For example, enforce comes first from defineEnvPosting and again
// from defineEnvRelations.
void registerEnv(py::module_& m) {
    EnvClass cls(m, "Env");
    defineEnvConstructors(cls);
    defineEnvSetup(cls);
    defineEnvUniformData(cls);
    defineEnvScenarioAggregations(cls);
    defineEnvConstants(cls);
    defineEnvParameters(cls);
    defineEnvVariables(cls);
    defineEnvPosting(cls);
    defineEnvOperators(cls);
    defineEnvPartitions(cls);
    defineEnvConditions(cls);
    defineEnvTensors(cls);
    defineEnvPermutation(cls);
    defineEnvSubSolvers(cls);
    defineEnvMatrices(cls);
    defineEnvSortings(cls);
    defineEnvConvexCombination(cls);
    defineEnvOrderStatistics(cls);
    defineEnvPartitionIndicator(cls);
    defineEnvConditionIndicators(cls);
    defineEnvIf(cls);
    defineEnvScalarProduct(cls);
    defineEnvSearchControl(cls);
    defineEnvSolve(cls);
    defineEnvIndex(cls);
    defineEnvAggregations(cls);
    defineEnvRelations(cls);
    // Adds the term-list forms of and_ and or_ behind the constraint-list forms from
    // defineEnvAggregations, so an empty list, which loads as either, gives a constraint.
    defineEnvLogicAndStatistics(cls);
    defineEnvUserDefined(cls);
    defineEnvRandomData(cls);
    defineEnvReporting(cls);
    defineEnvEnd(cls);
}

}  // namespace Vekton
