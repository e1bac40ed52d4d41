#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "api/term_wrapper.h"
#include "core/env_object.h"
#include "core/mutable_data.h"
#include "engine/env.h"

namespace Vekton_Impl {

class LP;
class LUFact;

// The handle of a sub-solver term: the term in the handle's environment and
// its copies in the scenario environment (one per scenario slot, or one
// shared; none without a scenario environment). The accessors make new term
// handles over the outputs of the term and of its copies. The environment
// owns the handle, the terms and the handles made; the handle owns none.
template <class Solver>
class SubSolverWrapper : public EnvObject {
public:
    // Registers the handle in env's handle list.
    SubSolverWrapper(Env* e, Solver* m, std::vector<Solver*> c) : main(m), copies(std::move(c)) { setEnv(e); }
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* e) override {
        env = e;
        env->addWrapper(this);
    }

    Solver* main;                 // the term in the handle's environment
    std::vector<Solver*> copies;  // its copies in the scenario environment, in slot order

protected:
    using Output = MutableData* Solver::*;
    using Outputs = std::vector<MutableData*> Solver::*;

    // A new handle over the output pick(solver) of the term and of each copy.
    template <class Pick>
    TermWrapper* handleOf(Pick pick) const {
        auto* h = new TermWrapper(env);
        h->main = pick(*main);
        for (const Solver* copy : copies) h->scenarioTerms.push_back(pick(*copy));
        return h;
    }
    // A new handle over one output of the term and of each copy.
    TermWrapper* handle(Output output) const {
        return handleOf([output](const Solver& s) { return s.*output; });
    }
    // A new handle over entry i of an output list of the term and of each copy.
    TermWrapper* handle(Outputs outputs, std::size_t i) const {
        return handleOf([outputs, i](const Solver& s) { return (s.*outputs)[i]; });
    }
    // New handles over every entry of an output list, in list order.
    std::vector<TermWrapper*> handles(Outputs outputs) const {
        std::vector<TermWrapper*> result;
        for (std::size_t i = 0; i < (main->*outputs).size(); ++i) result.push_back(handle(outputs, i));
        return result;
    }
};

// The handle behind a Python LP.
class LPWrapper : public SubSolverWrapper<LP> {
public:
    using SubSolverWrapper::SubSolverWrapper;

    // A new handle of the objective value.
    TermWrapper* getObjective() const;
    // A new handle of the solution status.
    TermWrapper* getSolutionStatus() const;
    // A new handle of the dual status.
    TermWrapper* getDualStatus() const;
    // New handles of the column values.
    std::vector<TermWrapper*> getSolution() const;
    // New handles of the row activities.
    std::vector<TermWrapper*> getRowSums() const;
    // New handles of the row duals.
    std::vector<TermWrapper*> getRowDuals() const;
    // New handles of the column duals.
    std::vector<TermWrapper*> getColumnDuals() const;
};

// The handle behind a Python EQSystem.
class LUFactWrapper : public SubSolverWrapper<LUFact> {
public:
    using SubSolverWrapper::SubSolverWrapper;

    // A new handle of the solve status.
    TermWrapper* getSolutionStatus() const;
    // New handles of the solution of right-hand side i; an i outside the right-hand sides is refused.
    std::vector<TermWrapper*> getSolution(int i) const;
    // New handles of every solution, one list per right-hand side.
    std::vector<std::vector<TermWrapper*>> getSolutions() const;
};

}  // namespace Vekton_Impl
