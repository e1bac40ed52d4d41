#include "core/zorbe_variable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

ZorbeVariable::ZorbeVariable(Env* e, TermWrapper* h, int kind, double lower, double upper)
    : ZorbeVariable(e, h, Corrobane::Variable(kind, lower, upper)) {}

ZorbeVariable::ZorbeVariable(Env* e, TermWrapper* h, Corrobane::Variable record)
    : Corrobane::Variable(std::move(record)), handle(h) {
    env = e;
    if (type == Corrobane::listType && static_cast<double>(values.size()) != range + 1) {
        allowedValues = static_cast<std::vector<std::int64_t>>(values);
        std::sort(allowedValues.begin(), allowedValues.end());
    }
}

void ZorbeVariable::setEnv(Env* e) {
    env = e;
    e->addWrapper(this);
}

void ZorbeVariable::setValue(double x) {
    static_cast<VariableTerm*>(handle->main)->setValue(x);
}

void ZorbeVariable::setScenarioValue(double x) {
    static_cast<VariableTerm*>(handle->scenarioTerm(0))->setValue(x);
}

bool ZorbeVariable::toDomain(double& x) const {
    if (std::isnan(x)) return false;
    const double inside = clamp(x);
    // A position clamped to an end would give two items one place: it stays instead.
    if (type == Corrobane::positionType && inside != std::round(x)) return false;
    x = inside;
    if (allowedValues.empty()) return true;
    // Compared as doubles: x may lie far outside the 64-bit integer range.
    const auto at = std::lower_bound(allowedValues.begin(), allowedValues.end(), x,
                                     [](std::int64_t v, double value) { return static_cast<double>(v) < value; });
    // The search stops at the first value not below x: with {2, 5, 9}, 4 finds 5 and is refused.
    return at != allowedValues.end() && static_cast<double>(*at) == x;
}

bool ZorbeVariable::contains(double x) const {
    double inside = x;
    return std::isfinite(x) && toDomain(inside) && inside == (integral() ? std::round(x) : x);
}

}  // namespace Vekton_Impl
