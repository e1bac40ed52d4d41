#pragma once

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <unistd.h>

#include "api/env.h"
#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/constant_data.h"
#include "core/operator_term.h"
#include "core/term.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace api_test {

// The text of the std::runtime_error that f raises ("" when it raises none).
inline std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The main term of a handle.
inline Vekton_Impl::Term* mainOf(const Vekton::Term& t) { return t.wrapper()->main; }

// The current value of a handle's main term.
inline const DataStructures::Value& valueOf(const Vekton::Term& t) { return t.wrapper()->main->current; }

// The opcode of the operator term behind a handle.
inline int opcodeOf(const Vekton_Impl::TermWrapper* w) { return dynamic_cast<Vekton_Impl::OperatorTerm&>(*w->main).opcode; }

// Sends the standard output to the standard error stream, where a death test
// looks for the text a fatal exit prints.
inline void stdoutToStderr()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// A handle in env over the constant `value` whose scenario copies are n
// distinct constants of the scenario environment.
inline Vekton_Impl::TermWrapper* withCopies(Vekton_Impl::Env* env, int n, double value)
{
    auto* handle = new Vekton_Impl::TermWrapper(env);
    handle->main = new Vekton_Impl::ConstantData(env, DataStructures::Value(value, 0));
    for (int i = 0; i < n; ++i)
        handle->scenarioTerms.push_back(
            new Vekton_Impl::ConstantData(env->scenarioEnv.get(), DataStructures::Value(value + i, 0)));
    return handle;
}

// The name of every constraint posted in env, in posting order.
inline std::vector<std::string> constraintNames(const Vekton_Impl::Env& env)
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < env.constraints.size(); ++k) names.push_back(env.constraintNames.of(k));
    return names;
}

}  // namespace api_test
