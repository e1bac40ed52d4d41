#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "api/env_link.h"
#include "api/term.h"

namespace Vekton_Impl {
class LPWrapper;
class LUFactWrapper;
}  // namespace Vekton_Impl

namespace Vekton {

// A public handle of a sub-model wrapper owned by an environment, with the
// link of that environment: once the environment has ended every accessor
// raises "Environment has been ended!\n". Copied by value; owns nothing.
template <class Wrapper>
class SubModelHandle {
public:
    // A handle of `wrapper`, made by the environment behind `link`.
    SubModelHandle(Wrapper* wrapper, Vekton_Impl::EnvLinkPtr link) : wrapper_(wrapper), link_(std::move(link)) {}

protected:
    // The wrapper; raises the ended text when its environment was ended.
    Wrapper* live() const {
        if (!link_ || link_->env == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
        return wrapper_;
    }
    // A public handle of a term handle the wrapper made.
    Term wrap(Vekton_Impl::TermWrapper* made) const { return Term(made, link_); }
    // Public handles of term handles the wrapper made, in order.
    std::vector<Term> wrap(const std::vector<Vekton_Impl::TermWrapper*>& made) const {
        std::vector<Term> terms;
        terms.reserve(made.size());
        for (Vekton_Impl::TermWrapper* h : made) terms.push_back(wrap(h));
        return terms;
    }

private:
    Wrapper* wrapper_;
    Vekton_Impl::EnvLinkPtr link_;
};

// The handle of a linear program. Each accessor makes new term handles over
// the program's outputs, which the environment keeps until `end`.
class LP : public SubModelHandle<Vekton_Impl::LPWrapper> {
public:
    using SubModelHandle::SubModelHandle;

    // The primal value of each column.
    std::vector<Term> get_solution() const;
    // The solution status: 1 optimal, 0 infeasible, 2 unbounded, -1 other, 3 switched off.
    Term get_solution_status() const;
    // True when the solver gave dual values.
    Term get_dual_status() const;
    // The objective value.
    Term get_objective() const;
    // The dual value of each row.
    std::vector<Term> get_row_duals() const;
    // The dual value (reduced cost) of each column.
    std::vector<Term> get_column_duals() const;
    // The activity of each row.
    std::vector<Term> get_row_sums() const;
};

// The handle of a linear equation system. Each accessor makes new term
// handles over the system's outputs, which the environment keeps until `end`.
class EQSystem : public SubModelHandle<Vekton_Impl::LUFactWrapper> {
public:
    using SubModelHandle::SubModelHandle;

    // One solution per right-hand side, in order.
    std::vector<std::vector<Term>> get_solutions() const;
    // The solution of right-hand side i; an i outside the right-hand sides is refused.
    std::vector<Term> get_solution(int i) const;
    // The status: 1 solved, 0 singular, -1 switched off.
    Term get_solution_status() const;
};

}  // namespace Vekton
