// The factories that build operator terms over term handles, in the operands'
// environment and, copy by copy, in its scenario environment.

#include <iostream>
#include <vector>

#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "core/binary.h"
#include "core/constant_data.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/term.h"
#include "core/unary.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "model/frame.h"

namespace Vekton_Impl {

namespace {

// A structural misuse of the factories: the text on the standard output, then
// the process ends.
[[noreturn]] void endProcess(const char* text) { fatalExit(std::cout, text); }

// Builds the handle of `build`(environment, left term, right term) over a and
// b: the main term, then the scenario column or copies paired as the operand
// pattern says. Null when an operand has no main term.
template <class Build>
TermWrapper* buildPaired(TermWrapper* a, TermWrapper* b, Build build)
{
    Env* env = nullptr;
    Env* scenario = nullptr;
    const int pattern = a->checkOperands(b, env, scenario);
    if (pattern == TermWrapper::noOperand) return nullptr;
    FactoryScope scope(*env);
    auto* result = new TermWrapper(env);
    result->main = build(env, a->main, b->main);
    if (pattern != TermWrapper::noScenario) {
        const std::size_t n = pattern == TermWrapper::bothShared ? 1
                              : pattern == TermWrapper::rightShared ? a->scenarioCount()
                                                                    : b->scenarioCount();
        if (n <= 1 || !env->makeSlotColumn(result, {a, b})) {
            for (std::size_t i = 0; i < n; ++i)
                result->scenarioTerms.push_back(build(scenario, a->scenarioTerm(i), b->scenarioTerm(i)));
        } else {
            checkSlotsByCopies(result, [&](int j) {
                return build(scenario, a->scenarioTerm(static_cast<std::size_t>(j)),
                             b->scenarioTerm(static_cast<std::size_t>(j)));
            });
        }
    }
    scope.commit();
    return result;
}

// The constant of `value` in the environment of x's main term and its one
// copy in the scenario environment, under a handle the factory holds while
// it builds: an operator's constant is read through the operator alone, so
// the environment keeps its terms and no handle of them.
TermWrapper constantBeside(TermWrapper* x, const DataStructures::Value& value)
{
    Env* env = x->main->env;
    FactoryScope scope(*env);
    Term* main = new ConstantData(env, value);
    Corrobane::CompactList<Term*> copies;
    if (Env* scenario = env->scenarioEnv.get()) copies.push_back(new ConstantData(scenario, value));
    scope.commit();
    return TermWrapper(main, std::move(copies));
}

// The two-input Sum or Prod of aggregate type 0 or 1.
Term* makeSumOrProd(int type, Env* env, Term* left, Term* right)
{
    const std::vector<Term*> inputs{left, right};
    switch (type) {
    case 0: return makeSum(env, inputs);
    case 1: return new Prod(env, inputs);
    default: endProcess("TERMWRAPPER SWITCH REACHES CASE IT CANNOT!\n");
    }
}

}  // namespace

int TermWrapper::checkOperands(TermWrapper* other, Env*& env, Env*& scenario) const
{
    if (main == nullptr || other->main == nullptr) return noOperand;
    env = main->env;
    if (other->main->env != env)
        endProcess("Created operator on two terms that do not belong to the same enviornment.\n");
    scenario = env->scenarioEnv.get();
    if (scenario == nullptr) return noScenario;
    const std::size_t na = scenarioCount();
    const std::size_t nb = other->scenarioCount();
    if (na == 0 || nb == 0) endProcess("No scenario terms!\n");
    if (na == 1) return nb > 1 ? leftShared : bothShared;
    if (nb == 1) return rightShared;
    if (na == nb) return paired;
    endProcess("Error in TermWrapper: Terms execute differing numbers of scenarios\n");
}

TermWrapper* TermWrapper::makeUnary(int code, TermWrapper* x)
{
    if (x->main == nullptr) return nullptr;
    Env* env = x->main->env;
    Env* scenario = env->scenarioEnv.get();
    const std::size_t n = x->scenarioCount();
    if (scenario != nullptr && n == 0) endProcess("No scenario terms!\n");
    FactoryScope scope(*env);
    auto* result = new TermWrapper(env);
    result->main = new Unary(env, code, x->main);
    if (scenario != nullptr && (n <= 1 || !env->makeSlotColumn(result, {x}))) {
        for (std::size_t j = 0; j < n; ++j)
            result->scenarioTerms.push_back(new Unary(scenario, code, x->scenarioTerm(j)));
    } else if (scenario != nullptr) {
        checkSlotsByCopies(result, [&](int j) -> Term* {
            return new Unary(scenario, code, x->scenarioTerm(static_cast<std::size_t>(j)));
        });
    }
    scope.commit();
    return result;
}

TermWrapper* TermWrapper::makeBinary(int code, TermWrapper* a, TermWrapper* b)
{
    return buildPaired(a, b, [code](Env* env, Term* left, Term* right) -> Term* {
        return new Binary(env, code, left, right);
    });
}

TermWrapper* TermWrapper::makeBinaryConstRight(int code, TermWrapper* a, const DataStructures::Value& value)
{
    if (a->main == nullptr) return nullptr;
    TermWrapper constant = constantBeside(a, value);
    return makeBinary(code, a, &constant);
}

TermWrapper* TermWrapper::makeBinaryConstLeft(int code, const DataStructures::Value& value, TermWrapper* b)
{
    if (b->main == nullptr) return nullptr;
    TermWrapper constant = constantBeside(b, value);
    return makeBinary(code, &constant, b);
}

TermWrapper* TermWrapper::makeAggregate(int type, TermWrapper* a, TermWrapper* b)
{
    return buildPaired(a, b, [type](Env* env, Term* left, Term* right) {
        return makeSumOrProd(type, env, left, right);
    });
}

TermWrapper* TermWrapper::makeAggregateConstRight(int type, TermWrapper* a, const DataStructures::Value& value)
{
    if (a->main == nullptr) return nullptr;
    TermWrapper constant = constantBeside(a, value);
    return makeAggregate(type, a, &constant);
}

TermWrapper* TermWrapper::makeAggregateConstLeft(int type, const DataStructures::Value& value, TermWrapper* b)
{
    if (b->main == nullptr) return nullptr;
    TermWrapper constant = constantBeside(b, value);
    return makeAggregate(type, &constant, b);
}

}  // namespace Vekton_Impl
