#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>
#include <type_traits>
#include <vector>

#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/future_values.h"
#include "core/transductor.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "engine/env.h"
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif
#include "engine/future_columns.h"
#include "engine/propagation_traces.h"

namespace Vekton_Impl {

namespace {

// No call around an evaluation.
constexpr auto noCall = [](const Composite&) {};

}  // namespace

void Env::propagate() {
    if (heldRoot != nullptr) {
        VariableTerm* root = heldRoot;
        setHeldRoot(nullptr);
        traces->propagateFrom(*this, *root);
    } else {
        propagateWith(noCall, noCall);
    }
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    FastPathChecks::checkSlotColumns(slotColumnsDue);
#endif
}

void Env::propagateRecording(FutureColumns& pattern) {
    propagateWith([&pattern](const Composite& composite) { pattern.noteEvaluation(composite); }, noCall);
}

void Env::propagateTracing(PropagationTraces& tracing) {
    propagateWith([this, &tracing](Composite& composite) { tracing.beforeEvaluation(*this, composite); },
                  [this, &tracing](const Composite&) { tracing.afterEvaluation(*this); });
}

void Env::drainScheduled() { drainWith(noCall, noCall); }

template <class BeforeEvaluation, class AfterEvaluation>
void Env::propagateWith(const BeforeEvaluation& before, const AfterEvaluation& after) {
    ++propagations;
    evaluated = true;
    drainWith(before, after);
}

template <class BeforeEvaluation, class AfterEvaluation>
void Env::drainWith(const BeforeEvaluation& before, const AfterEvaluation& after) {
    while (!waiting.empty()) {
        const int id = waiting.takeNext();
        Composite* composite = composites[id];
        before(*composite);
        try {
            composite->evaluate(false);
        } catch (...) {
            // A failed evaluation (a user callback that raised) keeps its
            // reported inputs: scheduled again, like every composite still
            // waiting, it is retried by the next propagation.
            scheduleTerm(id);
            evaluated = false;
            throw;
        }
        after(*composite);
    }
}

bool Env::tellOrHold(VariableTerm& v) {
    if (!v.mustTell()) return false;
    if (traces != nullptr && traces->enabled && heldRoot == nullptr && waiting.empty() && v.position >= 0) {
        setHeldRoot(&v);
        return true;
    }
    v.dependents.notifyAll(this);
    return true;
}

void Env::releaseHeldRoot() {
    if (heldRoot == nullptr) return;
    VariableTerm* root = heldRoot;
    setHeldRoot(nullptr);
    root->dependents.notifyAll(this);
}

void Env::setHeldRoot(VariableTerm* v) {
    heldRoot = v;
    tellingHook = heldRoot != nullptr || tellWatch != nullptr ? traces.get() : nullptr;
}

void Env::setTellWatch(TellWatch* watch) {
    tellWatch = watch;
    tellingHook = heldRoot != nullptr || tellWatch != nullptr ? traces.get() : nullptr;
}

std::vector<int> Env::depthOrder() const {
    // One counting pass, linear in the composites however deep the model is.
    const int lowest = compositeDepths.empty() ? 0 : *std::min_element(compositeDepths.begin(), compositeDepths.end());
    std::vector<std::size_t> firstAt;
    for (int d : compositeDepths) {
        const auto after = static_cast<std::size_t>(d - lowest) + 1;
        if (after >= firstAt.size()) firstAt.resize(after + 1, 0);
        ++firstAt[after];
    }
    std::partial_sum(firstAt.begin(), firstAt.end(), firstAt.begin());
    std::vector<int> order(composites.size());
    for (std::size_t id = 0; id < composites.size(); ++id)
        order[firstAt[static_cast<std::size_t>(compositeDepths[id] - lowest)]++] = static_cast<int>(id);
    return order;
}

void Env::refreshValues() {
    propagate();
    // Lower layers are re-run future by future by every layered evaluation;
    // the top layer is the one propagated once and read afterwards.
    const int top = layerCount - 1;
    for (int id : depthOrder()) {
        if (compositeLayers[id] < top) continue;
        if (static_cast<std::size_t>(id) < retiredComposites.size() && retiredComposites[id]) continue;
        composites[id]->refresh();
        composites[id]->markTold();
    }
    for (Term* t : dataTerms) t->markTold();
    for (VariableTerm* v : variableTerms) v->markTold();
    // A condition recomputed in full may have switched inputs of its consumers.
    propagate();
}

void Env::dropScheduled() {
    // What a held variable would have scheduled is dropped with the rest.
    releaseHeldRoot();
    waiting.clear();
}

std::vector<std::vector<int>> Env::layeredOrder() const {
    std::vector<std::vector<int>> order(static_cast<std::size_t>(std::max(layerCount, 1)));
    for (int id : depthOrder()) {
        if (static_cast<std::size_t>(id) < retiredComposites.size() && retiredComposites[id]) continue;
        // A composite without inputs has no layer of its own: the first.
        const auto layer = static_cast<std::size_t>(std::max(compositeLayers[id], 0));
        if (layer >= order.size()) order.resize(layer + 1);
        order[layer].push_back(id);
    }
    return order;
}

std::exception_ptr Env::recomputeValues() {
    dropScheduled();
    unrecomputed.clear();
    // Each condition gives every row its state again: the switches still
    // waiting for a layer are stale.
    for (std::vector<std::vector<LayerMessage>>& byFuture : layerMessages)
        for (std::vector<LayerMessage>& messages : byFuture) messages.clear();
    // The states the blocks of futures replayed are not those recomputed.
    if (futureColumns) futureColumns->forgetPlan();
    std::exception_ptr first;
    const std::vector<std::vector<int>> order = layeredOrder();
    for (std::size_t layer = 0; layer < order.size(); ++layer) {
        // A layer reads the terms below it through their value copies and
        // the reductions of their stores, of every future where the last
        // layered evaluation filled them (one follows, or what reads them is lost).
        if (layer < scenarioTransductors.size())
            for (ScenarioTransductor* s : scenarioTransductors[layer]) {
                const FutureValues& store = stochasticStores[static_cast<std::size_t>(s->storeIndex)];
                if (store.values.size() == static_cast<std::size_t>(store.stochastic ? futureCount : 1)) s->apply();
            }
        if (layer < copyTransductors.size())
            for (Transductor& t : copyTransductors[layer])
                if (!t.isReference) t.transduce();
        for (int id : order[layer]) {
            Composite& composite = *composites[id];
            composite.changedInputs.clear();
            try {
                composite.recompute();
            } catch (...) {
                if (first == nullptr) first = std::current_exception();
                unrecomputed.add(id);
            }
            composite.markTold();
        }
        // What the layer's conditions switched on the layers above reaches
        // them before they are recomputed.
        for (std::size_t above = layer + 1; above < layerMessages.size(); ++above)
            deliverLayerMessages(static_cast<int>(above), currentFuture);
    }
    // What has no value at this assignment reads undefined until it is
    // recomputed; so does what reads the stores the layers below the top
    // fill, which keep the futures of an earlier assignment until a layered
    // evaluation can run.
    if (!unrecomputed.empty()) loseFailedValues(layerCount > 1);
    // What the recomputations told is already recomputed.
    dropScheduled();
    for (Term* t : dataTerms) t->markTold();
    for (VariableTerm* v : variableTerms) v->markTold();
    evaluated = true;
    return first;
}

namespace {

// Retires the term when it is a composite of its environment's graph that
// was not retired before.
void retireTerm(Term* term) {
    auto* composite = dynamic_cast<Composite*>(term);
    if (composite == nullptr || composite->id < 0) return;
    Env& env = *composite->env;
    std::vector<bool>& retired = env.retiredComposites;
    const auto id = static_cast<std::size_t>(composite->id);
    if (retired.size() <= id) retired.resize(env.composites.size(), false);
    if (retired[id]) return;
    retired[id] = true;
    composite->detachInputs();
}

}  // namespace

void Env::retire(TermWrapper* handle) {
    // The consumers a held variable tells are those it had when it moved.
    releaseHeldRoot();
    if (scenarioEnv != nullptr) scenarioEnv->releaseHeldRoot();
    retireTerm(handle->main);
    for (Term* copy : handle->scenarioTerms) retireTerm(copy);
}

void Env::allocateChangeStacks() {
    for (Env* e = this; e != nullptr; e = e->scenarioEnv.get()) {
        e->trimRegistries();
        // Runs that reach more composites than this are rare and grow the heap's record once.
        constexpr std::size_t recordedPushes = std::size_t{1} << 16;
        e->waiting.fit(static_cast<int>(e->composites.size()), std::min(e->composites.size() + 16, recordedPushes));
        e->fitMoveScratch();
    }
}

void Env::trimRegistries() {
    // A solve builds its search target, bound and sums: a handful of entries.
    constexpr std::size_t solveRoom = 32;
    trimRegistriesWhere([](std::size_t size, std::size_t capacity) { return capacity > size + solveRoom; },
                        solveRoom);
}

void Env::trimOutgrownRegistries() {
    // More than twice the entries: a build that was undone grew it.
    auto outgrown = [](std::size_t size, std::size_t capacity) { return capacity > 2 * size + 64; };
    trimRegistriesWhere(outgrown, 0);
    if (outgrown(stochasticStores.size(), stochasticStores.capacity())) stochasticStores.shrink_to_fit();
}

template <class Outgrown>
void Env::trimRegistriesWhere(Outgrown outgrown, std::size_t room) {
    auto trim = [&outgrown, room](auto& registry) {
        if (!outgrown(registry.size(), registry.capacity())) return;
        std::remove_reference_t<decltype(registry)> trimmed;
        trimmed.reserve(registry.size() + room);
        trimmed.assign(registry.begin(), registry.end());
        registry.swap(trimmed);
    };
    trim(composites);
    trim(compositeDepths);
    trim(compositeLayers);
    trim(dataTerms);
    trim(wrappers);
    trim(variableTerms);
    trim(searchVariables);
    trim(constraints);
}

}  // namespace Vekton_Impl
