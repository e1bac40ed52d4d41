#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/constant_data.h"
#include "core/indicator.h"
#include "core/variable_term.h"
#include "model/frame.h"
#include "structures/condition_wrapper.h"
#include "structures/const_switch_conditional.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/interval_conditional.h"

namespace Vekton_Impl {

namespace {

// The switch-condition classes, cheapest first.
enum class SwitchClass { constant, valueArray, integer, full };

// The class a switch condition's terms allow and the value-array size of
// the first two classes.
struct SwitchChoice {
    SwitchClass kind;
    int size;
};

// Largest selector or case value the array classes take.
constexpr long long largestArrayValue = 10000;

// Picks the cheapest class: the constants 0 .. k-1 as cases with an integer
// selector name their case directly; integer constants and integer
// variables within [0, 10000] fit an array indexed by value; other integers
// an ordered map; anything else is compared within a tolerance.
SwitchChoice chooseSwitchClass(const std::vector<Term*>& terms) {
    if (terms.empty()) return {SwitchClass::full, 0};
    bool constant = true;
    bool valueArray = true;
    bool integer = true;
    long long size = 1;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const Term* t = terms[i];
        if (dynamic_cast<const ConstantData*>(t) != nullptr) {
            const double g = t->current.toDouble();
            long long c = 0;
            if (!roundedInteger(g, c) || c < INT_MIN || c > INT_MAX || std::fabs(g - static_cast<double>(c)) > 1e-8) {
                constant = valueArray = integer = false;
            } else if (c < 0 || c > largestArrayValue) {
                constant = valueArray = false;
            } else {
                size = std::max(size, c);
                if (i >= 1 && c != static_cast<long long>(i) - 1) constant = false;
            }
            continue;
        }
        if (i >= 1) constant = false;
        const auto* v = dynamic_cast<const VariableTerm*>(t);
        if (v == nullptr || !isIntegralKind(v->kind)) {
            constant = valueArray = integer = false;
        } else if (v->lowerBound < 0 || v->upperBound > largestArrayValue) {
            constant = valueArray = false;
        } else if (v->upperBound + 1 > static_cast<double>(size)) {
            size = static_cast<long long>(v->upperBound) + 1;
        }
    }
    const int d = static_cast<int>(size + 1);
    if (constant) return {SwitchClass::constant, d};
    if (valueArray) return {SwitchClass::valueArray, d};
    return {integer ? SwitchClass::integer : SwitchClass::full, d};
}

// A switch condition of the chosen class in `target` over [selector, case terms...].
SwitchConditional* makeSwitch(const SwitchChoice& choice, Env* target, std::vector<Term*> terms) {
    switch (choice.kind) {
    case SwitchClass::constant: {
        // The cases are the constants themselves: only the selector is an input.
        const int cases = static_cast<int>(terms.size()) - 1;
        terms.resize(1);
        return new ConstSwitchConditional(target, std::move(terms), cases);
    }
    case SwitchClass::valueArray: return new MapIntSwitchConditional(target, std::move(terms), choice.size);
    case SwitchClass::integer: return new IntSwitchConditional(target, std::move(terms));
    case SwitchClass::full: break;
    }
    return new FullSwitchConditional(target, std::move(terms));
}

// The indicator over a condition: a Boolean over the main condition and one
// over each scenario copy, in copy order, all with the same case or bounds.
template <class Wrapper, class... Tie>
TermWrapper* indicatorOver(Env* env, Wrapper* condition, const Tie&... tie) {
    FactoryScope scope(*env);
    auto* handle = new TermWrapper(env);
    handle->main = new Boolean(env, condition->condition, tie...);
    if (Env* scenario = env->scenarioEnv.get()) {
        for (auto* copy : condition->scenarioConditions)
            handle->scenarioTerms.push_back(new Boolean(scenario, copy, tie...));
    }
    scope.commit();
    return handle;
}

}  // namespace

SwitchConditionWrapper* Env::switchCondition(const std::vector<TermWrapper*>& handles) {
    FactoryScope scope(*this);
    const SwitchChoice choice = chooseSwitchClass(mainTerms(handles));
    SwitchConditional* main = makeSwitch(choice, this, mainTerms(handles));
    std::vector<SwitchConditional*> copies;
    if (Env* scenario = scenarioEnv.get()) {
        const int n = inputsRuleCopies(*this, handles);
        // The copies get the same rows, which they share where they can.
        const auto rows = std::make_shared<SlotRows>();
        for (int j = 0; j < n; ++j) {
            copies.push_back(makeSwitch(choice, scenario, slotTerms(handles, static_cast<std::size_t>(j))));
            copies.back()->rows.share(rows, j);
        }
    }
    auto* wrapper = new SwitchConditionWrapper(this, main, std::move(copies));
    scope.commit();
    return wrapper;
}

SwitchConditionWrapper* Env::switchCondition(TermWrapper* selector, int caseCount) {
    FactoryScope scope(*this);
    std::vector<TermWrapper*> handles{selector};
    for (long long k = 0; k < caseCount; ++k) handles.push_back(makeConstant(DataStructures::Value(k, 0)));
    SwitchConditionWrapper* wrapper = switchCondition(handles);
    scope.commit();
    return wrapper;
}

IntervalConditionWrapper* Env::intervalCondition(TermWrapper* handle) {
    FactoryScope scope(*this);
    auto* main = new IntervalConditional(this, handle->main);
    std::vector<IntervalConditional*> copies;
    if (Env* scenario = scenarioEnv.get()) {
        const int n = handle->main->deterministic ? 1 : sampledCount;
        // The copies get the same rows, which they share with their bounds and orders.
        const auto bounds = std::make_shared<IntervalBounds>();
        for (int j = 0; j < n; ++j)
            copies.push_back(
                    new IntervalConditional(scenario, handle->scenarioTerm(static_cast<std::size_t>(j)), bounds, j));
    }
    auto* wrapper = new IntervalConditionWrapper(this, main, std::move(copies));
    scope.commit();
    return wrapper;
}

TermWrapper* Env::bool_(SwitchConditionWrapper* condition, int caseIndex) {
    return indicatorOver(this, condition, caseIndex);
}

TermWrapper* Env::bool_(IntervalConditionWrapper* condition, double low, double high) {
    return indicatorOver(this, condition, DataStructures::Value(low, 0), DataStructures::Value(high, 0));
}

}  // namespace Vekton_Impl
