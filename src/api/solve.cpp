/*
 * Checks solve requests against the public environment and passes them to the engine environment,
 * whose result is returned unchanged. Minimising and maximising share one helper that differs only
 * in a flag and installs a fresh objective handle before the engine runs; the multi-objective
 * member hands over a list of handles instead. The remaining functions read or set engine fields
 * around a solve, and give an empty result or do nothing when the environment has ended.
 */
#include "api/solve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Every call leaves a new objective handle in the environment, which owns it.
double solve(Env& env, const Term& target, double timeLimit, double bound, bool maximize)
{
    // The search stops only on its clock, and a NaN limit is never reached.
    if (std::isnan(timeLimit)) throw std::runtime_error("Time limit must be a number!\n");
    Vekton_Impl::Env* impl = env.impl();
    // This test has to precede the idle check, which dereferences the pointer.
    if (impl == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
    Vekton_Impl::requireIdle(*impl);
    const Vekton_Impl::TermWrapper* handle = target.ref().checked();
    if (handle->env != impl) throw std::runtime_error("Term belongs to another environment!\n");

    auto* objective = new Vekton_Impl::TermWrapper(impl);
    impl->objective = objective;
    // The new handle points at the target's existing main term, so no term is built here.
    objective->main = handle->main;
    objective->shareScenario(*handle);
    if (objective->varies())
        throw std::runtime_error(
            "Optimization target fluctuates with each setting of stochastic data.\nPlease use a scenario aggregator\n");
    return impl->optimize(timeLimit, DataStructures::Value(bound, 0), maximize);
}

}  // namespace

double Env::multi_objective(const std::vector<Term>& objectives, const std::vector<double>& fair,
                            const std::vector<double>& excellent, const std::vector<bool>& directionMax,
                            double timeLimit)
{
    if (std::isnan(timeLimit)) throw std::runtime_error("Time limit must be a number!\n");
    Vekton_Impl::Env* env = requireEnv();
    Vekton_Impl::requireIdle(*env);
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(objectives.size());
    for (const Term& objective : objectives) handles.push_back(own(objective.ref()));
    return env->multiObjective(handles, fair, excellent, directionMax, timeLimit);
}

double minimize(Env& env, const Term& target, double timeLimit, double lowerBound)
{
    return solve(env, target, timeLimit, lowerBound, false);
}

double maximize(Env& env, const Term& target, double timeLimit, double upperBound)
{
    return solve(env, target, timeLimit, upperBound, true);
}

std::vector<std::string> takeFailureNotes(Env& env)
{
    Vekton_Impl::Env* impl = env.impl();
    std::vector<std::string> notes;
    // Swapping empties the engine's list, so a second call in a row returns nothing.
    if (impl != nullptr) notes.swap(impl->failureNotes);
    return notes;
}

double lastSolveMoveSeconds(const Env& env)
{
    const Vekton_Impl::Env* impl = env.impl();
    return impl != nullptr ? impl->moveSeconds : 0;
}

void countEvaluations(Env& env, double seconds, double fullSeconds)
{
    Vekton_Impl::Env* impl = env.impl();
    if (impl == nullptr) return;
    impl->secondsPerEvaluation = seconds > 0 ? seconds : 0;
    // Stores only the surcharge of a full evaluation: 0.002 and 0.005 give 0.003, while the
    // default 0 is clamped from -0.002 to 0. A NaN `seconds` fails the comparison and clears both
    // fields.
    impl->secondsPerFullEvaluation = seconds > 0 ? std::max(fullSeconds - seconds, 0.0) : 0;
}

}  // namespace Vekton
