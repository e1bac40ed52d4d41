// The assignment a failed solve leaves. When anything raises during a solve,
// the variables take the best assignment the solve found (its start when it
// found none) and every term is recomputed from scratch at it. A term whose
// recomputation raises again (a user callback that keeps failing) does not
// stop the others: it stays listed until a later recomputation succeeds, it
// and every term that reads it (through conditions, results, copies and
// stores included) read undefined meanwhile, and the text of its failure is
// kept as a note for the exception that ends the solve.
#include <exception>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/composite_term.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "core/lost_values.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "structures/condition_rows.h"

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
    // The layers below the top are evaluated future by future, when every
    // term has a value to start from.
    if (layerCount > 1 && first == nullptr) {
        try {
            evaluate(false);
        } catch (...) {
            first = std::current_exception();
            // A future failed part way: every term evaluated over the futures
            // waits, and what reads the stores they fill has no value.
            unrecomputed.addEverything();
            loseFailedValues(true);
        }
    }
    if (scenarioEnv != nullptr) {
        const std::exception_ptr scenarioFailure = scenarioEnv->recomputeValues();
        if (first == nullptr) first = scenarioFailure;
    }
    return first;
}

void Env::loseFailedValues(bool everyFedStore) {
    LostValues lost;
    lost.stores.assign(stochasticStores.size(), 0);
    if (everyFedStore)
        for (const std::vector<std::pair<Term*, int>>& feeds : storeFeeds)
            for (const std::pair<Term*, int>& feed : feeds) lost.stores[static_cast<std::size_t>(feed.second)] = 1;
    for (int id : unrecomputed.listedIds()) lost.terms.insert(composites[static_cast<std::size_t>(id)]);
    auto reads = [&lost](const Composite& composite) {
        if (lost.has(&composite)) return true;
        for (const Term* input : composite.inputs)
            if (input != nullptr && lost.has(input)) return true;
        return false;
    };
    const std::vector<std::vector<int>> order = layeredOrder();
    for (std::size_t layer = 0; layer < order.size(); ++layer) {
        // What comes up from the layers below: copies, reductions and the per-future values of stores.
        if (layer < copyTransductors.size()) {
            for (Transductor& t : copyTransductors[layer]) {
                if (!lost.has(t.source)) continue;
                if (t.isReference) lost.terms.insert(t.referenceOutput);
                else lost.lose(t.output);
            }
        }
        if (layer < scenarioTransductors.size())
            for (ScenarioTransductor* s : scenarioTransductors[layer])
                if (lost.stores[static_cast<std::size_t>(s->storeIndex)] != 0) lost.lose(s->output);
        // A data term takes its store's value of each future as the layer is evaluated.
        if (layer < loadPairs.size())
            for (const std::pair<int, int>& load : loadPairs[layer])
                if (lost.stores[static_cast<std::size_t>(load.second)] != 0)
                    lost.terms.insert(dataTerms[static_cast<std::size_t>(load.first)]);
        for (int id : order[layer]) {
            Composite& composite = *composites[static_cast<std::size_t>(id)];
            if (!reads(composite)) continue;
            composite.loseValues(lost);
            // A condition decides what its rows' dependents read.
            if (const ConditionRows* rows = composite.switchedRows())
                for (int r = 0; r < rows->size(); ++r) lost.terms.insert(rows->dependent(r));
        }
        if (layer < storeFeeds.size())
            for (const std::pair<Term*, int>& feed : storeFeeds[layer])
                if (lost.has(feed.first)) lost.stores[static_cast<std::size_t>(feed.second)] = 1;
    }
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
