// Sub-solver terms under single-input changes: a 50 x 50 linear program and a
// 50 x 50 dense equation system, built through the environment's factories
// over decision variables. A change sets one variable (a cost or a matrix
// coefficient; for the system a matrix entry or a right-hand-side entry) and
// propagates; the program passes that one change to the solver it keeps and
// re-solves from the last solution, the system refactorises (coefficient) or
// re-solves one right-hand side with the held factorisation. A rebuild is a
// full evaluation of the same term: the model made afresh from every input
// and solved from scratch. `check` compares the outputs after the timed
// changes with a full evaluation of the same state.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/mutable_data.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/lp_term.h"
#include "structures/lu_fact.h"
#include "structures/sub_solver_wrapper.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

constexpr int size = 50;
// Each measurement repeats its operation for at least this long.
constexpr double minSeconds = 0.5;

TermWrapper* constant(Env& env, double x) { return env.makeConstant(Value(x, 0)); }

// A decision variable on [low, high] starting at start, recorded as movable.
TermWrapper* variable(Env& env, double low, double high, double start, std::vector<VariableTerm*>& moved) {
    TermWrapper* h = env.makeVariable(Vekton_Impl::continuousKind, low, high, true, start);
    moved.push_back(static_cast<VariableTerm*>(h->main));
    return h;
}

// Times `operation` for at least minSeconds; returns operations per second.
template <class Operation>
double rate(Operation operation) {
    return 1 / bench::secondsPerCall(minSeconds, operation);
}

std::string format(double x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", x);
    return buffer;
}

// Reads every output of the term (a term's outputs hold its results).
template <class Outputs>
std::vector<double> read(const Outputs& outputs) {
    std::vector<double> values;
    for (const auto* out : outputs) values.push_back(out->current.toDouble());
    return values;
}

bool same(const std::vector<double>& a, const std::vector<double>& b, double tolerance) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance * std::fmax(1.0, std::fabs(b[i])))) return false;
    return a.size() == b.size();
}

// max c.x  s.t.  A x <= b, 0 <= x <= 10, with c in [1, 10], A in [0.5, 5],
// b in [50, 100]: feasible and bounded whatever the coefficients.
void linearProgram(bench::Table& table) {
    Env env(false);
    bench::FastRandom random(2024);
    std::vector<VariableTerm*> moved;
    std::vector<TermWrapper*> costs, columnBounds, rowBounds;
    std::vector<std::vector<TermWrapper*>> matrix(size);
    for (int j = 0; j < size; ++j) {
        costs.push_back(variable(env, 1, 10, random.uniform(1, 10), moved));
        columnBounds.push_back(constant(env, 0));
        columnBounds.push_back(constant(env, 10));
    }
    for (int i = 0; i < size; ++i) {
        rowBounds.push_back(constant(env, -1e20));
        rowBounds.push_back(constant(env, random.uniform(50, 100)));
        for (int j = 0; j < size; ++j) matrix[i].push_back(variable(env, 0.5, 5, random.uniform(0.5, 5), moved));
    }
    Vekton_Impl::LP* lp = env.lp(costs, columnBounds, rowBounds, matrix, true, nullptr)->main;
    env.allocateChangeStacks();
    const double changes = rate([&] {
        moved[random.below(moved.size())]->setValue(random.uniform(1, 5));
        env.propagate();
    });
    const long long rebuiltWhileChanging = lp->modelsPassed - 1;
    const std::vector<double> incremental = read(lp->columnValues);
    const double objective = lp->objective->current.toDouble();
    const double rebuilds = rate([&] { lp->evaluate(true); });
    const bool ok = same(incremental, read(lp->columnValues), 1e-6) &&
                    std::fabs(objective - lp->objective->current.toDouble()) <= 1e-6 * std::fabs(objective);
    table.add({"LP 50 x 50, one cost or coefficient", format(changes), format(rebuilds), format(changes / rebuilds),
               std::to_string(rebuiltWhileChanging), ok ? "ok" : "MISMATCH"});
    if (!ok) std::exit(1);
}

// A x_j = b_j with A diagonally dominant, two right-hand sides.
void equationSystem(bench::Table& table) {
    Env env(false);
    bench::FastRandom random(7);
    std::vector<VariableTerm*> coefficients, entries;
    std::vector<std::vector<TermWrapper*>> matrix(size), rhs(2);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            matrix[i].push_back(
                variable(env, -1, i == j ? 200 : 1, i == j ? 100 : random.uniform(-1, 1), coefficients));
    for (auto& b : rhs)
        for (int i = 0; i < size; ++i) b.push_back(variable(env, -10, 10, random.uniform(-10, 10), entries));
    Vekton_Impl::LUFact* system = env.equationSystem(matrix, rhs, nullptr)->main;
    env.allocateChangeStacks();
    auto change = [&](std::vector<VariableTerm*>& moved, double low, double high) {
        return rate([&] {
            moved[random.below(moved.size())]->setValue(random.uniform(low, high));
            env.propagate();
        });
    };
    const double coefficientChanges = change(coefficients, -1, 1);
    const double rhsChanges = change(entries, -10, 10);
    const std::vector<double> incremental = read(system->solutions[0]);
    const double rebuilds = rate([&] { system->evaluate(true); });
    const bool ok = same(incremental, read(system->solutions[0]), 1e-9);
    table.add({"dense system 50 x 50, one coefficient", format(coefficientChanges), format(rebuilds),
               format(coefficientChanges / rebuilds), "-", ok ? "ok" : "MISMATCH"});
    table.add({"dense system 50 x 50, one rhs entry", format(rhsChanges), format(rebuilds),
               format(rhsChanges / rebuilds), "-", ok ? "ok" : "MISMATCH"});
    if (!ok) std::exit(1);
}

}  // namespace

int main() {
    std::printf("Sub-solvers: one input changed and propagated, against a rebuild of the same term.\n\n");
    bench::Table table({"term", "changes/s", "rebuilds/s", "speed-up", "rebuilds among changes", "check"});
    linearProgram(table);
    equationSystem(table);
    table.print();
    return 0;
}
