#pragma once
// Member families registered on a class by a file of their own. Each is
// called by its class's registration function at its place in the order.
#include <pybind11/pybind11.h>

#include "api/env.h"
#include "api/term.h"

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

// The other distributions, registered after the user-defined terms.
void defineEnvRandomData(EnvClass& cls);

// `enforce` with keyword names and the six posting relations `enforce_leq` .. `enforce_neq`.
void defineEnvPosting(EnvClass& cls);

// The functions of one term and of two operands (`abs` .. `div`).
void defineEnvOperators(EnvClass& cls);

// Clean-up, status, seed pruning, counts, variable priorities and blocks.
void defineEnvSearchControl(EnvClass& cls);

// `minimize` and `maximize`.
void defineEnvSolve(EnvClass& cls);

// The total violation, the six relations and the positional `enforce`.
void defineEnvRelations(EnvClass& cls);

// The evaluation count and the progress report.
void defineEnvReporting(EnvClass& cls);

}  // namespace Vekton
