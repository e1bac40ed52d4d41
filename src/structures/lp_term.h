#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/function.h"
#include "core/term.h"
#include "core/value.h"
#include "structures/future_solutions.h"
#include "structures/lp_solver.h"

namespace Vekton_Impl {

class MutableData;

// A linear program over input terms, solved inside the graph. With n columns
// and m rows the inputs are the n costs, the column bounds as (lower, upper)
// pairs, the row bounds as pairs, the m x n matrix row by row and, when
// there is one, the condition last. The solver keeps the model it was given
// last: between evaluations it holds the current inputs except those listed
// in changedInputs (and all of them while resyncNeeded). An evaluation
// applies the listed changes one by one through the solver's change calls,
// or pushes every value when more than n + m piled up, and re-solves from
// the solver's current state; only a full evaluation rebuilds the model,
// or the next evaluation after the solver refused a change (rebuildNeeded):
// until a rebuild succeeds the status output is -1 and the other outputs
// keep their values.
// A program evaluated over the futures keeps its last run in each future
// (FutureSolutions): where its inputs hold the values of that run, or of a
// run kept for another future, it takes the run's outcome and the solver
// does not run; the changes it was told then wait, each once, for the
// solver's next run (heldBack).
// While the condition is false the solver is not called and the status
// output is 3. The objective output holds a value only while the status is
// 1 (optimal); otherwise it is undefined and no number (NaN), never a value
// of an earlier run. Results are output leaves one level below the term, written
// through MutableData::setValue; the term has no value of its own.
class LP : public Function {
public:
    // Registers with the inputs (their count is checked first), makes the
    // outputs, passes the model to the solver and solves it when the
    // condition holds. Throws error 800 when the solver refuses the model.
    LP(Env* env, std::vector<Term*> inputs, int n, int m, bool maximize, bool hasCondition);
    ~LP() override;

    // Applies the changed inputs and re-solves (or only records them while
    // the condition is false); full rebuilds; returns false.
    DataStructures::Value evaluate(bool full) override;
    // Rebuilds and passes the model, then solves it when the condition holds; returns false.
    DataStructures::Value evaluateFull() override;
    // Keeps the last solution: a sub-solver's result is no running total,
    // and rebuilding a refused model would fail.
    void refresh() override {}
    // Rebuilds and re-solves: the inputs may have moved back since the last solution.
    void recompute() override { evaluate(true); }
    // Pushes every input value into the solver and re-solves; returns false.
    DataStructures::Value resync();
    // Its status, objective, dual status and the column and row outputs.
    void resultLeaves(std::vector<Term*>& leaves) const override;

    bool hasCondition;
    bool resyncNeeded = false;  // the solver's model lags behind more changes than were kept
    bool rebuildNeeded = false;  // the solver refused a change or a model: its model is not the inputs'
    int n;                      // number of columns
    int m;                      // number of rows
    bool maximize;
    MutableData* objective = nullptr;   // undefined NaN unless the status is 1
    MutableData* status = nullptr;      // 1 optimal, 0 infeasible, 2 unbounded, -1 other, 3 switched off
    MutableData* dualStatus = nullptr;  // true when the solver gave duals
    std::vector<MutableData*> columnValues;
    std::vector<MutableData*> rowValues;
    std::vector<MutableData*> rowDuals;
    std::vector<MutableData*> columnDuals;
    std::array<int, 3> boundaries;  // first column-bound, row-bound and matrix input
    long long modelsPassed = 0;     // full rebuilds passed to the solver
    long long resyncs = 0;          // pushes of every value
    long long runs = 0;             // solver runs
    long long recalled = 0;         // evaluations that took a future's kept run instead

private:
    // Input k as a double.
    double in(int k) const { return inputs[static_cast<std::size_t>(k)]->current.toDouble(); }
    // True when the LP has no condition or its condition holds.
    bool enabled() const;
    // Makes the solver's model from the inputs (coefficients below 1e-7 left
    // out) and passes it; false when the solver refuses it.
    bool passModel();
    // Makes the model from the inputs and passes it to `target`; returns its outcome code.
    int passModelTo(LpSolver& target);
    // One change call per changed input, in list order.
    void applyChanges();
    // Sends every input value through the change calls, zero coefficients included.
    void pushAllValues();
    // Notes a change call's outcome: a refused change calls for a rebuild.
    void note(int outcome);
    // Runs the solver and writes the outputs it reports; with rebuildNeeded
    // it rebuilds first and, when that fails too, only reports the failure.
    // Keeps a run that succeeded for the current future.
    void solve();
    // Writes what a run reported to the outputs, in output order.
    void write(const LpOutcome& outcome);
    // True when the program is evaluated over the futures and a run kept
    // for the current future or another was made with the inputs' values
    // now: its outcome is written, the changed inputs wait for the solver's next run.
    bool recallRun();
    // Moves the changed inputs the solver has not seen into changedInputs, each once.
    void takeHeldBack();
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // Solves the program afresh and stops the process when its status or
    // objective parts from the `kept` run's.
    void checkRecalled(const LpOutcome& kept);
    std::unique_ptr<LpSolver> checker;  // the solver of those checks
#endif
    // Prints the failure warning, sets the status to -1 and leaves the
    // objective without value; nothing else changes.
    void reportFailure();
    // Status 3 and no objective, the other outputs as they were.
    void switchOff();
    // Writes the objective output and keeps the environment's count of
    // programs without a solution.
    void setObjective(const DataStructures::Value& value);
    bool unsolved = false;  // the objective output is undefined

    std::unique_ptr<LpSolver> solver;
    FutureSolutions solutions;  // the last run in each future, while evaluated over the futures
    std::vector<int> heldBack;  // changed inputs the solver has not seen, each once
    std::vector<unsigned char> isHeldBack;  // by input: listed in heldBack
    std::vector<double> cost, colLower, colUpper, rowLower, rowUpper, value;  // scratch of passModel
    std::vector<int> start, index;
};

}  // namespace Vekton_Impl
