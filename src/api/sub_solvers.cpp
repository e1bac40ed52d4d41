/*
 * Reads the results of linear programs and equation systems as public terms. Each accessor calls
 * live() first, so an ended environment raises before the wrapper is touched, and wrap then gives
 * the new term handles the same environment link.
 */
#include "api/sub_solvers.h"

#include "structures/sub_solver_wrapper.h"

namespace Vekton {

std::vector<Term> LP::get_solution() const { return wrap(live()->getSolution()); }

Term LP::get_solution_status() const { return wrap(live()->getSolutionStatus()); }

Term LP::get_dual_status() const { return wrap(live()->getDualStatus()); }

Term LP::get_objective() const { return wrap(live()->getObjective()); }

std::vector<Term> LP::get_row_duals() const { return wrap(live()->getRowDuals()); }

std::vector<Term> LP::get_column_duals() const { return wrap(live()->getColumnDuals()); }

std::vector<Term> LP::get_row_sums() const { return wrap(live()->getRowSums()); }

std::vector<std::vector<Term>> EQSystem::get_solutions() const {
    std::vector<std::vector<Term>> solutions;
    // wrap turns one solution's handles into terms in their order, so solutions[k][c] is value c
    // of solution k.
    for (const std::vector<Vekton_Impl::TermWrapper*>& solution : live()->getSolutions())
        solutions.push_back(wrap(solution));
    return solutions;
}

std::vector<Term> EQSystem::get_solution(int i) const { return wrap(live()->getSolution(i)); }

Term EQSystem::get_solution_status() const { return wrap(live()->getSolutionStatus()); }

}  // namespace Vekton
