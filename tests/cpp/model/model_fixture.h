#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/mutable_data.h"
#include "engine/env.h"

namespace model_test {

using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

// A handle that stands for random data: a non-deterministic datum in the
// environment and one datum per scenario slot, copy j holding base + j.
inline TermWrapper* randomHandle(Env& env, double base) {
    auto* handle = new TermWrapper(&env);
    auto* term = new Vekton_Impl::MutableData(&env, 0, 0, DataStructures::Value(base, 0));
    term->deterministic = false;
    handle->main = term;
    if (env.scenarioEnv != nullptr)
        for (int j = 0; j < env.sampledCount; ++j)
            handle->scenarioTerms.push_back(
                new Vekton_Impl::MutableData(env.scenarioEnv.get(), 0, 0, DataStructures::Value(base + j, 0)));
    return handle;
}

// Input k of a composite term.
inline Term* inputOf(Term* composite, std::size_t k) {
    return dynamic_cast<Vekton_Impl::Composite*>(composite)->inputs[k];
}

// Sizes of the registries that model building fills; equal snapshots mean
// nothing was added.
struct Registries {
    std::size_t wrappers, composites, dataTerms, variableTerms, searchVariables, variableRecords, constraints;

    explicit Registries(const Env& env)
        : wrappers(env.wrappers.size()),
          composites(env.composites.size()),
          dataTerms(env.dataTerms.size()),
          variableTerms(env.variableTerms.size()),
          searchVariables(env.searchVariables.size()),
          variableRecords(env.variableRecords.size()),
          constraints(env.constraints.size()) {
    }
    bool operator==(const Registries& o) const {
        return wrappers == o.wrappers && composites == o.composites && dataTerms == o.dataTerms &&
               variableTerms == o.variableTerms && searchVariables == o.searchVariables &&
               variableRecords == o.variableRecords && constraints == o.constraints;
    }
};

// The name of every posted constraint, in posting order.
inline std::vector<std::string> constraintNames(const Env& env) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < env.constraints.size(); ++k) names.push_back(env.constraintNames.of(k));
    return names;
}

// Both environments of a stochastic environment, unchanged when both match.
struct Snapshot {
    Registries main;
    Registries scenario;
    explicit Snapshot(const Env& env) : main(env), scenario(*env.scenarioEnv) {}
    bool operator==(const Snapshot& o) const { return main == o.main && scenario == o.scenario; }
};

}  // namespace model_test
