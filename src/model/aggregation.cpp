#include <stdexcept>
#include <string>
#include <vector>

#include "core/and_or_term.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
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

using PlainBuilder = Term* (*)(Env*, const std::vector<Term*>&);

// The plain constructor of each kind's term class, by aggregator code; null
// where the kind has no term class in this build.
const PlainBuilder plainBuilders[kindCount] = {
    &plainForm<AndTerm>,  // And
    nullptr,              // Max
    nullptr,              // Mean
    &plainForm<MinTerm>,  // Min
    nullptr,              // Norm_1
    nullptr,              // Average_Absolute_Value
    nullptr,              // Norm_2
    nullptr,              // RMSV
    &plainForm<OrTerm>,   // Or
    &plainForm<Prod>,     // Product
    nullptr,              // Sample_Variance
    nullptr,              // Geometric_Mean
    nullptr,              // STDEV
    &plainForm<Sum>,      // Sum
    nullptr,              // Variance
    nullptr,              // ArgMax
    nullptr,              // ArgMin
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

// The plain constructor of a kind; null for a code outside the table (a
// negative code included) or a kind without a term class.
PlainBuilder plainBuilder(int kind) {
    const auto code = static_cast<unsigned>(kind);
    return code < kindCount ? plainBuilders[code] : nullptr;
}

[[noreturn]] void unknownKind() {
    throw std::runtime_error("Internal Error! Please report Error Number 120 to " + std::string(supportContact));
}

}  // namespace

Term* Env::makeAggregate(int kind, Env* target, const std::vector<Term*>& inputs) {
    const PlainBuilder build = plainBuilder(kind);
    return build != nullptr ? build(target, inputs) : nullptr;
}

TermWrapper* Env::aggregate(int kind, const std::vector<TermWrapper*>& handles) {
    if (plainBuilder(kind) == nullptr) unknownKind();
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
