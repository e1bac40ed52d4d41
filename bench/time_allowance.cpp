// Solves against their time limits: for each model and a limit of 0.1, 1
// and 2 s, the wall time of one minimize (or maximize) on a freshly built
// model, one full evaluation of that model (every term over every future,
// from scratch; measured at the start and at the returned plan, the longer
// counts: over futures its cost depends on the plan), and the solve's time
// as a ratio of its allowance, the limit plus that one full evaluation. A second table times
// a full evaluation of conditional values at risk and quantiles over
// distinct and over tied futures.
//
// Not run by the tests or CI: `build-bench/bench/zentrivox_bench_time_allowance`
// after `bash bench/run.sh`, or directly from a Release build; the argument
// `solves` or `selection` prints one table only; after `solves`, a text keeps
// the models whose names contain it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/env.h"
#include "api/solve.h"
#include "api/sub_models.h"
#include "api/sub_solvers.h"
#include "api/term_operators.h"
#include "api/user_callbacks.h"
#include "bench_support.h"
#include "engine/env.h"

namespace {

using Vekton::Env;
using Vekton::Term;

// A user evaluator that takes 10 ms per evaluation.
class SlowSum : public Vekton::UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double total = 0;
        for (double v : inputs) total += v;
        return total;
    }
    bool incremental() override { return false; }
};

// A model ready to solve: its objective and sense, and what keeps it alive.
struct Model {
    Term objective;
    bool maximize = false;
    std::vector<std::shared_ptr<void>> keep;
};

struct Kind {
    std::string name;
    bool stochastic;
    int futures;
    std::function<Model(Env&)> build;
};

// sum_i (x_i - i mod 7)^2 over n continuous x_i in [0, 10]: four terms per variable.
Model squares(Env& env, int n) {
    std::vector<Term> parts;
    parts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) parts.push_back(env.sqr(env.continuous(0, 10, 5.0) - (i % 7)));
    return {env.sum(parts), false, {}};
}

// n items with values and weights from a fixed sequence, half of the total weight as capacity.
Model knapsack(Env& env, int n) {
    bench::FastRandom random(17);
    std::vector<Term> values, weights;
    double capacity = 0;
    for (int i = 0; i < n; ++i) {
        const Term x = env.ordinal(0, 1, 0);
        const double weight = 1 + static_cast<double>(random.below(100));
        capacity += weight / 2;
        values.push_back(x * (1 + static_cast<double>(random.below(100))));
        weights.push_back(x * weight);
    }
    env.enforce_leq(env.sum(weights), capacity, "capacity");
    return {env.sum(values), true, {}};
}

// Five products ordered before their uniform demands are known: the profit
// per future; every future's profit is 0 at the start (nothing ordered).
Term newsvendorProfit(Env& env) {
    std::vector<Term> parts;
    for (int k = 0; k < 5; ++k) {
        const Term demand = env.discrete_uniform(0, 100 + 20 * k);
        const Term order = env.continuous(0, 200, 0.0);
        parts.push_back((order - env.max_0(order - demand)) * (3 + k) - order * 2);
    }
    return env.sum(parts);
}

Model meanProfit(Env& env) { return {env.aggregate_mean(newsvendorProfit(env)), true, {}}; }

Model riskProfit(Env& env) { return {env.aggregate_cvar(newsvendorProfit(env), 0.1, false), true, {}}; }

Model slowDeterministic(Env& env) {
    auto evaluator = std::make_shared<SlowSum>();
    std::vector<Term> inputs;
    for (int i = 0; i < 3; ++i) inputs.push_back(env.sqr(env.continuous(-1, 1, 0.9) - 0.1 * i));
    return {env.user_defined_term(inputs, *evaluator), false, {evaluator}};
}

Model slowStochastic(Env& env) {
    auto evaluator = std::make_shared<SlowSum>();
    std::vector<Term> inputs;
    for (int i = 0; i < 3; ++i) inputs.push_back(env.sqr(env.continuous(-1, 1, 0.9) - env.continuous_uniform(0, 0.2)));
    return {env.aggregate_mean(env.user_defined_term(inputs, *evaluator)), false, {evaluator}};
}

// Capacity x bought ahead at 1 per unit; in each future the demand left
// over is covered by the cheaper of two sources with limited amounts (an LP
// per future).
Model lpPerFuture(Env& env) {
    const Term x = env.continuous(0, 100, 0.0);
    const Term shortfall = env.max_0(env.discrete_uniform(0, 100) - x);
    const Term zero = env.convert(0.0);
    const Term big = env.convert(1e9);
    Vekton::LP lp = env.lp({env.convert(2.0), env.convert(3.0)}, {zero, env.convert(60.0), zero, big},
                           {shortfall, big}, {{env.convert(1.0), env.convert(1.0)}}, false);
    return {x + env.aggregate_mean(lp.get_objective()), false, {}};
}

