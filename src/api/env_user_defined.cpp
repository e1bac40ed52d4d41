// User-defined term members of the facade: they test the input handles and
// hand them, with the borrowed callback object, to the environment. After
// `end` each returns an empty result without looking at its arguments.
#include <iostream>
#include <stdexcept>
#include <vector>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "engine/env.h"

namespace Vekton {

namespace {

constexpr const char* foreignTermText = "UserDefined operator called on terms that do not share the same environment!\n";
constexpr const char* foreignFeatureText =
    "UserDefinedStochastic operator called on terms that do not share the same environment!\n";

}  // namespace

// With `dropEmpty` set, empty terms are left out and the rest move up: x, empty, y gives x, y, so
// y is then found at position 1. Without it a single empty term makes the call throw.
std::vector<Vekton_Impl::TermWrapper*> Env::userInputs(const std::vector<Term>& terms, bool dropEmpty,
                                                       const char* foreignText) const
{
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(terms.size());
    // Emptiness is only noted in the loop and judged after it. A foreign term therefore ends the
    // process even when an empty one stands before it in the list.
    bool empty = false;
    for (const Term& term : terms) {
        Vekton_Impl::TermWrapper* handle = term.ref().live();
        if (handle == nullptr) {
            empty = true;
            continue;
        }
        if (handle->env != impl()) Vekton_Impl::fatalExit(std::cerr, foreignText);
        handles.push_back(handle);
    }
    if (empty && !dropEmpty) throw std::runtime_error(Vekton_Impl::termEmptyText);
    return handles;
}

// Wraps in order, one term per wrapper, so output i of the environment stays output i of the
// facade.
std::vector<Term> Env::madeAll(const std::vector<Vekton_Impl::TermWrapper*>& wrappers) const
{
    std::vector<Term> terms;
    terms.reserve(wrappers.size());
    for (Vekton_Impl::TermWrapper* wrapper : wrappers) terms.push_back(made(wrapper));
    return terms;
}

// `make` runs only after the null test and the input checks, which is why the lambdas passed in
// can call through impl() without testing it again. Empty inputs are refused here.
template <class Make>
Term Env::userDefinedTerm(const std::vector<Term>& terms, const char* foreignText, Make make)
{
    if (impl() == nullptr) return Term();
    return made(make(userInputs(terms, false, foreignText)));
}

// The vector forms drop empty inputs, whereas the single-term form refuses them.
template <class Make>
std::vector<Term> Env::userDefinedTerms(const std::vector<Term>& terms, int n, Make make)
{
    if (impl() == nullptr) return {};
    const auto handles = userInputs(terms, true, foreignTermText);
    // The count is tested after the inputs, so a foreign term ends the process before a negative n
    // can throw. Zero passes this test.
    if (n < 0) throw std::length_error("The number of outputs must not be negative!\n");
    return madeAll(make(handles));
}

Term Env::user_defined_term(const std::vector<Term>& terms, UserEvalTerm& evaluator)
{
    // The evaluator is borrowed: only its address is handed over, so the object must stay alive
    // for as long as the environment uses it. The pointer type selects between the evaluator and
    // factory overloads of the environment.
    return userDefinedTerm(terms, foreignTermText, [&](const auto& h) { return impl()->userDefinedTerm(h, &evaluator); });
}

Term Env::user_defined_term(const std::vector<Term>& terms, UserTermFactory& factory)
{
    return userDefinedTerm(terms, foreignTermText, [&](const auto& h) { return impl()->userDefinedTerm(h, &factory); });
}

std::vector<Term> Env::user_defined_vector(const std::vector<Term>& terms, UserEvalVector& evaluator, int n)
{
    // The lambda carries n to the environment itself, because userDefinedTerms uses the count just
    // for its sign test.
    return userDefinedTerms(terms, n, [&](const auto& h) { return impl()->userDefinedVector(h, &evaluator, n); });
}

std::vector<Term> Env::user_defined_vector(const std::vector<Term>& terms, UserVectorFactory& factory, int n)
{
    return userDefinedTerms(terms, n, [&](const auto& h) { return impl()->userDefinedVector(h, &factory, n); });
}

Term Env::user_defined_stochastic_term(const std::vector<Term>& terms, UserStochTerm& sampler)
{
    // Same path as the other single terms, but with its own text for a foreign input.
    return userDefinedTerm(terms, foreignFeatureText,
                           [&](const auto& h) { return impl()->userDefinedStochasticTerm(h, &sampler); });
}

std::vector<Term> Env::user_defined_stochastic_vector(const std::vector<Term>& terms, UserStochVector& sampler, int n)
{
    // Shares the vector path, so empty inputs are dropped before the sampler's environment call
    // sees the list.
    return userDefinedTerms(terms, n,
                            [&](const auto& h) { return impl()->userDefinedStochasticVector(h, &sampler, n); });
}

}  // namespace Vekton
