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

}  // namespace Vekton
