#include "core/zorbe_variable.h"

#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

ZorbeVariable::ZorbeVariable(Env* e, TermWrapper* h, int k, double lower, double upper)
    : handle(h), kind(k), lowerBound(lower), upperBound(upper) {
    env = e;
}

void ZorbeVariable::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

void ZorbeVariable::setValue(double x) { static_cast<VariableTerm*>(handle->main)->setValue(x); }

void ZorbeVariable::setScenarioValue(double x) {
    static_cast<VariableTerm*>(handle->scenarioTerm(0))->setValue(x);
}

}  // namespace Vekton_Impl
