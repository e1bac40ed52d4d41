// Members of the facade that set up and steer the environment: futures,
// coordination, reporting, clean-up, variable priorities and blocks and
// categorical removals.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Futures evaluated at a time when a speed of 0 or less is asked for.
constexpr double fullSample = 300;

// The decision variable behind a handle; any other kind of term is refused
// with the caller's text.
Vekton_Impl::VariableTerm* variableOf(const Vekton_Impl::TermWrapper* handle, const char* refusal)
{
    auto* variable = dynamic_cast<Vekton_Impl::VariableTerm*>(handle->main);
    if (variable == nullptr) throw std::runtime_error(refusal);
    return variable;
}

// A removal rule over a handle pair of `env`; a variable argument that is not
// one of its decision variables is refused before anything is stored.
Vekton_Impl::CategoricalRemoval removalRule(const Vekton_Impl::Env* env, long long value,
                                            Vekton_Impl::TermWrapper* variable, Vekton_Impl::TermWrapper* condition)
{
    if (env->variableRecords.find(variable->main) == nullptr)
        throw std::runtime_error(
            "Error in Env::Remove_categorical! The variable argument must be a decision variable of this "
            "environment!\n");
    return {value, variable, condition};
}

}  // namespace

void Env::set_stochastic_parameters(int futures, double speed)
{
    Vekton_Impl::Env* env = requireEnv();
    if (std::isnan(speed)) throw std::runtime_error("Error in set_stochastic_parameters! Speed must be a number!\n");
    if (futures < 1)
        throw std::runtime_error("Error in set_stochastic_parameters! There must be at least one future!\n");
    // At most 300; anything below 1 (however far) samples one future.
    const double share = std::ceil(std::min(1 - speed, 1.0) * fullSample);
    int sampled = share < 1 ? 1 : static_cast<int>(share);
    if (sampled > futures) sampled = futures;
    // Stores hold one value per future and random data one copy per slot:
    // both counts are fixed once the first store exists.
    if (!env->stochasticStores.empty() && (futures != env->futureCount || sampled != env->sampledCount))
        throw std::runtime_error(
            "Error in set_stochastic_parameters! The numbers of futures cannot change once random data were "
            "drawn!\n");
    // Terms with one copy per sampled future fix their number as well.
    if (sampled != env->sampledCount && env->holdsSlotCopies())
        throw std::runtime_error(
            "Error in set_stochastic_parameters! The number of sampled futures cannot change once terms with one "
            "copy per sampled future were made!\n");
    env->setFutureCounts(futures, sampled);
}

void Env::set_parallel_coordination_parameters(double coordinationInterval, double initialCoordinationAfter)
{
    Vekton_Impl::Env* env = requireEnv();
    env->coordinationInterval = coordinationInterval;
    env->initialCoordinationAfter = initialCoordinationAfter;
}

void Env::prune_seeds() { requireEnv()->pruneSeeds = true; }

void Env::do_not_prune_seeds() { requireEnv()->pruneSeeds = false; }

void Env::set_report(double interval, const std::vector<Term>& terms, const std::vector<std::string>& names)
{
    Vekton_Impl::Env* env = requireEnv();
    if (terms.size() != names.size())
        throw std::runtime_error(
            "Error in set_report! The vectors of terms and their associated IDs must have the same length!\n");
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(terms.size());
    for (const Term& term : terms) {
        Vekton_Impl::TermWrapper* handle = own(term.ref());
        if (handle->varies())
            throw std::runtime_error("Error in set_report! Cannot report values of terms that represent distributions!\n");
        handles.push_back(handle);
    }
    env->reportNames = names;
    env->reportTerms = std::move(handles);
    env->reportInterval = interval;
}

void Env::clean_solution(int maxIter)
{
    Vekton_Impl::Env* env = requireEnv();
    env->cleanUp = true;
    env->cleanUpRounds = maxIter;
}

void Env::variable_priority(const Term& variable, const Term& priority)
{
    Vekton_Impl::VariableTerm* term =
        variableOf(own(variable.ref()), "Must provide a variable to set variable priority!");
    requireEnv()->variablePriority(term, own(priority.ref()));
}

void Env::variable_block(const Term& variable, const Term& condition)
{
    Vekton_Impl::VariableTerm* term =
        variableOf(own(variable.ref()), "Must provide a variable to block with variable_block!");
    requireEnv()->variableBlock(term, own(condition.ref()));
}

void Env::remove_categorical(const std::vector<Term>& conditions, const std::vector<Term>& variables,
                             const std::vector<long long>& values)
{
    Vekton_Impl::Env* env = requireEnv();
    if (conditions.size() != variables.size() || variables.size() != values.size())
        Vekton_Impl::fatalExit(std::cout, "Error in Env::Remove_categorical!\nVector sizes do not match\n");
    std::vector<Vekton_Impl::CategoricalRemoval> rules;
    rules.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        rules.push_back(removalRule(env, values[i], own(variables[i].ref()), own(conditions[i].ref())));
    env->categoricalRemovals.insert(env->categoricalRemovals.end(), rules.begin(), rules.end());
}

void Env::remove_categorical(const Term& condition, const Term& variable, long long value)
{
    Vekton_Impl::Env* env = requireEnv();
    env->categoricalRemovals.push_back(removalRule(env, value, own(variable.ref()), own(condition.ref())));
}

}  // namespace Vekton
