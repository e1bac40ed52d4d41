#include <stdexcept>
#include <string>
#include <vector>

#include "core/and_or_term.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"
#include "core/value.h"
#include "engine/support_contact.h"
#include "model/frame.h"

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

// The constructors of one kind's term class.
struct KindBuilders {
    Term* (*plain)(Env*, const std::vector<Term*>&);
    Term* (*conditioned)(Env*, const std::vector<Term*>&, const InputConditions&);
};

template <class T>
constexpr KindBuilders builders() {
    return {&plainForm<T>, &conditionedForm<T>};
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
    builders<Sum>(),                // Sum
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

TermWrapper* Env::aggregateEmpty(int kind) {
    const auto code = static_cast<unsigned>(kind);
    if (code >= kindCount) unknownKind();
    return makeConstant(emptyConstants[code]);
}

}  // namespace Vekton_Impl
