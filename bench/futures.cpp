// Evaluation over the futures: one decision-variable change evaluated over
// every future (the layered evaluation of Env.evaluate and of store reads)
// and over the scenario slots (what a search move costs), for a stochastic
// model of about 10^3 terms per future built through the model-building
// operations; and the search's evaluations per second minimising that model.
//
// The model: k random data r_j (uniform), n decision variables x_i, the
// products p_i = x_i * r_(i mod k), their sum s, and the mean of s over the
// futures on layer 1. Every product depends on random data, so each future
// re-evaluates all of them and the sum. After the timed evaluations the mean
// must equal a direct recomputation from the random data's samples. The
// last row draws the data from Bernoulli(0.3) instead of uniformly: from
// one future to the next a datum keeps its value as often as not, so the
// products that move differ between futures.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/future_values.h"
#include "core/term.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "stochastic/mean.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

constexpr int randomCount = 10;
constexpr int variableCount = 999;
constexpr double minSeconds = 0.3;
constexpr double searchSeconds = 1.0;
constexpr int searchFutures = 1000;  // the search is timed at this many futures and fewer
constexpr int changedPerSlot = 2;    // a move changes one product and the sum in each slot

struct Model {
    std::vector<TermWrapper*> data;  // the random data, in order
    TermWrapper* mean = nullptr;     // mean of the sum over the futures (layer 1)
};

Model build(Env& env, bool bernoulli) {
    Model model;
    for (int j = 0; j < randomCount; ++j)
        model.data.push_back(bernoulli ? env.bernoulli(0.3) : env.continuousUniform(0, 1));
    std::vector<TermWrapper*> products;
    for (int i = 0; i < variableCount; ++i) {
        TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1);
        products.push_back(env.aggregate(Vekton::Product, {x, model.data[i % randomCount]}));
    }
    TermWrapper* sum = env.aggregate(Vekton::Sum, products);
    Vekton_Impl::Term* scenarioMean = env.makeAggregate(Vekton::Mean, env.scenarioEnv.get(), sum->scenarioTerms);
    model.mean = env.reduceOverFutures(
        sum->main, 1,
        [&](int store) {
            return new Vekton_Impl::ScenarioTransductor(&env, 1, store, Vekton_Impl::Mean::reduceFutures);
        },
        scenarioMean);
    env.allocateChangeStacks();
    return model;
}

// The mean of the sum over all futures, from the samples and the variables.
double directMean(const Env& env) {
    double total = 0;
    for (int f = 0; f < env.futureCount; ++f) {
        for (int i = 0; i < variableCount; ++i) {
            const Vekton_Impl::FutureValues& store = env.stochasticStores[static_cast<std::size_t>(i % randomCount)];
            total += env.variableTerms[static_cast<std::size_t>(i)]->current.toDouble() *
                     store.values[static_cast<std::size_t>(f)].toDouble();
        }
    }
    return total / env.futureCount;
}

struct Figures {
    double secondsPerFull = 0;     // one change evaluated over every future
    double secondsPerSampled = 0;  // one change evaluated over the scenario slots
    double searchRate = 0;         // search evaluations per second minimising the mean
    int slots = 0;                 // scenario slots
    long long heapGrowth = 0;      // bytes taken by the evaluations after the first
    bool consistent = false;
};

Figures measure(int futures, bool bernoulli) {
    Figures f;
    auto env = std::make_unique<Env>(true);
    env->futureCount = futures;
    const Model model = build(*env, bernoulli);
    bench::FastRandom random(7);

    env->setVariable(0, 2.0);
    env->evaluate(false);  // the first evaluation sizes the stores
    int runs = 0;
    double elapsed = 0;
    do {
        // Setting a variable also queues work in the scenario environment,
        // which only a sampled evaluation does: the heap is read around the
        // evaluation over the futures alone.
        env->setVariable(static_cast<int>(random.below(variableCount)), random.uniform(0, 10));
        const std::size_t heapBefore = bench::heapInUse();
        const double start = bench::now();
        env->evaluate(false);
        elapsed += bench::now() - start;
        f.heapGrowth += static_cast<long long>(bench::heapInUse()) - static_cast<long long>(heapBefore);
        ++runs;
    } while (elapsed < minSeconds && runs < 50);
    f.secondsPerFull = elapsed / runs;
    const double expected = directMean(*env);
    f.consistent = std::fabs(model.mean->main->current.toDouble() - expected) <= 1e-9 * std::fabs(expected);

    f.slots = env->sampledCount;
    f.secondsPerSampled = bench::secondsPerCall(minSeconds, [&] {
        env->setVariable(static_cast<int>(random.below(variableCount)), random.uniform(0, 10));
        env->evaluate(true);
    });

    if (futures > searchFutures) return f;
    auto* objective = new TermWrapper(env.get());
    objective->main = model.mean->main;
    objective->scenarioTerms = model.mean->scenarioTerms;
    env->objective = objective;
    const std::int64_t evaluationsBefore = env->evaluationCount;
    const double start = bench::now();
    env->optimize(searchSeconds, DataStructures::Value(-1e20, 0), false);
    f.searchRate = static_cast<double>(env->evaluationCount - evaluationsBefore) / (bench::now() - start);
    return f;
}

}  // namespace

int main() {
    const int terms = variableCount + 1;
    bench::Table table({"futures", "terms/future", "full eval ms", "ns/future", "ns/term/future",
                        "heap growth B", "sampled move us (300 slots)", "ns/changed term/slot", "search evals/s", "check"});
    bool allConsistent = true;
    struct Row {
        int futures;
        bool bernoulli;
    };
    for (const Row row : {Row{1000, false}, Row{10000, false}, Row{100000, false}, Row{10000, true}}) {
        const int futures = row.futures;
        const Figures f = measure(futures, row.bernoulli);
        allConsistent = allConsistent && f.consistent;
        const double perFuture = f.secondsPerFull / futures * 1e9;
        table.add({std::to_string(futures) + (row.bernoulli ? " bernoulli" : ""), std::to_string(terms), bench::fmt(f.secondsPerFull * 1e3),
                   bench::fmt(perFuture), bench::fixed(perFuture / terms, 1), std::to_string(f.heapGrowth),
                   bench::fmt(f.secondsPerSampled * 1e6),
                   bench::fixed(f.secondsPerSampled * 1e9 / (changedPerSlot * f.slots), 1), futures <= searchFutures ? bench::fmt(f.searchRate) : "-",
                   f.consistent ? "ok" : "MISMATCH"});
    }
    table.print();
    return allConsistent ? EXIT_SUCCESS : EXIT_FAILURE;
}
