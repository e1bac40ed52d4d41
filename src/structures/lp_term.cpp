/*
 * Keeps a linear program solved while its input terms change and writes the results to output
 * leaves. An evaluation checks the condition, then looks for a kept run with the same inputs, and
 * otherwise brings the solver's model up to date by single changes, a push of every value or a
 * rebuild before solve runs it and write spreads the outcome. The lists changedInputs and heldBack
 * and the flags resyncNeeded and rebuildNeeded together tell how the model lags behind the inputs.
 * A list may therefore be emptied only once its entries are sent, moved to the other list, or
 * covered by a flag or a rebuild.
 */
#include "structures/lp_term.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "engine/support_contact.h"
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Model statuses the status output names; every other one becomes -1.
constexpr int optimalStatus = 7, infeasibleStatus = 8, unboundedStatus = 10;
// Status output while the condition is false.
constexpr long long switchedOff = 3;
// Changes kept while the condition is false; past this the next switch-on pushes every value.
constexpr std::size_t keptChanges = 100000;
// Coefficients below this magnitude are left out of a rebuilt model.
constexpr double droppedCoefficient = 1e-7;
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
// Largest relative difference between a kept run's objective and a fresh solve's.
constexpr double checkedTolerance = 1e-9;
#endif

// What each evaluation returns, whatever the outcome; the results travel through the output
// leaves.
const Value ownValue(false);
// The objective output while the program has no optimal solution: no number,
// so that nothing reads a value left from an earlier run as the current one.
const Value noObjective(std::numeric_limits<double>::quiet_NaN(), 1);

// The inputs, once their count fits n columns and m rows.
std::vector<Term*> countedInputs(std::vector<Term*> inputs, int n, int m, bool hasCondition) {
    // The matrix and row bounds give (n + 2) * m inputs, the costs and column bounds 3 * n. With n
    // = 2, m = 3 and a condition that is 12 + 6 + 1 = 19. Widening n first keeps the product from
    // overflowing int.
    const long long expected = (static_cast<long long>(n) + 2) * m + 3LL * n + (hasCondition ? 1 : 0);
    if (static_cast<long long>(inputs.size()) != expected)
        throw std::runtime_error(
            "Problem when setting up LP optimization term - number of components is incorrect\n"
            "(Note that you must specify all bounds and all matrix values, including zeroes)\n");
    return inputs;
}

}  // namespace

// The count is checked while the base class argument is made, so a wrong count throws before
// Function receives the inputs. For n = 2 and m = 3 the boundaries are 2, 6 and 12: costs at 0 and
// 1, column bounds from 2, row bounds from 6, the matrix from 12 and a condition at 18.
LP::LP(Env* e, std::vector<Term*> in, int columns, int rows, bool max, bool condition)
    : Function(e, countedInputs(std::move(in), columns, rows, condition)),
      hasCondition(condition),
      n(columns),
      m(rows),
      maximize(max),
      boundaries{columns, 3 * columns, 3 * columns + 2 * rows},
      solver(new LpSolver) {
    // Outputs start as a defined 0, which agrees with unsolved starting as false; setObjective
    // relies on that agreement for its count.
    auto output = [this]() {
        auto* out = new MutableData(env, depth + 1, layer, Value(0LL, 0));
        out->deterministic = deterministic;
        return out;
    };
    objective = output();
    status = output();
    dualStatus = output();
    for (int j = 0; j < n; ++j) {
        columnValues.push_back(output());
        columnDuals.push_back(output());
    }
    for (int i = 0; i < m; ++i) {
        rowDuals.push_back(output());
        rowValues.push_back(output());
    }
    evaluateFull();
}

// Takes this program out of the environment's count, which would otherwise stay one too high.
LP::~LP() {
    if (unsolved) --env->unsolvedPrograms;
}

// The shared count moves only when the objective goes from defined to undefined or back, so
// repeated failures count once. Write the objective through here, or the count and unsolved drift
// apart.
void LP::setObjective(const Value& value) {
    const bool none = value.undefined != 0;
    if (none != unsolved) env->unsolvedPrograms += none ? 1 : -1;
    unsolved = none;
    objective->setValue(value);
}

bool LP::enabled() const { return !hasCondition || inputs.back()->current.toBool(); }

bool LP::passModel() {
    ++modelsPassed;
    // Only an error counts as a refusal; a model taken with a warning is used.
    rebuildNeeded = passModelTo(*solver) == LpSolver::error;
    return !rebuildNeeded;
}

