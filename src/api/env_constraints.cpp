// Constraint members of the facade: relations between deterministic terms
// (a number becomes a constant on its own side), posting, combining, and the
// total violation of what was posted.

#include <stdexcept>
#include <string>
#include <utility>

#include "api/env.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Binary opcode of "less or equal".
constexpr int lessOrEqualCode = 11;

// Total violations up to this count as "all constraints fulfilled".
constexpr double fulfilledThreshold = 0.5;

// The posting operation of the environment for each relation code.
using Poster = void (Vekton_Impl::Env::*)(Vekton_Impl::TermWrapper*, Vekton_Impl::TermWrapper*, const std::string&);
constexpr Poster posters[] = {&Vekton_Impl::Env::enforceLeq, &Vekton_Impl::Env::enforceEq,
                              &Vekton_Impl::Env::enforceGeq, &Vekton_Impl::Env::enforceNeq,
                              &Vekton_Impl::Env::enforceLt,  &Vekton_Impl::Env::enforceGt};

}  // namespace

std::pair<Vekton_Impl::TermWrapper*, Vekton_Impl::TermWrapper*> Env::relationSides(const Operand& left,
                                                                                    const Operand& right)
{
    requireEnv();
    // Every check runs before the constant of a number side is made.
    const Operand* sides[] = {&left, &right};
    Vekton_Impl::TermWrapper* handles[] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (const Term* term = std::get_if<Term>(sides[i])) {
            handles[i] = own(term->ref());
            if (handles[i]->varies())
                throw std::runtime_error("Constraint arguments must be deterministic! Please aggregate first.");
        }
    }
    for (int i = 0; i < 2; ++i)
        if (handles[i] == nullptr) handles[i] = constant(std::get<Number>(*sides[i])).wrapper();
    return {handles[0], handles[1]};
}

Constraint Env::relation(int code, const Operand& left, const Operand& right)
{
    const auto [l, r] = relationSides(left, right);
    return Constraint(requireEnv()->makeRelation(code, l, r), link_);
}

void Env::post(int code, const Operand& left, const Operand& right, std::string name)
{
    const Poster poster = posters[code];
    const auto [l, r] = relationSides(left, right);
    (requireEnv()->*poster)(l, r, name);
}

void Env::enforce(const Constraint& constraint, std::string name)
{
    Vekton_Impl::TermWrapper* handle = own(constraint.ref());
    requireEnv()->enforce(handle, name);
}

std::vector<Vekton_Impl::TermWrapper*> Env::constraintHandles(const std::vector<Constraint>& constraints)
{
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(constraints.size());
    for (const Constraint& c : constraints) handles.push_back(own(c.ref()));
    return handles;
}

Constraint Env::and_(const std::vector<Constraint>& constraints)
{
    return Constraint(requireEnv()->and_(constraintHandles(constraints)), link_);
}

Constraint Env::or_(const std::vector<Constraint>& constraints)
{
    return Constraint(requireEnv()->or_(constraintHandles(constraints)), link_);
}

Term Env::infeasbility() { return made(requireEnv()->infeasibilityTerm()); }

Term Env::fulfills_all_constraints_posted_so_far()
{
    Vekton_Impl::TermWrapper* total = requireEnv()->infeasibilityTerm();
    return made(Vekton_Impl::TermWrapper::makeBinaryConstRight(lessOrEqualCode, total,
                                                                DataStructures::Value(fulfilledThreshold, 0)));
}

}  // namespace Vekton
