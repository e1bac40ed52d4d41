/*
 * Exposes the outputs of a linear program or an equation system as new term handles, by passing a
 * member pointer or a picking function to the base template, which applies it to the main term and
 * to each copy.
 */
#include "structures/sub_solver_wrapper.h"

#include <stdexcept>

#include "structures/lp_term.h"
#include "structures/lu_fact.h"

namespace Vekton_Impl {

TermWrapper* LPWrapper::getObjective() const { return handle(&LP::objective); }

TermWrapper* LPWrapper::getSolutionStatus() const { return handle(&LP::status); }

TermWrapper* LPWrapper::getDualStatus() const { return handle(&LP::dualStatus); }

std::vector<TermWrapper*> LPWrapper::getSolution() const { return handles(&LP::columnValues); }

std::vector<TermWrapper*> LPWrapper::getRowSums() const { return handles(&LP::rowValues); }

std::vector<TermWrapper*> LPWrapper::getRowDuals() const { return handles(&LP::rowDuals); }

std::vector<TermWrapper*> LPWrapper::getColumnDuals() const { return handles(&LP::columnDuals); }

TermWrapper* LUFactWrapper::getSolutionStatus() const { return handle(&LUFact::status); }

std::vector<TermWrapper*> LUFactWrapper::getSolution(int i) const {
    // With r = 2, indices 0 and 1 pass; the test comes before any handle is made.
    if (i < 0 || i >= main->r)
        throw std::runtime_error("Error in EQSystem: there is no right-hand side with this index!\n");
    std::vector<TermWrapper*> result;
    // Solutions are nested by right-hand side, then component, which a plain member pointer cannot
    // reach, so a lambda picks the entry.
    for (int k = 0; k < main->n; ++k)
        result.push_back(handleOf([i, k](const LUFact& s) { return s.solutions[i][k]; }));
    return result;
}

std::vector<std::vector<TermWrapper*>> LUFactWrapper::getSolutions() const {
    std::vector<std::vector<TermWrapper*>> result;
    for (int j = 0; j < main->r; ++j) result.push_back(getSolution(j));
    return result;
}

}  // namespace Vekton_Impl