// Works on the member scratch vectors and leaves the flags and pending lists alone, so it can also
// fill a solver other than the program's own.
int LP::passModelTo(LpSolver& target) {
    const int b = boundaries[2];
    cost.assign(static_cast<std::size_t>(n), 0.0);
    colLower.assign(static_cast<std::size_t>(n), 0.0);
    colUpper.assign(static_cast<std::size_t>(n), 0.0);
    rowLower.assign(static_cast<std::size_t>(m), 0.0);
    rowUpper.assign(static_cast<std::size_t>(m), 0.0);
    for (int j = 0; j < n; ++j) {
        cost[j] = in(j);
        colLower[j] = in(n + 2 * j);
        colUpper[j] = in(n + 2 * j + 1);
    }
    for (int i = 0; i < m; ++i) {
        rowLower[i] = in(3 * n + 2 * i);
        rowUpper[i] = in(3 * n + 2 * i + 1);
    }
    // Row i owns the entries from start[i] up to start[i + 1]. A first row 2, 0, 3 puts 0, 2 into
    // index, 2, 3 into value and makes start 0, 2.
    start.assign(1, 0);
    index.clear();
    value.clear();
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const double a = in(b + i * n + j);
            if (std::fabs(a) < droppedCoefficient) continue;
            index.push_back(j);
            value.push_back(a);
        }
        start.push_back(static_cast<int>(index.size()));
    }
    return target.passModel(n, m, maximize, cost.data(), colLower.data(), colUpper.data(), rowLower.data(),
                            rowUpper.data(), start.data(), index.data(), value.data());
}

void LP::note(int outcome) {
    if (outcome == LpSolver::error) rebuildNeeded = true;
}

// Values are read when they are sent, so an input listed twice just repeats the same call. The
// condition's index lies past the matrix, matches no branch and needs no change in the model.
void LP::applyChanges() {
    const int b = boundaries[2];
    for (int k : changedInputs) {
        if (k < n) {
            note(solver->changeColCost(k, in(k)));
        } else if (k < boundaries[1]) {
            // A change call takes both bounds of a pair, so either input leads to the same column.
            // With n = 2, inputs 4 and 5 both give j = 1.
            const int j = (k - n) / 2;
            note(solver->changeColBounds(j, in(n + 2 * j), in(n + 2 * j + 1)));
        } else if (k < b) {
            const int i = (k - boundaries[1]) / 2;
            note(solver->changeRowBounds(i, in(boundaries[1] + 2 * i), in(boundaries[1] + 2 * i + 1)));
        } else if (k < b + m * n) {
            // With n = 2 and the matrix from 12, input 15 is offset 3, hence row 1, column 1.
            note(solver->changeCoeff((k - b) / n, (k - b) % n, in(k)));
        }
    }
}

void LP::pushAllValues() {
    ++resyncs;
    for (int j = 0; j < n; ++j) note(solver->changeColCost(j, in(j)));
    for (int j = 0; j < n; ++j) note(solver->changeColBounds(j, in(n + 2 * j), in(n + 2 * j + 1)));
    for (int i = 0; i < m; ++i)
        note(solver->changeRowBounds(i, in(boundaries[1] + 2 * i), in(boundaries[1] + 2 * i + 1)));
    // Zeroes are sent too, since the model may still hold an older nonzero coefficient in that
    // place.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) note(solver->changeCoeff(i, j, in(boundaries[2] + i * n + j)));
}

void LP::reportFailure() {
    std::cout << "Warning: LP Solver Status compromised - not updating solution and other values!\n";
    status->setValue(Value(-1LL, 0));
    setObjective(noObjective);
}

void LP::switchOff() {
    status->setValue(Value(switchedOff, 0));
    setObjective(noObjective);
}

// Expects the pending changes to be in the model already, or rebuildNeeded to be set. A change
// refused just before is thus mended by a rebuild in the same evaluation.
void LP::solve() {
    if (rebuildNeeded && !passModel()) {
        reportFailure();
        return;
    }
    ++runs;
    // A warning counts as failure here, unlike in passModel. The run is then not kept for the
    // future.
    if (solver->run() != LpSolver::ok) {
        reportFailure();
        return;
    }
    const int model = solver->modelStatus();
    LpOutcome outcome;
    outcome.status = model == optimalStatus      ? 1
                     : model == infeasibleStatus ? 0
                     : model == unboundedStatus  ? 2
                                                 : -1;
    outcome.objective = solver->objectiveValue();
    outcome.primal = solver->hasPrimalSolution();
    outcome.dual = solver->hasDualSolution();
    // These pointers lead into the solver's storage, so the outcome has to be written and kept
    // before the solver is touched again.
    outcome.columnValues = solver->columnValues();
    outcome.columnDuals = solver->columnDuals();
    outcome.rowValues = solver->rowValues();
    outcome.rowDuals = solver->rowDuals();
    write(outcome);
    solutions.keep(env->currentFuture, outcome);
}

// Takes both fresh and recalled outcomes. Where the run gave no primal or no dual solution, the
// matching outputs keep their earlier values and the arrays are not read.
void LP::write(const LpOutcome& outcome) {
    status->setValue(Value(outcome.status, 0));
    setObjective(outcome.status == 1 ? Value(outcome.objective, 0) : noObjective);
    for (int j = 0; j < n; ++j) {
        if (outcome.primal) columnValues[j]->setValue(Value(outcome.columnValues[j], 0));
        if (outcome.dual) columnDuals[j]->setValue(Value(outcome.columnDuals[j], 0));
    }
    for (int i = 0; i < m; ++i) {
        if (outcome.primal) rowValues[i]->setValue(Value(outcome.rowValues[i], 0));
        if (outcome.dual) rowDuals[i]->setValue(Value(outcome.rowDuals[i], 0));
    }
    dualStatus->setValue(Value(outcome.dual));
}

