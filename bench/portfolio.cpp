// A search move of the portfolio model: ten normal returns r_i, ten holdings
// x_i, the loss -sum_i r_i x_i and its conditional value at risk (the mean
// of the worst 5%) over the scenario slots, with the expected-return
// constraint sum_i m_i x_i >= 0.07. A move sets one holding and evaluates
// the scenario slots (what the search does per move); the figure is moves
// per second at 300 slots. After the timed moves the tail mean over the
// slots must equal a direct recomputation from the slots' samples.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

constexpr int assets = 10;
constexpr double minSeconds = 0.5;

struct Model {
    std::vector<TermWrapper*> returns, holdings;
    TermWrapper* cvar = nullptr;
};

Model build(Env& env) {
    Model model;
    std::vector<TermWrapper*> gains, expected;
    for (int i = 0; i < assets; ++i) {
        const double mean = 0.02 + 0.01 * i;
        model.returns.push_back(env.normal(mean, 0.05 + 0.025 * i));
        model.holdings.push_back(env.makeVariable(Vekton_Impl::continuousKind, 0, 1, true, 1));
        gains.push_back(env.aggregate(Vekton::Product, {model.returns.back(), model.holdings.back()}));
        expected.push_back(env.aggregate(Vekton::Product, {env.makeConstant(Value(mean, 0)), model.holdings.back()}));
    }
    TermWrapper* minusOne = env.makeConstant(Value(-1LL, 0));
    TermWrapper* loss = env.aggregate(Vekton::Product, {env.aggregate(Vekton::Sum, gains), minusOne});
    model.cvar = env.aggregateCvar(loss, 0.05, true);
    env.enforceGeq(env.aggregate(Vekton::Sum, expected), env.makeConstant(Value(0.07, 0)), "target");
    env.allocateChangeStacks();
    return model;
}

// The mean of the worst 5% of the losses over the slots (at least two), from the samples.
double directTail(const Env& env, const Model& model) {
    std::vector<double> losses;
    for (int s = 0; s < env.sampledCount; ++s) {
        double loss = 0;
        for (int i = 0; i < assets; ++i)
            loss -= model.returns[i]->scenarioTerms[s]->current.toDouble() *
                    model.holdings[i]->main->current.toDouble();
        losses.push_back(loss);
    }
    std::sort(losses.begin(), losses.end(), std::greater<double>());
    const int count = std::max(static_cast<int>(env.sampledCount * 0.05), 1) + 1;
    double sum = 0;
    for (int k = 0; k < count; ++k) sum += losses[k];
    return sum / count;
}

}  // namespace

int main() {
    bench::Table table({"futures", "slots", "assets", "moves/s", "us/move", "check"});
    auto env = std::make_unique<Env>(true);
    env->futureCount = 100000;
    const Model model = build(*env);
    bench::FastRandom random(3);
    const double secondsPerMove = bench::secondsPerCall(minSeconds, [&] {
        env->setVariable(static_cast<int>(random.below(assets)), random.uniform(0, 1));
        env->evaluate(true);
    });
    const double expected = directTail(*env, model);
    const double reached = model.cvar->scenarioTerms[0]->current.toDouble();
    const bool consistent = std::fabs(reached - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
    table.add({std::to_string(env->futureCount), std::to_string(env->sampledCount), std::to_string(assets),
               bench::fmt(1 / secondsPerMove), bench::fmt(secondsPerMove * 1e6), consistent ? "ok" : "MISMATCH"});
    table.print();
    return consistent ? EXIT_SUCCESS : EXIT_FAILURE;
}
