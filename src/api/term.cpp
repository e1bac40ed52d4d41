/*
 * Builds public terms and reads their values through ref_, a wrapper pointer with its environment
 * link. Readers go through checked(), while the negations return early for an empty term and
 * otherwise build a new wrapper, which wrap ties to the operand's link.
 */
#include "api/term.h"

#include <stdexcept>
#include <utility>

#include "api/env.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Opcodes of the unary operators built here.
constexpr int negationCode = 0;
constexpr int notCode = 14;

}  // namespace

Term::Term(Vekton_Impl::TermWrapper* wrapper, Vekton_Impl::EnvLinkPtr link) : ref_(wrapper, std::move(link)) {}

Term::Term(const Env& env, const DataStructures::Value& value)
{
    // Must come before makeConstant, which is called through this pointer; null marks an ended
    // environment.
    if (env.impl() == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
    ref_ = Vekton_Impl::TermRef(env.impl()->makeConstant(value), env.link());
}

// Asks varies() rather than main's own flag, so a deterministic term held slot by slot in the
// scenario environment also gives false.
bool Term::is_deterministic() const { return !ref_.checked()->varies(); }

bool Term::status_ok() const { return ref_.checked()->main->current.undefined != 1; }

double Term::get_value() const
{
    const Vekton_Impl::Term* term = ref_.checked()->main;
    // Tests main's flag alone, so this is a weaker condition than is_deterministic().
    if (!term->deterministic)
        throw std::runtime_error(
            "Cannot return single value for a non-deterministic term which represents a distribution!\n"
            "Please use Term::get_values() instead\n");
    // The same test as status_ok(): a deterministic term whose status is ok gets past both throws.
    if (term->current.undefined == 1)
        throw std::runtime_error(
            "Cannot return the value of this term at the current setting of decision variables!\n"
            "Term value is undefined\n");
    return term->current.toDouble();
}

std::vector<double> Term::get_values() const
{
    Vekton_Impl::TermWrapper* wrapper = ref_.checked();
    return wrapper->env->getValues(wrapper->main);
}

Term Term::operator-() const
{
    if (ref_.empty()) return Term();
    return wrap(Vekton_Impl::TermWrapper::makeUnary(negationCode, ref_.live()));
}

Term Term::not_() const
{
    if (ref_.empty()) return Term();
    return wrap(Vekton_Impl::TermWrapper::makeUnary(notCode, ref_.live()));
}

}  // namespace Vekton
