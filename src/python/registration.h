#pragma once
// One registration function per concept. The module body calls them in the
// fixed registration order, which is also the order in which overloads of
// one Python name are tried.
#include <pybind11/pybind11.h>

#include "python/term_caster.h"

namespace Vekton {

// The handle class `Constraint` (no constructor, no methods).
void registerConstraint(pybind11::module_& m);

// The class `Term`: constructors, operators and methods.
void registerTerm(pybind11::module_& m);

// The enumeration `StatusType`, its values exported into the module.
void registerStatusType(pybind11::module_& m);

// The sub-solver handle classes `LP` and `EQSystem` with their accessors.
void registerSubSolvers(pybind11::module_& m);

// The sub-model handle classes `Permutation`, `ConvexCombination` and
// `Partition` with their accessors.
void registerPermutation(pybind11::module_& m);
void registerConvexCombination(pybind11::module_& m);
void registerPartition(pybind11::module_& m);

// The sub-model handle class `Sorting` with its accessors.
void registerSorting(pybind11::module_& m);

// The handle classes `SwitchCondition` and `IntervalCondition` (no constructor, no methods).
void registerConditions(pybind11::module_& m);

// The handle class `Tensor` (no constructor, no methods).
void registerTensor(pybind11::module_& m);

// The class `Canvas` (no constructor) with `to_1d` .. `to_6d` and `slice`.
void registerCanvas(pybind11::module_& m);

// The enumeration `AggregatorType`, its values exported into the module.
void registerAggregatorType(pybind11::module_& m);

// The class `Env` with its constructors and methods.
void registerEnv(pybind11::module_& m);

// The callback classes `UserStochVector` .. `UserEvalVector`, subclassable
// from Python, each with its constructor and methods.
void registerCallbackClasses(pybind11::module_& m);

}  // namespace Vekton
