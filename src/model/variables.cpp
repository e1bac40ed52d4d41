#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZORBELIB/support_contact.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "model/frame.h"

namespace Vekton_Impl {

namespace {

// A search record filled field by field, for the kinds whose bounds and
// values the record's own constructor does not derive.
Corrobane::Variable directRecord(int type, double lower, double upper, Corrobane::ValueList values, int group,
                                 int member) {
    Corrobane::Variable record;
    record.type = type;
    record.lower = lower;
    record.upper = upper;
    record.range = upper - lower;
    record.values = std::move(values);
    record.valuesCopy = record.values;
    record.group = group;
    record.member = member;
    return record;
}

// The common steps of every decision variable: the handle, the variable term
// made by `makeTerm(target)` in this environment and once more, shared by all
// slots, in the scenario environment, then the search record, registered in
// `searchVariables` and `variableRecords`. The record is complete before
// anything is made, and a throw leaves the environment as it was (a
// rollback of an enclosing build takes the record back too), so that
// `variableTerms` and `searchVariables` stay parallel.
template <class MakeTerm>
TermWrapper* makeDecisionVariable(Env* env, Corrobane::Variable record, MakeTerm makeTerm) {
    FactoryScope scope(*env);
    auto* handle = new TermWrapper(env);
    VariableTerm* term = makeTerm(env);
    handle->main = term;
    if (Env* scenario = env->scenarioEnv.get()) handle->scenarioTerms.push_back(makeTerm(scenario));
    env->addSearchVariable(new ZorbeVariable(env, handle, std::move(record)), term);
    scope.commit();
    return handle;
}

}  // namespace

TermWrapper* Env::makeVariable(int kind, double low, double high, bool hasInitialValue, double initialValue) {
    return makeDecisionVariable(this, Corrobane::Variable(kind, low, high), [&](Env* target) {
        return hasInitialValue ? new VariableTerm(target, kind, low, high, initialValue)
                               : new VariableTerm(target, kind, low, high);
    });
}

TermWrapper* Env::categorical(double low, double high, const std::vector<std::int64_t>& allowed, double initialValue) {
    return makeCategoricalVariable(low, high, allowed, std::round(initialValue));
}

TermWrapper* Env::makeCategoricalVariable(double low, double high, const std::vector<std::int64_t>& allowed,
                                          double initialValue) {
    const double lower = std::ceil(low - DataStructures::valueTolerance);
    const double upper = std::floor(high + DataStructures::valueTolerance);
    for (std::int64_t v : allowed)
        if (static_cast<double>(v) < lower || static_cast<double>(v) > upper)
            throw std::runtime_error(Corrobane::internalErrorText(200));
    return makeDecisionVariable(this, directRecord(2, lower, upper, allowed, -1, -1), [&](Env* target) {
        return new VariableTerm(target, 2, low, high, initialValue);
    });
}

TermWrapper* Env::makePermutationPosition(int n, int permutation, int position, int initialValue) {
    return makeDecisionVariable(this,
                                directRecord(3, 0, n - 1, Corrobane::ValueList::range(0, static_cast<std::size_t>(n)),
                                             permutation, position),
                                [&](Env* target) { return new VariableTerm(target, 0.0, n - 1.0, initialValue); });
}

TermWrapper* Env::makeConvexWeight(int group, int member, double initialValue) {
    return makeDecisionVariable(this, directRecord(4, 0, 1, {}, group, member),
                                [&](Env* target) { return new VariableTerm(target, 4, 0.0, 1.0, initialValue); });
}

}  // namespace Vekton_Impl
