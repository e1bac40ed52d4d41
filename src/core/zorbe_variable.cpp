#include "core/zorbe_variable.h"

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

}  // namespace Vekton_Impl
