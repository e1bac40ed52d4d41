/*
 * Translates between terms and the plain doubles that user evaluators take and return, and counts
 * the user calls in progress on an environment.
 */
#include "core/user_inputs.h"

#include <cmath>

#include "engine/env.h"

namespace Vekton_Impl {

DataStructures::Value userResult(double x) { return DataStructures::Value(x, std::isnan(x) ? 1 : 0); }

std::vector<double> inputValues(const Composite& composite) {
    std::vector<double> values;
    values.reserve(composite.inputs.size());
    for (const Term* input : composite.inputs) values.push_back(input->current.toDouble());
    return values;
}

InputChanges inputChanges(const Composite& composite) {
    InputChanges changes;
    const std::size_t count = composite.changedInputs.size();
    changes.positions.reserve(count);
    changes.previous.reserve(count);
    changes.current.reserve(count);
    // The three lists stay parallel: entry j of each describes the same input, in the order of
    // changedInputs.
    for (int k : composite.changedInputs) {
        const Term* input = composite.inputs[static_cast<std::size_t>(k)];
        changes.positions.push_back(k);
        changes.previous.push_back(input->previous.toDouble());
        changes.current.push_back(input->current.toDouble());
    }
    return changes;
}

// A count and not a flag, because calls nest when evaluate falls back to evaluateFull; the
// destructor lowers it on exceptions too.
UserCall::UserCall(Env* e) : env(e) { ++env->userCalls; }

UserCall::~UserCall() { --env->userCalls; }

}  // namespace Vekton_Impl
