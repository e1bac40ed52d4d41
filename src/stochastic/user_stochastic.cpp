/*
 * Bridges a user-supplied sampler to the environment: an evaluation passes the current input
 * values to sample_n, checks the shape of the result and spreads it over stochastic stores or
 * output terms. initialize has to run first, because it creates the output terms and draws the
 * first samples. Nothing is updated incrementally, so evaluate hands straight on to evaluateFull.
 * One template covers samplers that return a double per sample and those that return a row, with
 * the overloads of component and checkSamples picking the layout.
 */
#include "stochastic/user_stochastic.h"

#include <iostream>
#include <stdexcept>
#include <utility>

// The samplers' interfaces and the fatal exit of structural misuse belong to
// the public API, which user code implements and calls.
#include "api/fatal_exit.h"
#include "api/user_callbacks.h"
#include "core/future_values.h"
#include "core/lost_values.h"
#include "core/mutable_data.h"
#include "core/user_inputs.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Component c of sample j, after the result passed its check.
double component(const std::vector<double>& samples, std::size_t j, std::size_t) { return samples[j]; }
double component(const std::vector<std::vector<double>>& rows, std::size_t j, std::size_t c) { return rows[j][c]; }

// Refuses a result that does not hold `count` samples of `dimension` components.
void checkSamples(const std::vector<double>& samples, int count, int) {
    // Too many samples are refused as well as too few.
    if (samples.size() != static_cast<std::size_t>(count))
        throw std::runtime_error(
            "Error in user defined stochastic term! sample_n must return exactly the requested number of "
            "samples!\n");
}

void checkSamples(const std::vector<std::vector<double>>& rows, int count, int dimension) {
    bool complete = rows.size() == static_cast<std::size_t>(count);
    // A longer row passes and its surplus is not read; a shorter one would make component read
    // past its end.
    for (const std::vector<double>& row : rows) complete = complete && row.size() >= static_cast<std::size_t>(dimension);
    if (!complete)
        throw std::runtime_error(
            "Error in user defined stochastic vector! sample_n must return exactly the requested number of "
            "samples, each with a value for every component!\n");
}

}  // namespace

template <class Sampler>
UserStochasticData<Sampler>::UserStochasticData(Env* e, std::vector<Term*> features, Sampler* s, int count,
                                                int components, std::vector<int> storeIndices)
    : Function(e, std::move(features)),
      sampler(s),
      sampleCount(count),
      dimension(components),
      stores(std::move(storeIndices)),
      placeholder(false) {}

template <class Sampler>
Value UserStochasticData<Sampler>::initialize() {
    // Tested before an output is made or the sampler is called.
    if (!deterministic)
        fatalExit(std::cout,
                  "Error in creation of user defined stochastic term!\nFeature terms must be deterministic\n");
    if (stores.empty()) {
        outputs.resize(static_cast<std::size_t>(sampleCount));
        // The outputs sit one step deeper than this term because their values come from it.
        for (std::vector<MutableData*>& row : outputs)
            for (int c = 0; c < dimension; ++c) row.push_back(new MutableData(env, depth + 1, layer, Value(0LL, 0)));
    }
    return evaluate(true);
}

template <class Sampler>
Value UserStochasticData<Sampler>::evaluate(bool) {
    return evaluateFull();
}

template <class Sampler>
Value UserStochasticData<Sampler>::evaluateFull() {
    // Lives to the end of the method, so it spans the sampler call, the check and the writes.
    const UserCall call(env);
    const auto samples = sampler->sample_n(inputValues(*this), sampleCount);
    // A throw here leaves the stores and outputs with their earlier samples.
    checkSamples(samples, sampleCount, dimension);
    const auto count = static_cast<std::size_t>(sampleCount);
    // Turns rows by sample into stores by component: with three samples, store 1 receives
    // samples[0][1], samples[1][1] and samples[2][1].
    for (std::size_t c = 0; c < stores.size(); ++c) {
        FutureValues& store = env->stochasticStores[static_cast<std::size_t>(stores[c])];
        store.values.clear();
        for (std::size_t j = 0; j < count; ++j) store.add(userResult(component(samples, j, c)));
    }
    // Outputs are made only when there are no stores, so at most one of the two loops has work to
    // do.
    for (std::size_t j = 0; j < outputs.size(); ++j)
        for (std::size_t c = 0; c < outputs[j].size(); ++c)
            outputs[j][c]->setValue(userResult(component(samples, j, c)));
    changedInputs.clear();
    return placeholder;
}

template <class Sampler>
void UserStochasticData<Sampler>::loseValues(LostValues& lost) {
    Function::loseValues(lost);
    for (const std::vector<MutableData*>& row : outputs) lost.loseEach(row);
    // Stores are not terms, so they are marked by index instead of going through loseEach.
    for (int s : stores) lost.stores[static_cast<std::size_t>(s)] = 1;
}

// The member definitions live in this source file, so a further sampler type needs its own
// instantiation here.
template class UserStochasticData<Vekton::UserStochTerm>;
template class UserStochasticData<Vekton::UserStochVector>;

}  // namespace Vekton_Impl
