// Operator members of the facade: functions of terms, the indicators of
// conditions and if-then-else. After `end`, and for an empty handle, they
// return the empty term; a handle of another environment ends the process.

#include <iostream>
#include <variant>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "core/value.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"

namespace Vekton {

namespace {

constexpr const char* unaryForeignText = "Unary operator on term that does not belong to the invoking environment!\n";
constexpr const char* binaryForeignText = "Binary operator on terms that do not share the same environment!\n";
constexpr const char* boolForeignText = "Bool operator on terms that do not share the same environment!\n";
constexpr const char* ifForeignText = "if_ operator on terms that do not share the same environment!\n";

// The live wrapper of the condition an indicator is built on, null for an
// empty handle; a condition of another environment than env ends the process.
template <class Wrapper>
Wrapper* indicatorCondition(const Vekton_Impl::WrapperRef<Wrapper>& condition, const Vekton_Impl::Env* env)
{
    // An empty handle passes through as null, so the caller can answer with the empty term. The
    // null test has to come first because the comparison reads through the wrapper.
    Wrapper* wrapper = condition.live();
    if (wrapper != nullptr && wrapper->env != env) Vekton_Impl::fatalExit(std::cerr, boolForeignText);
    return wrapper;
}

}  // namespace

// Resolves N operands into `handles`, where null stands for a number, and returns false when the
// caller must answer with the empty term. Both arrays are taken by reference with the same N, so
// their lengths cannot differ. For the operands x and 2.0 the result is the wrapper of x followed
// by null.
template <std::size_t N>
bool Env::operatorHandles(const Operand* const (&operands)[N], const char* foreignText,
                          Vekton_Impl::TermWrapper* (&handles)[N]) const
{
    const Vekton_Impl::Env* env = impl();
    if (env == nullptr) return false;
    // Emptiness is settled over all operands before any environment is compared. An empty operand
    // beside a foreign one therefore gives the empty term instead of ending the process.
    for (const Operand* operand : operands) {
        const Term* term = std::get_if<Term>(operand);
        if (term != nullptr && term->ref().empty()) return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        const Term* term = std::get_if<Term>(operands[i]);
        // Empty terms were turned away above, so callers read a null entry as a number and fetch
        // it with std::get<Number>.
        handles[i] = term != nullptr ? term->ref().live() : nullptr;
    }
    for (const Vekton_Impl::TermWrapper* handle : handles)
        if (handle != nullptr && handle->env != env) Vekton_Impl::fatalExit(std::cerr, foreignText);
    return true;
}

Term Env::unary(int code, const Term& x)
{
    // Wrapping the term as an Operand lets the unary case share the checks of the other operators.
    const Operand operand(x);
    const Operand* const operands[] = {&operand};
    Vekton_Impl::TermWrapper* handles[1];
    if (!operatorHandles(operands, unaryForeignText, handles)) return Term();
    return made(Vekton_Impl::TermWrapper::makeUnary(code, handles[0]));
}

Term Env::binary(int code, const Operand& a, const Operand& b)
{
    const Operand* const operands[] = {&a, &b};
    Vekton_Impl::TermWrapper* handles[2];
    if (!operatorHandles(operands, binaryForeignText, handles)) return Term();
    // The null entry picks the factory. For 3 - x the left handle is null, so the value of 3 and
    // the wrapper of x go to the constant-left form. At least one operand has to be a term, since
    // this branch passes handles[1] on without a null test.
    if (handles[0] == nullptr)
        return made(Vekton_Impl::TermWrapper::makeBinaryConstLeft(code, valueOf(std::get<Number>(a)), handles[1]));
    if (handles[1] == nullptr)
        return made(Vekton_Impl::TermWrapper::makeBinaryConstRight(code, handles[0], valueOf(std::get<Number>(b))));
    return made(Vekton_Impl::TermWrapper::makeBinary(code, handles[0], handles[1]));
}

Term Env::bool_(const SwitchCondition& switchCondition, int index)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    Vekton_Impl::SwitchConditionWrapper* condition = indicatorCondition(switchCondition.ref(), env);
    if (condition == nullptr) return Term();
    return made(env->bool_(condition, index));
}

Term Env::bool_(const IntervalCondition& intervalCondition, double low, double high)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    Vekton_Impl::IntervalConditionWrapper* condition = indicatorCondition(intervalCondition.ref(), env);
    if (condition == nullptr) return Term();
    return made(env->bool_(condition, low, high));
}

Term Env::ifThenElse(const Term& condition, const Operand& then, const Operand& otherwise)
{
    // The condition is checked together with the branches. It is a Term and not a number, which is
    // why the loop below starts at 1.
    const Operand test(condition);
    const Operand* const operands[] = {&test, &then, &otherwise};
    Vekton_Impl::TermWrapper* handles[3];
    if (!operatorHandles(operands, ifForeignText, handles)) return Term();
    Vekton_Impl::Env* env = impl();
    // The environment's if_ takes three wrappers, so a number in a branch first becomes a constant
    // term. With operands c, x and 0.0 the handles c, x, null turn into c, x and a constant of
    // value 0. This happens after the checks, so a refused call creates no constant.
    for (int i = 1; i < 3; ++i)
        if (handles[i] == nullptr) handles[i] = env->makeConstant(valueOf(std::get<Number>(*operands[i])));
    return made(env->if_({handles[0], handles[1], handles[2]}));
}

}  // namespace Vekton
