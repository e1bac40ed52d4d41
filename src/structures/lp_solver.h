#pragma once

#include <memory>

namespace Vekton_Impl {

// The linear-program solver an LP term keeps alive: a HiGHS instance behind
// a narrow interface. HiGHS is built with the old std::string ABI, so only
// lp_solver_highs.cpp sees its headers and no std::string crosses this
// interface. The solver keeps its model and basis between runs: change calls
// edit the model in place and the next run starts from the last solution.
class LpSolver {
public:
    // Outcome codes of passModel and run (HighsStatus: error, ok, warning).
    static constexpr int error = -1, ok = 0, warning = 1;

    // A solver with its messages switched off and no model.
    LpSolver();
    ~LpSolver();
    LpSolver(const LpSolver&) = delete;
    LpSolver& operator=(const LpSolver&) = delete;

    // Replaces the model: n columns, m rows, maximising or minimising, the
    // costs and bounds, and the matrix row-wise (start has m + 1 entries,
    // index and value start[m]). Returns error, ok or warning.
    int passModel(int n, int m, bool maximize, const double* cost, const double* colLower, const double* colUpper,
                  const double* rowLower, const double* rowUpper, const int* start, const int* index,
                  const double* value);
    // Sets the cost of column j. Each change call returns error, ok or
    // warning; after an error the model may differ from what was asked.
    int changeColCost(int j, double cost);
    // Sets the bounds of column j.
    int changeColBounds(int j, double lower, double upper);
    // Sets the bounds of row i.
    int changeRowBounds(int i, double lower, double upper);
    // Sets the coefficient of column j in row i.
    int changeCoeff(int i, int j, double value);
    // Solves the model as it is now, from the solver's current state. Returns error, ok or warning.
    int run();

    // Model status of the last run (HighsModelStatus: 7 optimal, 8 infeasible, 10 unbounded, ...).
    int modelStatus() const;
    // True when the last run produced a primal solution.
    bool hasPrimalSolution() const;
    // True when the last run produced a dual solution.
    bool hasDualSolution() const;
    // Objective value of the last run.
    double objectiveValue() const;
    // Column values, column duals, row activities and row duals of the last run (n or m entries).
    const double* columnValues() const;
    const double* columnDuals() const;
    const double* rowValues() const;
    const double* rowDuals() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Vekton_Impl
