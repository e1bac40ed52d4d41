#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/and_or_term.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/value.h"
#include "engine/support_contact.h"
#include "model/frame.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/input_conditions.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"
#include "structures/condition_wrapper.h"

namespace Vekton_Impl {

namespace {

constexpr unsigned kindCount = 17;

template <class T>
Term* plainForm(Env* target, const std::vector<Term*>& inputs) {
    return new T(target, inputs);
}

template <class T>
Term* conditionedForm(Env* target, const std::vector<Term*>& inputs, const InputConditions& conditions) {
    return new T(target, inputs, conditions);
}

template <class T>
Term* slotsForm(Env* target, SlotsOf column) {
    return new T(target, column);
}

// The constructors of one kind's term class.
struct KindBuilders {
    Term* (*plain)(Env*, const std::vector<Term*>&);
    Term* (*conditioned)(Env*, const std::vector<Term*>&, const InputConditions&);
    Term* (*slots)(Env*, SlotsOf);  // over a column's slots; null where the class reads terms alone
};

template <class T>
constexpr KindBuilders builders() {
    if constexpr (std::is_constructible_v<T, Env*, SlotsOf>) return {&plainForm<T>, &conditionedForm<T>, &slotsForm<T>};
    else return {&plainForm<T>, &conditionedForm<T>, nullptr};
}

// The term class of each kind, by aggregator code.
const KindBuilders kindBuilders[kindCount] = {
    builders<AndTerm>(),            // And
    builders<MaxTerm>(),            // Max
    builders<Mean>(),               // Mean
    builders<MinTerm>(),            // Min
    builders<Norm1>(),              // Norm_1
    builders<AveAbsValue>(),        // Average_Absolute_Value
    builders<Norm2>(),              // Norm_2
    builders<RMSV>(),               // RMSV
    builders<OrTerm>(),             // Or
    builders<Prod>(),               // Product
    builders<SampleVariance>(),     // Sample_Variance
    builders<GeoMean>(),            // Geometric_Mean
    builders<StandardDeviation>(),  // STDEV
    {&makeSum, &conditionedForm<Sum>, nullptr},  // Sum
    builders<Variance>(),           // Variance
    builders<ArgmaxTerm>(),         // ArgMax
    builders<ArgminTerm>(),         // ArgMin
};

// The constant that stands for an aggregation over no terms, by aggregator code.
const DataStructures::Value emptyConstants[kindCount] = {
    DataStructures::Value(true),                        // And
    DataStructures::Value(-1e20, 0),                    // Max
    DataStructures::Value(0LL, 0),                      // Mean
    DataStructures::Value(1e20, 0),                     // Min
    DataStructures::Value(0LL, 0),                      // Norm_1
    DataStructures::Value(0LL, 0),                      // Average_Absolute_Value
    DataStructures::Value(0LL, 0),                      // Norm_2
    DataStructures::Value(0LL, 0),                      // RMSV
    DataStructures::Value(false),                       // Or
    DataStructures::Value(1LL, 0),                      // Product
    DataStructures::Value(0LL, 0),                      // Sample_Variance
    DataStructures::Value(1LL, 0),                      // Geometric_Mean
    DataStructures::Value(0LL, 0),                      // STDEV
    DataStructures::Value(0LL, 0),                      // Sum
    DataStructures::Value(0LL, 0),                      // Variance
    DataStructures::reciprocal(DataStructures::Value(0LL, 0)),  // ArgMax
    DataStructures::reciprocal(DataStructures::Value(0LL, 0)),  // ArgMin
};

// The constructors of a kind; null for a code outside the table (a
// negative code included).
const KindBuilders* kindOf(int kind) {
    const auto code = static_cast<unsigned>(kind);
    return code < kindCount ? &kindBuilders[code] : nullptr;
}

[[noreturn]] void unknownKind() {
    throw std::runtime_error("Internal Error! Please report Error Number 120 to " + std::string(supportContact));
}

}  // namespace

Term* Env::makeAggregate(int kind, Env* target, const std::vector<Term*>& inputs) {
    const KindBuilders* k = kindOf(kind);
    return k != nullptr ? k->plain(target, inputs) : nullptr;
}

Term* Env::makeSlotAggregate(int kind, Env* target, const TermWrapper* handle) {
    const KindBuilders* k = kindOf(kind);
    if (k == nullptr) return nullptr;
    if (handle->column() != nullptr && k->slots != nullptr) return k->slots(target, SlotsOf(*handle->column()));
    return k->plain(target, handle->slotTerms());
}

Term* Env::makeAggregateIf(int kind, Env* target, const std::vector<Term*>& inputs,
                           const InputConditions& conditions) {
    const KindBuilders* k = kindOf(kind);
    return k != nullptr ? k->conditioned(target, inputs, conditions) : nullptr;
}

TermWrapper* Env::aggregate(int kind, const std::vector<TermWrapper*>& handles) {
    if (kindOf(kind) == nullptr) unknownKind();
    return buildMirrored(this, handles, inputsRuleCopies(*this, handles),
                         [this, kind](Env* target, const std::vector<Term*>& terms) {
                             return makeAggregate(kind, target, terms);
                         });
}

namespace {

// The conditioned aggregation of a kind over the handles, input k governed by
// condition wrapper k. `rows(conditions)` makes the form's conditions over
// the conditionals of one environment. One copy when every input is
// deterministic and no condition has a copy per slot, else one per slot, or
// a column of the slots where the kind has a slot form; slot j takes each
// condition's copy j, or its only copy.
template <class Wrapper, class Rows>
TermWrapper* conditionedAggregate(Env* env, int kind, const std::vector<TermWrapper*>& handles,
                                  const std::vector<Wrapper*>& wrappers, Rows rows) {
    if (kindOf(kind) == nullptr) unknownKind();
    int copies = inputsRuleCopies(*env, handles);
    for (const Wrapper* w : wrappers) {
        if (w->scenarioConditions.size() > 1) copies = env->sampledCount;
    }
    using Condition = std::remove_pointer_t<decltype(wrappers[0]->condition)>;
    // The conditions of slot j's inputs; the main conditions for slot -1.
    const auto conditionsOf = [&wrappers, &rows](int slot) {
        std::vector<Condition*> conditions;
        for (const Wrapper* w : wrappers) {
            const auto& copiesOfW = w->scenarioConditions;
            if (slot < 0) conditions.push_back(w->condition);
            else conditions.push_back(copiesOfW[static_cast<std::size_t>(slot) < copiesOfW.size() ? slot : 0]);
        }
        return rows(std::move(conditions));
    };
    int slot = -1;  // buildMirrored builds the main term first, then the copies in slot order
    return buildMirrored(
            env, handles, copies,
            [&](Env* target, const std::vector<Term*>& terms) {
                return env->makeAggregateIf(kind, target, terms, conditionsOf(slot++));
            },
            [&conditionsOf](int j) -> std::unique_ptr<InputConditions> {
                return std::make_unique<decltype(conditionsOf(j))>(conditionsOf(j));
            });
}

}  // namespace

TermWrapper* Env::aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                              const std::vector<SwitchConditionWrapper*>& conditions, const std::vector<int>& cases) {
    return conditionedAggregate(this, kind, handles, conditions, [&cases](std::vector<SwitchConditional*> c) {
        return SwitchRows(std::move(c), cases);
    });
}

