/*
 * Fronts the engine environment through a shared link that holds its address. Ending the
 * environment deletes the engine object and nulls the address in the link, so whoever holds the
 * link can tell. Other calls reach the engine through requireEnv, which throws after the end;
 * modelEnv also requires the model to be open.
 */
#include "api/env.h"

#include <memory>
#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton {

namespace {

Vekton_Impl::EnvLinkPtr linkTo(Vekton_Impl::Env* env)
{
    auto link = std::make_shared<Vekton_Impl::EnvLink>();
    link->env = env;
    return link;
}

}  // namespace

Env::Env(bool stochastic) : link_(linkTo(new Vekton_Impl::Env(stochastic))) {}

Env::Env(int processID, int runID, bool stochastic)
    : link_(linkTo(new Vekton_Impl::Env(processID, runID, stochastic)))
{
}

std::string Env::version() const { return "Calderune Vekton Version 2.0.0"; }

void Env::end()
{
    // A repeated call finds null here and does nothing.
    if (impl() == nullptr) return;
    Vekton_Impl::requireIdle(*impl());
    delete link_->env;
    // The link can outlive the engine environment, so its holders would otherwise keep a dangling
    // pointer.
    link_->env = nullptr;
}

Vekton_Impl::Env* Env::requireEnv() const
{
    if (impl() == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
    return impl();
}

Vekton_Impl::Env* Env::modelEnv() const
{
    Vekton_Impl::Env* env = requireEnv();
    Vekton_Impl::requireModelOpen(*env);
    return env;
}

Vekton_Impl::TermWrapper* Env::own(const Vekton_Impl::TermRef& handle) const
{
    Vekton_Impl::TermWrapper* wrapper = handle.checked();
    if (wrapper->env != requireEnv()) throw std::runtime_error("Term belongs to another environment!\n");
    return wrapper;
}

DataStructures::Value Env::valueOf(const Number& number)
{
    struct Convert {
        DataStructures::Value operator()(long long x) const { return DataStructures::Value(x, 0); }
        DataStructures::Value operator()(double x) const { return DataStructures::Value(x, 0); }
        DataStructures::Value operator()(bool x) const { return DataStructures::Value(x); }
    };
    // The type held by the variant picks the overload, so a bool reaches its own constructor
    // instead of being converted to a number.
    return std::visit(Convert{}, number);
}

Term Env::constant(const Number& number) { return made(requireEnv()->makeConstant(valueOf(number))); }

void Env::seed(int value)
{
    requireEnv()->seed(value);
}

long long Env::get_number_evaluations()
{
    const Vekton_Impl::Env* env = requireEnv();
    // With 40 evaluations here and 25 in the scenario environment the result is 65; with no
    // scenario environment it is 40.
    return env->evaluationCount + (env->scenarioEnv ? env->scenarioEnv->evaluationCount : 0);
}

long long Env::get_number_variables() { return static_cast<long long>(requireEnv()->variableTerms.size()); }

long long Env::get_number_constraints() { return static_cast<long long>(requireEnv()->constraints.size()); }

// The cast keeps the number, so StatusType must use the same codes as the engine's status.
StatusType Env::get_status() { return static_cast<StatusType>(requireEnv()->status); }

void Env::evaluate()
{
    Vekton_Impl::Env* env = requireEnv();
    env->allocateChangeStacks();
    env->recomputeWhereFailed();
    env->evaluate(false);
}

}  // namespace Vekton
