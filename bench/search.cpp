// Search quality on small fixed problems whose optimum is known: the objective
// the environment's solve reaches within fixed time budgets and its gap to
// the optimum, which the benchmark computes exactly by its own means.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Wall-clock budgets of one solve, in seconds.
const double budgets[] = {0.1, 0.5, 2.0};

TermWrapper* constant(Env& env, long long x) { return env.makeConstant(Value(x, 0)); }
TermWrapper* constant(Env& env, double x) { return env.makeConstant(Value(x, 0)); }
TermWrapper* binary(Env& env) { return env.makeVariable(Vekton_Impl::ordinalKind, 0, 1, false, 0); }
TermWrapper* sum(Env& env, const std::vector<TermWrapper*>& terms) { return env.aggregate(Vekton::Sum, terms); }
TermWrapper* product(Env& env, TermWrapper* a, TermWrapper* b) { return env.aggregate(Vekton::Product, {a, b}); }

// A problem: its optimum and a builder that makes the model in an
// environment and sets its objective.
struct Problem {
    std::string name;
    bool maximize;
    double optimum;
    std::function<void(Env&)> build;
};

// 0-1 knapsack of 40 items, capacity 40 % of the total weight; the optimum
// comes from the dynamic programme over capacities.
Problem knapsack() {
    constexpr int n = 40;
    bench::FastRandom random(31);
    std::vector<long long> weight(n), value(n);
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        weight[i] = 10 + static_cast<long long>(random.below(51));
        value[i] = 10 + static_cast<long long>(random.below(91));
        total += weight[i];
    }
    const long long capacity = total * 2 / 5;
    std::vector<long long> best(static_cast<std::size_t>(capacity) + 1, 0);
    for (int i = 0; i < n; ++i)
        for (long long c = capacity; c >= weight[i]; --c)
            best[c] = std::max(best[c], best[c - weight[i]] + value[i]);
    return {"0-1 knapsack, 40 items", true, static_cast<double>(best[capacity]), [=](Env& env) {
                std::vector<TermWrapper*> weights, values;
                for (int i = 0; i < n; ++i) {
                    TermWrapper* x = binary(env);
                    weights.push_back(product(env, x, constant(env, weight[i])));
                    values.push_back(product(env, x, constant(env, value[i])));
                }
                env.enforceLeq(sum(env, weights), constant(env, capacity), "capacity");
                env.objective = sum(env, values);
            }};
}

// min sum_i (x_i - a_i)^2 + sum_i (x_i - x_(i+1))^2 over 20 continuous
// variables in [-10, 10]; the optimum solves (I + L) x = a, L the Laplacian
// of the path, and lies inside the box.
Problem quadratic() {
    constexpr int n = 20;
    bench::FastRandom random(32);
    Eigen::VectorXd a(n);
    for (int i = 0; i < n; ++i) a[i] = random.uniform(-5, 5);
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n, n);
    for (int i = 0; i + 1 < n; ++i) {
        m(i, i) += 1;
        m(i + 1, i + 1) += 1;
        m(i, i + 1) -= 1;
        m(i + 1, i) -= 1;
    }
    const Eigen::VectorXd x = m.ldlt().solve(a);
    double optimum = (x - a).squaredNorm();
    for (int i = 0; i + 1 < n; ++i) optimum += (x[i] - x[i + 1]) * (x[i] - x[i + 1]);
    return {"continuous quadratic, 20 vars", false, optimum, [=](Env& env) {
                std::vector<TermWrapper*> xs, squares;
                TermWrapper* minusOne = constant(env, -1.0);
                for (int i = 0; i < n; ++i)
                    xs.push_back(env.makeVariable(Vekton_Impl::continuousKind, -10, 10, false, 0));
                for (int i = 0; i < n; ++i) {
                    TermWrapper* d = sum(env, {xs[i], constant(env, -a[i])});
                    squares.push_back(product(env, d, d));
                }
                for (int i = 0; i + 1 < n; ++i) {
                    TermWrapper* d = sum(env, {xs[i], product(env, xs[i + 1], minusOne)});
                    squares.push_back(product(env, d, d));
                }
                env.objective = sum(env, squares);
            }};
}