bool LP::recallRun() {
    // Only a program whose inputs move between the futures is evaluated future by future.
    if (deterministic || env->layerCount == 1) return false;
    // The store is sized on first use and again when the number of futures changes.
    if (solutions.futures() != env->futureCount) solutions.size(env->futureCount, inputs.data(), inputs.size(), n, m);
    LpOutcome outcome;
    if (!solutions.recall(env->currentFuture, outcome)) return false;
    if (isHeldBack.size() != inputs.size()) isHeldBack.assign(inputs.size(), 0);
    // The solver has not seen these changes, so they must outlive the clearing below. The marks
    // keep an input that changes in many futures from being listed more than once.
    for (int k : changedInputs) {
        if (isHeldBack[static_cast<std::size_t>(k)] != 0) continue;
        isHeldBack[static_cast<std::size_t>(k)] = 1;
        heldBack.push_back(k);
    }
    changedInputs.clear();
    ++recalled;
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    checkRecalled(outcome);
#endif
    write(outcome);
    return true;
}

#ifdef ZENTRIVOX_CHECK_FAST_PATHS
void LP::checkRecalled(const LpOutcome& kept) {
    // A solver of its own, given the program afresh: the program's solver keeps its state.
    if (!checker) checker = std::make_unique<LpSolver>();
    auto fail = [this](const std::string& what) { FastPathChecks::fail("kept run of a linear program", this, what); };
    if (passModelTo(*checker) == LpSolver::error || checker->run() != LpSolver::ok)
        fail("the solver refuses the program a run was kept for");
    const int model = checker->modelStatus();
    const long long code = model == optimalStatus      ? 1
                           : model == infeasibleStatus ? 0
                           : model == unboundedStatus  ? 2
                                                       : -1;
    // The tolerance is relative above 1 and absolute below: an objective of 2000 may differ by
    // 2e-6, one of 0.5 by 1e-9. Without an optimum only the statuses are compared.
    const double solved = checker->objectiveValue();
    // Runs from other bases may part in the last digits of what they solve.
    const bool sameObjective = code != 1 || std::fabs(solved - kept.objective) <=
                                                    checkedTolerance * std::max(1.0, std::fabs(solved));
    if (code != kept.status || !sameObjective)
        fail("in future " + std::to_string(env->currentFuture) + " the kept run has status " +
             std::to_string(kept.status) + " and objective " + std::to_string(kept.objective) +
             ", the solver status " + std::to_string(code) + " and objective " + std::to_string(solved));
}
#endif

void LP::takeHeldBack() {
    for (int k : heldBack) {
        // Without this reset, recallRun would skip the input next time and its change would be
        // lost to the solver.
        isHeldBack[static_cast<std::size_t>(k)] = 0;
        changedInputs.push_back(k);
    }
    heldBack.clear();
}

Value LP::evaluate(bool full) {
    if (full) return evaluateFull();
    if (!enabled()) {
        switchOff();
        // While off, changes stay listed for the next switch-on. The flag replaces the list once
        // it grows too long.
        if (changedInputs.size() > keptChanges) {
            resyncNeeded = true;
            changedInputs.clear();
        }
        return ownValue;
    }
    // Must come before takeHeldBack, because a recalled run leaves the solver's model behind and
    // its changes waiting.
    if (recallRun()) return ownValue;
    takeHeldBack();
    if (rebuildNeeded) {
        // The rebuild in solve reads every input afresh, which makes the listed changes and a due
        // resync needless.
        changedInputs.clear();
        resyncNeeded = false;
        solve();
        return ownValue;
    }
    // With n = 2 and m = 3, five changes are still sent singly; six lead to a push of every value.
    if (resyncNeeded || changedInputs.size() > static_cast<std::size_t>(n) + static_cast<std::size_t>(m))
        return resync();
    applyChanges();
    changedInputs.clear();
    solve();
    return ownValue;
}

Value LP::evaluateFull() {
    // Moving the waiting changes over before clearing also resets their marks in isHeldBack.
    takeHeldBack();
    changedInputs.clear();
    solutions.forget();
    resyncNeeded = false;
    // The model is passed even while the condition is false, so a later switch-on has a model to
    // change.
    if (!passModel())
        throw std::runtime_error(std::string("LP SubSolver Cannot Be Initialized. Please report error 800 to ") +
                                 supportContact + "!");
    if (enabled())
        solve();
    else
        switchOff();
    return ownValue;
}

void LP::resultLeaves(std::vector<Term*>& leaves) const {
    appendLeaves({status, objective, dualStatus}, leaves);
    for (const std::vector<MutableData*>* outputs : {&columnValues, &columnDuals, &rowValues, &rowDuals})
        appendLeaves(*outputs, leaves);
}

Value LP::resync() {
    changedInputs.clear();
    resyncNeeded = false;
    pushAllValues();
    solve();
    return ownValue;
}

}  // namespace Vekton_Impl
