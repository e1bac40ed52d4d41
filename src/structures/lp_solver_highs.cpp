// Compiled with the old std::string ABI (see cmake/HighsAbi.cmake): it
// includes nothing of the engine but its own narrow interface.
#include <Highs.h>

#include "structures/lp_solver.h"

namespace Vekton_Impl {

// Defined here alone, so the header can hold a pointer to it without knowing the HiGHS type.
struct LpSolver::Impl {
    Highs highs;
};

LpSolver::LpSolver() : impl(new Impl) { impl->highs.setOptionValue("output_flag", false); }

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
LpSolver::~LpSolver() = default;

// Copies the caller's arrays into a fresh HighsLp, so the caller may reuse its buffers afterwards.
// The entry start[m] is the number of nonzeros and so gives the length of both index and value.
int LpSolver::passModel(int n, int m, bool maximize, const double* cost, const double* colLower,
                        const double* colUpper, const double* rowLower, const double* rowUpper, const int* start,
                        const int* index, const double* value) {
    HighsLp lp;
    lp.num_col_ = n;
    lp.num_row_ = m;
    lp.sense_ = maximize ? ObjSense::kMaximize : ObjSense::kMinimize;
    lp.col_cost_.assign(cost, cost + n);
    lp.col_lower_.assign(colLower, colLower + n);
    lp.col_upper_.assign(colUpper, colUpper + n);
    lp.row_lower_.assign(rowLower, rowLower + m);
    lp.row_upper_.assign(rowUpper, rowUpper + m);
    lp.a_matrix_.format_ = MatrixFormat::kRowwise;
    lp.a_matrix_.num_col_ = n;
    lp.a_matrix_.num_row_ = m;
    lp.a_matrix_.start_.assign(start, start + m + 1);
    lp.a_matrix_.index_.assign(index, index + start[m]);
    lp.a_matrix_.value_.assign(value, value + start[m]);
    HighsModel model;
    model.lp_ = std::move(lp);
    model.hessian_.clear();
    // Drops the old model with its basis and solution. It also resets the options to their
    // defaults, so the output flag has to be switched off again before the new model goes in.
    impl->highs.clear();
    impl->highs.setOptionValue("output_flag", false);
    const HighsStatus status = impl->highs.passModel(std::move(model));
    impl->highs.setOptionValue("output_flag", false);
    // HighsStatus runs from -1 to 1 just like the constants error, ok and warning, so a plain cast
    // is enough.
    return static_cast<int>(status);
}

int LpSolver::changeColCost(int j, double cost) { return static_cast<int>(impl->highs.changeColCost(j, cost)); }

int LpSolver::changeColBounds(int j, double lower, double upper) {
    return static_cast<int>(impl->highs.changeColBounds(j, lower, upper));
}

int LpSolver::changeRowBounds(int i, double lower, double upper) {
    return static_cast<int>(impl->highs.changeRowBounds(i, lower, upper));
}

int LpSolver::changeCoeff(int i, int j, double value) {
    return static_cast<int>(impl->highs.changeCoeff(i, j, value));
}

int LpSolver::run() { return static_cast<int>(impl->highs.run()); }

int LpSolver::modelStatus() const { return static_cast<int>(impl->highs.getModelStatus()); }

// HiGHS uses 0 for no solution at all and larger values for an infeasible or a feasible point, so
// true does not mean that the point is feasible.
bool LpSolver::hasPrimalSolution() const { return impl->highs.getInfo().primal_solution_status != 0; }

bool LpSolver::hasDualSolution() const { return impl->highs.getInfo().dual_solution_status != 0; }

double LpSolver::objectiveValue() const { return impl->highs.getInfo().objective_function_value; }

// This pointer and the three below lead into the solver's own vectors. Read them before the model
// is changed or run again.
const double* LpSolver::columnValues() const { return impl->highs.getSolution().col_value.data(); }

const double* LpSolver::columnDuals() const { return impl->highs.getSolution().col_dual.data(); }

const double* LpSolver::rowValues() const { return impl->highs.getSolution().row_value.data(); }

const double* LpSolver::rowDuals() const { return impl->highs.getSolution().row_dual.data(); }

}  // namespace Vekton_Impl
