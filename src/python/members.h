#pragma once
// Member families registered on a class by a file of their own. Each is
// called by its class's registration function at its place in the order.
#include <pybind11/pybind11.h>

#include "api/env.h"
#include "api/term.h"
#include "python/term_caster.h"

namespace Vekton {

// The Python classes of the term handle and of the environment facade.
using TermClass = pybind11::class_<Term>;
using EnvClass = pybind11::class_<Env>;

// The 108 arithmetic and comparison operators of `Term`.
void defineTermOperators(TermClass& cls);

// The 30 overloads of `Env.convert`.
void defineEnvConstants(EnvClass& cls);

// Coordination, futures, version, categorical removals, seed and full evaluation: the first methods of `Env`.
void defineEnvSetup(EnvClass& cls);

// Search parameters and solution files.
void defineEnvParameters(EnvClass& cls);

// The decision variables `continuous`, `categorical` and `ordinal`.
void defineEnvVariables(EnvClass& cls);

// `discrete_uniform` and `continuous_uniform`, registered right after `evaluate`.
void defineEnvUniformData(EnvClass& cls);

// The scenario aggregations, registered right after `continuous_uniform`.
void defineEnvScenarioAggregations(EnvClass& cls);

// `ith_smallest_value` and `ith_largest_value`.
void defineEnvOrderStatistics(EnvClass& cls);

// `user_defined_term` and `user_defined_vector`, before the other distributions.
void defineEnvUserDefined(EnvClass& cls);

// The other distributions, the user distributions and the user-defined
// stochastic terms, registered after the user-defined terms.
void defineEnvRandomData(EnvClass& cls);

// `enforce` with keyword names and the six posting relations `enforce_leq` .. `enforce_neq`.
void defineEnvPosting(EnvClass& cls);

// The functions of one term and of two operands (`abs` .. `div`).
void defineEnvOperators(EnvClass& cls);

// The sub-solvers `lp` and `equation_system`.
void defineEnvSubSolvers(EnvClass& cls);

// `partition` and `packing` (each with and without an initial assignment).
void defineEnvPartitions(EnvClass& cls);

// `permutation` over a number of positions or an initial order.
void defineEnvPermutation(EnvClass& cls);

// `int_sorting`, `float_sorting` and `partial_sorting`.
void defineEnvSortings(EnvClass& cls);

// `convex_combination` over a size or initial weights.
void defineEnvConvexCombination(EnvClass& cls);

// The partition form of `bool`: item `item` lies in set `index`.
void defineEnvPartitionIndicator(EnvClass& cls);

// `switch_condition` and `interval_condition`.
void defineEnvConditions(EnvClass& cls);

// The forms of `bool` over a switch and an interval condition.
void defineEnvConditionIndicators(EnvClass& cls);

// The 36 forms of `if_`.
void defineEnvIf(EnvClass& cls);

// `matrix_transpose` and `matrix_multiplication`.
void defineEnvMatrices(EnvClass& cls);

// `scalar_product`.
void defineEnvScalarProduct(EnvClass& cls);

// `sum` .. `argmax_if` with their conditioned forms, then `and_` and `or_` over constraints.
void defineEnvAggregations(EnvClass& cls);

// `and_` and `or_` over terms, `and_if`, `or_if` and the statistics `sample_variance` .. `average_absolute_value_if`.
void defineEnvLogicAndStatistics(EnvClass& cls);

// Clean-up, status, seed pruning, counts, variable priorities and blocks.
void defineEnvSearchControl(EnvClass& cls);

// `minimize` and `maximize`.
void defineEnvSolve(EnvClass& cls);

// The 24 overloads of `Env.tensor`, the 24 of `Env.canvas` and `Env.assignment`.
void defineEnvTensors(EnvClass& cls);

// `Env.index` of a tensor, then of a canvas.
void defineEnvIndex(EnvClass& cls);

// The total violation, the six relations and the positional `enforce`.
void defineEnvRelations(EnvClass& cls);

// The evaluation count and the progress report.
void defineEnvReporting(EnvClass& cls);

}  // namespace Vekton
