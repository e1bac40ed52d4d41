// The scenario aggregators: a statistic of a stochastic term over the N
// futures, applied by the layered evaluation one layer above the term, and
// the same statistic over the term's S scenario slots in the scenario
// environment, kept current during a search. The handle is deterministic in
// both environments.
#include <cmath>
#include <stdexcept>

#include "api/aggregator_type.h"
#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "core/transductor.h"
#include "model/frame.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/order_statistic.h"
#include "stochastic/threshold_index.h"
#include "stochastic/variance.h"
#include "core/and_or_term.h"
#include "core/min_term.h"

namespace Vekton_Impl {

namespace {

constexpr const char* deterministicTerm = "Creating a Scenario Aggregator for a deterministic term!\n";
constexpr const char* identicalTerm = "Creating Scenario Aggregator for a term that is identical for all futures\n";
constexpr const char* stochasticThreshold =
    "Relative frequency for probabilistic variable cannot be assessed using a probabilistic threshold!\n";
constexpr const char* badRatio = "Aggregation ratio must be in [0,1]!\n";
constexpr const char* noReducer = "Scenario aggregation of this aggregator type is not available!\n";

// The reducer over the futures of each aggregator code; null for the codes
// that have none.
const ScenarioTransductor::Reducer futureReducers[] = {
    &AndTerm::reduceFutures,            // And
    &MaxTerm::reduceFutures,            // Max
    &Mean::reduceFutures,               // Mean
    &MinTerm::reduceFutures,            // Min
    nullptr,                            // Norm_1
    &AveAbsValue::reduceFutures,        // Average_Absolute_Value
    nullptr,                            // Norm_2
    &RMSV::reduceFutures,               // RMSV
    &OrTerm::reduceFutures,             // Or
    nullptr,                            // Product
    &SampleVariance::reduceFutures,     // Sample_Variance
    &GeoMean::reduceFutures,            // Geometric_Mean
    &StandardDeviation::reduceFutures,  // STDEV
    nullptr,                            // Sum
    &Variance::reduceFutures,           // Variance
    nullptr,                            // ArgMax
    nullptr,                            // ArgMin
};

ScenarioTransductor::Reducer reducerOf(int code) {
    const auto c = static_cast<unsigned>(code);
    return c < sizeof futureReducers / sizeof futureReducers[0] ? futureReducers[c] : nullptr;
}

// The extreme of `handle` over its scenario slots, undefined while any slot
// is, as its reduction over the futures is; over the handle's column where it has one.
template <class Extreme>
Term* extremeOverSlots(Env* target, const TermWrapper* handle) {
    if (handle->column() != nullptr) return new Extreme(target, SlotsOf(*handle->column()), true);
    return new Extreme(target, handle->slotTerms(), true);
}

// The term over the scenario slots of `handle` for aggregator `code`.
Term* overSlots(Env& env, int code, const TermWrapper* handle) {
    Env* target = env.scenarioEnv.get();
    if (code == Vekton::Max) return extremeOverSlots<MaxTerm>(target, handle);
    if (code == Vekton::Min) return extremeOverSlots<MinTerm>(target, handle);
    return env.makeSlotAggregate(code, target, handle);
}

// [first, then the copies of `handle` in each slot, in slot order].
std::vector<Term*> withCopies(Term* first, const TermWrapper* handle) {
    std::vector<Term*> inputs{first};
    const std::vector<Term*> slots = handle->slotTerms();
    inputs.insert(inputs.end(), slots.begin(), slots.end());
    return inputs;
}

}  // namespace

TermWrapper* Env::aggregateScenarios(TermWrapper* handle, int code) {
    if (handle->main->deterministic) throw std::runtime_error(deterministicTerm);
    const ScenarioTransductor::Reducer reducer = reducerOf(code);
    if (reducer == nullptr) throw std::runtime_error(noReducer);
    FactoryScope scope(*this);
    Term* copy = scenarioEnv ? overSlots(*this, code, handle) : nullptr;
    const int layer = handle->main->layer + 1;
    TermWrapper* made = reduceOverFutures(
        handle->main, layer, [&](int store) { return new ScenarioTransductor(this, layer, store, reducer); }, copy);
    scope.commit();
    return made;
}

TermWrapper* Env::aggregateRelativeFrequency(TermWrapper* threshold, TermWrapper* handle, int direction) {
    if (handle->main->deterministic) throw std::runtime_error(deterministicTerm);
    if (threshold->varies()) throw std::runtime_error(stochasticThreshold);
    FactoryScope scope(*this);
    Term* copy = nullptr;
    if (scenarioEnv) {
        Term* limit = threshold->scenarioTerm(0);
        copy = handle->column() != nullptr
                       ? new ThresholdIndex(scenarioEnv.get(), limit, SlotsOf(*handle->column()), direction)
                       : new ThresholdIndex(scenarioEnv.get(), withCopies(limit, handle), direction);
    }
    Term* limit = threshold->main;
    const int layer = std::max(handle->main->layer, limit->layer) + 1;
    TermWrapper* made = reduceOverFutures(
        handle->main, layer,
        [&](int store) {
            auto* reduction = new ScenarioTransductor();
            reduction->storeIndex = store;
            reduction->thresholdReducer = &ThresholdIndex::reduceFutures;
            reduction->threshold = limit;
            reduction->direction = direction;
            reduction->output = new MutableData(
                this, 0, layer, ThresholdIndex::reduceFutures(limit->current, stochasticStores[store], direction));
            return reduction;
        },
        copy);
    scope.commit();
    return made;
}

TermWrapper* Env::aggregateRelativeFrequency(const DataStructures::Value& threshold, TermWrapper* handle,
                                             int direction) {
    if (handle->main->deterministic) throw std::runtime_error(deterministicTerm);
    FactoryScope scope(*this);
    TermWrapper* made = aggregateRelativeFrequency(makeConstant(threshold), handle, direction);
    scope.commit();
    return made;
}

template <bool Tail>
TermWrapper* Env::aggregateOrderStatistic(TermWrapper* handle, double ratio, bool largest) {
    if (handle->main->deterministic) throw std::runtime_error(identicalTerm);
    if (!(ratio >= 0 && ratio <= 1)) throw std::runtime_error(badRatio);  // NaN too
    FactoryScope scope(*this);
    Term* copy = nullptr;
    if (scenarioEnv) {
        const auto place = static_cast<long long>(static_cast<int>(sampledCount * ratio));
        auto* selector = new ConstantData(scenarioEnv.get(), DataStructures::Value(place, 0));
        copy = handle->column() != nullptr
                       ? new OrderStatistic<Tail>(scenarioEnv.get(), selector, SlotsOf(*handle->column()), largest, true)
                       : new OrderStatistic<Tail>(scenarioEnv.get(), withCopies(selector, handle), largest, true);
    }
    const int layer = handle->main->layer + 1;
    const int k = static_cast<int>(futureCount * ratio);
    TermWrapper* made = reduceOverFutures(
        handle->main, layer,
        [&](int store) {
            return new ScenarioTransductor(this, layer, store, &OrderStatistic<Tail>::reduceFutures, k,
                                           largest ? 1 : 0);
        },
        copy);
    scope.commit();
    return made;
}

TermWrapper* Env::aggregateCvar(TermWrapper* handle, double ratio, bool largest) {
    return aggregateOrderStatistic<true>(handle, ratio, largest);
}

TermWrapper* Env::aggregateQuantile(TermWrapper* handle, double ratio, bool largest) {
    return aggregateOrderStatistic<false>(handle, ratio, largest);
}

}  // namespace Vekton_Impl
