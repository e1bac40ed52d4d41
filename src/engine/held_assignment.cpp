// The assignment a failed solve leaves. When anything raises during a solve,
// the variables take the best assignment the solve found (its start when it
// found none) and every term is recomputed from scratch at it. A term whose
// recomputation raises again (a user callback that keeps failing) does not
// stop the others: it takes an undefined value, stays listed until a later
// recomputation succeeds, and the text of its failure is kept as a note for
// the exception that ends the solve.
#include <exception>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"

namespace Vekton_Impl {

namespace {

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace

void Env::restoreAssignment(const std::vector<double>& values) noexcept {
    keptEvaluation.forget();
    for (std::size_t i = 0; i < variableTerms.size() && i < values.size(); ++i) {
        variableTerms[i]->resetValue(values[i]);
        if (scenarioEnv != nullptr)
            static_cast<VariableTerm*>(searchVariables[i]->handle->scenarioTerm(0))->resetValue(values[i]);
    }
    std::exception_ptr failure;
    try {
        // Element terms follow the positions put back.
        placeElements(false);
        if (scenarioEnv != nullptr) placeElements(true);
        failure = recomputeEverywhere();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure == nullptr) return;
    std::size_t left = 0;
    bool everyTerm = false;
    for (const Env* e = this; e != nullptr; e = e->scenarioEnv.get()) {
        left += e->unrecomputed.listed();
        everyTerm = everyTerm || e->unrecomputed.everything();
    }
    try {
        failureNotes.push_back("The best assignment found was restored, but " +
                               (everyTerm ? std::string("the terms evaluated over the futures")
                                          : std::to_string(left) + (left == 1 ? " term" : " terms")) +
                               " could not be recomputed there (the next evaluate() or solve retries): " +
                               failureText(failure));
    } catch (...) {
    }
}

std::exception_ptr Env::recomputeEverywhere() {
    std::exception_ptr first = recomputeValues();
    // The layers below the top are evaluated future by future.
    if (layerCount > 1) {
        try {
            evaluate(false);
        } catch (...) {
            if (first == nullptr) first = std::current_exception();
            // Nothing tells which term of which future failed: all wait.
            unrecomputed.addEverything();
        }
    }
    if (scenarioEnv != nullptr) {
        const std::exception_ptr scenarioFailure = scenarioEnv->recomputeValues();
        if (first == nullptr) first = scenarioFailure;
    }
    return first;
}

std::vector<double> Env::assignment() const {
    std::vector<double> values;
    values.reserve(variableTerms.size());
    for (const VariableTerm* v : variableTerms) values.push_back(v->current.toDouble());
    return values;
}

bool Env::recomputePending() const {
    for (const Env* e = this; e != nullptr; e = e->scenarioEnv.get())
        if (!e->unrecomputed.empty()) return true;
    return false;
}

void Env::recomputeWhereFailed() {
    if (!recomputePending()) return;
    const std::exception_ptr failure = recomputeEverywhere();
    if (failure != nullptr) std::rethrow_exception(failure);
}

}  // namespace Vekton_Impl
