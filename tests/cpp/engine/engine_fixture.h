#pragma once

// Small models for the engine tests, built through the environment's
// registries: data handles, a plain sum composite and permutations.

#include <algorithm>
#include <vector>

#include "api/term_wrapper.h"
#include "core/composite_term.h"
#include "core/mutable_data.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace engine_test {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

// The sum of its inputs, recomputed from scratch at every evaluation.
class InputSum : public Vekton_Impl::CompositeTerm {
public:
    InputSum(Env* env, std::vector<Term*> inputs) : CompositeTerm(env, std::move(inputs), Value(), true) {
        evaluate(true);
        previous = current;
    }
    Value evaluate(bool full) override {
        previous = current;
        Value sum(0LL, 0);
        for (Term* t : inputs) sum += t->current;
        current = sum;
        changedInputs.clear();
        if (!full) notifyDependents();
        return current;
    }
    Value evaluateFull() override {
        evaluate(true);
        notifyDependents();
        return current;
    }
};

// A handle over a new mutable datum holding v, with one scenario copy when
// the environment is stochastic.
inline TermWrapper* dataHandle(Env& env, const Value& v) {
    auto* handle = new TermWrapper(&env);
    handle->main = new Vekton_Impl::MutableData(&env, 0, 0, v);
    if (env.scenarioEnv) handle->scenarioTerms.push_back(new Vekton_Impl::MutableData(env.scenarioEnv.get(), 0, 0, v));
    return handle;
}

// The main datum of a data handle (side 0) or its scenario copy (side 1).
inline Vekton_Impl::MutableData* datum(TermWrapper* handle, int side = 0) {
    return static_cast<Vekton_Impl::MutableData*>(side == 0 ? handle->main : handle->scenarioTerms[0]);
}

// A handle whose main term sums the main terms and whose scenario copy sums
// the first scenario copies of the handles plus `scenarioExtra` (so tests can
// tell which side was read).
inline TermWrapper* sumHandle(Env& env, const std::vector<TermWrapper*>& handles, long long scenarioExtra = 0) {
    auto* handle = new TermWrapper(&env);
    std::vector<Term*> mains;
    for (TermWrapper* h : handles) mains.push_back(h->main);
    handle->main = new InputSum(&env, mains);
    if (env.scenarioEnv) {
        std::vector<Term*> copies;
        for (TermWrapper* h : handles) copies.push_back(h->scenarioTerm(0));
        copies.push_back(new Vekton_Impl::MutableData(env.scenarioEnv.get(), 0, 0, Value(scenarioExtra, 0)));
        handle->scenarioTerms.push_back(new InputSum(env.scenarioEnv.get(), copies));
    }
    return handle;
}

// A continuous variable on [lower, upper].
inline TermWrapper* continuous(Env& env, double lower, double upper) {
    return env.makeVariable(Vekton_Impl::continuousKind, lower, upper, false, 0);
}

// A permutation of n items starting at the identity: position variable k
// holds k, element term k holds k. Registers both lists with the environment.
inline std::vector<TermWrapper*> permutation(Env& env, int n) {
    const int index = static_cast<int>(env.permutationPositions.size());
    std::vector<TermWrapper*> positions;
    std::vector<TermWrapper*> elements;
    for (int k = 0; k < n; ++k) {
        positions.push_back(env.makePermutationPosition(n, index, k, k));
        elements.push_back(dataHandle(env, Value(static_cast<long long>(k), 0)));
    }
    env.permutationPositions.push_back(positions);
    env.permutationElements.push_back(elements);
    env.maxPermutationSize = std::max(env.maxPermutationSize, n);
    return positions;
}

// Current value of a handle's main term (side 0) or first scenario copy (side 1).
inline double valueOf(TermWrapper* handle, int side = 0) {
    return (side == 0 ? handle->main : handle->scenarioTerm(0))->current.toDouble();
}

}  // namespace engine_test