// A linear arrangement: the element at position i costs |element - (n - 1 - i)| times its weight.
Model arrangement(Env& env) {
    const int n = 500;
    Vekton::Permutation p = env.permutation(n);
    std::vector<Term> costs;
    for (int i = 0; i < n; ++i) costs.push_back(env.abs(p.get_permutation(i) - (n - 1 - i)) * (1 + i % 5));
    return {env.sum(costs), false, {}};
}

// Seconds of one full evaluation: every value over every future recomputed.
double fullEvaluation(Env& env) {
    Vekton_Impl::Env* impl = env.impl();
    impl->allocateChangeStacks();
    double best = 1e300;
    for (int k = 0; k < 2; ++k) {
        const double start = bench::now();
        impl->evaluate(false);
        impl->refreshValues();
        best = std::min(best, bench::now() - start);
    }
    return best;
}

void solveRows(const std::vector<Kind>& kinds, const std::string& only) {
    std::printf("| model | futures | limit s | full evaluation s | solve s | allowance s | solve / allowance |\n");
    std::printf("| ----- | ------: | ------: | ----------------: | ------: | ----------: | ----------------: |\n");
    double worst = 0;
    for (const Kind& kind : kinds) {
        if (kind.name.find(only) == std::string::npos) continue;
        for (double limit : {0.1, 1.0, 2.0}) {
            Env env(kind.stochastic);
            if (kind.stochastic) env.set_stochastic_parameters(kind.futures, 0);
            env.seed(3);
            const Model model = kind.build(env);
            const double before = fullEvaluation(env);
            const double start = bench::now();
            if (model.maximize)
                Vekton::maximize(env, model.objective, limit);
            else
                Vekton::minimize(env, model.objective, limit);
            const double took = bench::now() - start;
            const double full = std::max(before, fullEvaluation(env));
            const double ratio = took / (limit + full);
            worst = std::max(worst, ratio);
            std::printf("| %s | %d | %.1f | %.3f | %.3f | %.3f | %.2f |\n", kind.name.c_str(),
                        kind.stochastic ? kind.futures : 1, limit, full, took, limit + full, ratio);
            std::fflush(stdout);
            env.end();
        }
    }
    std::printf("\nLargest solve / allowance: %.2f\n", worst);
}

// Seconds of a full evaluation of one statistic over n futures of values
// that are distinct (uniform draws moved up by 1) or tied (nine in ten
// futures 0): the same terms, only the shift differs.
double statisticSeconds(int futures, bool tied, bool quantile) {
    Env env(true);
    env.set_stochastic_parameters(futures, 0);
    env.seed(5);
    const Term values = env.max_0(env.continuous_uniform(0, 1) - (tied ? 0.9 : -1.0));
    const Term statistic =
            quantile ? env.aggregate_quantile(values, 0.05, false) : env.aggregate_cvar(values, 0.1, false);
    (void)statistic;
    const double seconds = fullEvaluation(env);
    env.end();
    return seconds;
}

void selectionRows() {
    std::printf("| statistic | futures | distinct s | tied s | tied / distinct |\n");
    std::printf("| --------- | ------: | ---------: | -----: | --------------: |\n");
    for (int futures : {100000, 1000000}) {
        for (bool quantile : {false, true}) {
            const double distinct = statisticSeconds(futures, false, quantile);
            const double tied = statisticSeconds(futures, true, quantile);
            std::printf("| %s | %d | %.4f | %.4f | %.2f |\n", quantile ? "quantile 0.05" : "CVaR 0.1", futures,
                        distinct, tied, tied / distinct);
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const std::vector<Kind> kinds = {
            {"sum of squares, 10^6 terms", false, 1, [](Env& env) { return squares(env, 250000); }},
            {"sum of squares, 5*10^6 terms", false, 1, [](Env& env) { return squares(env, 1250000); }},
            {"knapsack, 10^6 items", false, 1, [](Env& env) { return knapsack(env, 1000000); }},
            {"newsvendor mean", true, 1000, meanProfit},
            {"newsvendor mean", true, 10000, meanProfit},
            {"newsvendor mean", true, 100000, meanProfit},
            {"newsvendor CVaR", true, 1000, riskProfit},
            {"newsvendor CVaR", true, 10000, riskProfit},
            {"newsvendor CVaR", true, 100000, riskProfit},
            {"10 ms user term", false, 1, slowDeterministic},
            {"10 ms user term, mean", true, 20, slowStochastic},
            {"LP per future, mean", true, 1000, lpPerFuture},
            {"permutation of 500", false, 1, arrangement},
    };
    if (only != "solves") selectionRows();
    if (only.empty()) std::printf("\n");
    if (only != "selection") solveRows(kinds, argc > 2 ? argv[2] : "");
}