TermWrapper* Env::aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                              const std::vector<SwitchConditionWrapper*>& conditions, int caseIndex) {
    return conditionedAggregate(this, kind, handles, conditions, [caseIndex](std::vector<SwitchConditional*> c) {
        return SwitchRows(std::move(c), caseIndex);
    });
}

TermWrapper* Env::aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                              const std::vector<IntervalConditionWrapper*>& conditions,
                              const std::vector<double>& lows, const std::vector<double>& highs) {
    return conditionedAggregate(this, kind, handles, conditions,
                                [&lows, &highs](std::vector<IntervalConditional*> c) {
                                    return IntervalRows(std::move(c), lows, highs);
                                });
}

TermWrapper* Env::aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                              const std::vector<IntervalConditionWrapper*>& conditions, double low, double high) {
    return conditionedAggregate(this, kind, handles, conditions, [low, high](std::vector<IntervalConditional*> c) {
        return IntervalRows(std::move(c), low, high);
    });
}

TermWrapper* Env::aggregateIf(int kind, const std::vector<TermWrapper*>& handles, PartitionWrapper* partition,
                              int set) {
    if (kindOf(kind) == nullptr) unknownKind();
    Partition* side = partition->main;  // buildMirrored builds the main term first, then the copies
    return buildMirrored(
            this, handles, inputsRuleCopies(*this, handles),
            [&](Env* target, const std::vector<Term*>& terms) {
                Term* made = makeAggregateIf(kind, target, terms, PartitionRows(side, set));
                side = partition->twin;
                return made;
            },
            [partition, set](int) -> std::unique_ptr<InputConditions> {
                return std::make_unique<PartitionRows>(partition->twin, set);
            });
}

TermWrapper* Env::aggregateEmpty(int kind) {
    const auto code = static_cast<unsigned>(kind);
    if (code >= kindCount) unknownKind();
    return makeConstant(emptyConstants[code]);
}

}  // namespace Vekton_Impl