// Assignment of 8 workers to 8 tasks with 0-1 variables, one task per worker
// and one worker per task; the optimum comes from the dynamic programme over
// subsets of tasks.
Problem assignment() {
    constexpr int n = 8;
    bench::FastRandom random(33);
    std::vector<std::vector<long long>> cost(n, std::vector<long long>(n));
    for (auto& row : cost)
        for (long long& c : row) c = 1 + static_cast<long long>(random.below(99));
    const long long none = std::numeric_limits<long long>::max();
    std::vector<long long> best(1u << n, none);
    best[0] = 0;
    for (unsigned used = 0; used < (1u << n); ++used) {
        if (best[used] == none) continue;
        const int worker = __builtin_popcount(used);
        if (worker == n) continue;
        for (int task = 0; task < n; ++task)
            if (!(used & (1u << task)))
                best[used | (1u << task)] = std::min(best[used | (1u << task)], best[used] + cost[worker][task]);
    }
    return {"assignment, 8x8 0-1 vars", false, static_cast<double>(best[(1u << n) - 1]), [=](Env& env) {
                std::vector<std::vector<TermWrapper*>> x(n, std::vector<TermWrapper*>(n));
                std::vector<TermWrapper*> costs;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        x[i][j] = binary(env);
                        costs.push_back(product(env, x[i][j], constant(env, cost[i][j])));
                    }
                TermWrapper* one = constant(env, 1LL);
                for (int i = 0; i < n; ++i) {
                    std::vector<TermWrapper*> row, column;
                    for (int j = 0; j < n; ++j) {
                        row.push_back(x[i][j]);
                        column.push_back(x[j][i]);
                    }
                    env.enforceEq(sum(env, row), one, "worker " + std::to_string(i));
                    env.enforceEq(sum(env, column), one, "task " + std::to_string(i));
                }
                env.objective = sum(env, costs);
            }};
}

// Seeds of the repeated solves: the environment's default and two others.
const int seeds[] = {12177, 1, 2};

// One solve of a fresh model within `budget` seconds.
struct Run {
    double reached = 0;
    bool feasible = false;
    double evaluationsPerSecond = 0;
};

Run solve(const Problem& problem, double budget, int seed) {
    auto env = std::make_unique<Env>(false);
    env->seed(seed);
    problem.build(*env);
    // The solve's own progress text is not part of the figures.
    std::ostringstream discarded;
    std::streambuf* const saved = std::cout.rdbuf(discarded.rdbuf());
    const double start = bench::now();
    Run run;
    run.reached = env->optimize(budget, Value(problem.maximize ? 1e20 : -1e20, 0), problem.maximize);
    const double seconds = bench::now() - start;
    std::cout.rdbuf(saved);
    run.feasible = env->status != Vekton::infeasibleSolution && env->status != Vekton::malformed;
    run.evaluationsPerSecond = static_cast<double>(env->evaluationCount) / seconds;
    return run;
}

}  // namespace

int main() {
    bench::Table table({"problem", "optimum", "budget s", "reached (median)", "gap % median", "gap % worst",
                        "feasible", "evaluations/s"});
    constexpr int runs = static_cast<int>(sizeof seeds / sizeof seeds[0]);
    for (const Problem& problem : {knapsack(), quadratic(), assignment()}) {
        for (double budget : budgets) {
            std::vector<double> gaps, reached;
            double evaluations = 0;
            int feasible = 0;
            for (int seed : seeds) {
                const Run run = solve(problem, budget, seed);
                evaluations += run.evaluationsPerSecond / runs;
                if (!run.feasible) continue;
                ++feasible;
                reached.push_back(run.reached);
                const double gap = std::fabs(problem.optimum - run.reached) / std::max(1.0, std::fabs(problem.optimum));
                gaps.push_back(100 * gap);
            }
            std::sort(gaps.begin(), gaps.end());
            std::sort(reached.begin(), reached.end());
            const bool any = !gaps.empty();
            table.add({problem.name, bench::fmt(problem.optimum, 6), bench::fmt(budget),
                       any ? bench::fmt(reached[reached.size() / 2], 6) : "-",
                       any ? bench::fixed(gaps[gaps.size() / 2], 3) : "-", any ? bench::fixed(gaps.back(), 3) : "-",
                       std::to_string(feasible) + "/" + std::to_string(runs), bench::fmt(evaluations)});
        }
    }
    std::printf("Search: one solve of a fresh model per budget and seed (%d seeds); gaps over the feasible solves.\n\n",
                runs);
    table.print();
    return 0;
}
