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
//
// With the argument `kinds` (and a second one, the rows whose name holds it,
// or the rows it names whole, separated by '|') it prints instead one row per model shape and
// number of futures: the same variables, data and products p_i, the terms
// users write over them, and the mean over the futures of what they sum to.
// `ns/changed term/future` divides a full evaluation by the futures and by
// the terms the data reach; `ns/changed term/slot` divides a sampled move by
// the slots and by the terms a variable reaches in one slot (counted on its
// layer of the main environment). The row of an LP per future whose x_0
// moves in every evaluation shows what its solves cost: the LP reads x_0,
// and is solved again in every future whose shortfall moved. Its last rows take large layers: the
// plain products with 10^5 and 10^6 variables, at fewer futures and scenario
// slots so that the model fits in memory, and 10^4 terms max([r * c, x])
// beside user-defined stochastic data and sums over the maxima that
// conditions on those data switch, alone and with one standard deviation
// of six of those data under an interval condition on a categorical datum;
// and the same maxima under sums that conditions on the data r_j switch, all
// in one layer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "api/user_callbacks.h"
#include "bench_support.h"
#include "core/composite.h"
#include "core/future_values.h"
#include "core/term.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "stochastic/mean.h"
#include "structures/condition_wrapper.h"
#include "structures/sub_solver_wrapper.h"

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

// The model shapes of the kinds table: over the variables x_i, the data r_j
// and the products p_i = x_i * r_(i mod 10), the terms whose mean over the
// futures the table evaluates.
enum class Shape {
    products,
    cvar,
    quotients,
    roots,
    wideProducts,
    sumIf,
    mixed,
    extremes,
    ifThen,
    userTerm,
    lpBeside,
    lpMoved,
    ifShared,
    ifSumIf,
    maxLayer,
    maxLayerStdevIf,
    maxLayerOnData
};

// The shape whose evaluations each move x_0, the one variable its LP reads: the LP is solved again in every
// future whose shortfall moved. The other shapes move a variable drawn at random.
bool movesFirst(Shape shape) { return shape == Shape::lpMoved; }

// The shapes over a layer of x_i and max([r * c_i, x_i]) instead of the products p_i.
bool takesMaxima(Shape shape) {
    return shape == Shape::maxLayer || shape == Shape::maxLayerStdevIf || shape == Shape::maxLayerOnData;
}

// Passes its one input through, as a user-defined term in C++ (no Python call).
class PassThrough : public Vekton::UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override { return inputs[0]; }
    bool incremental() override { return false; }
};

// Draws uniform samples in [0, features[0]) for a user-defined stochastic term.
class ScaledUniform : public Vekton::UserStochTerm {
public:
    std::vector<double> sample_n(std::vector<double> features, int count) override {
        std::vector<double> samples(static_cast<std::size_t>(count));
        for (double& sample : samples) sample = random.uniform(0, features[0]);
        return samples;
    }

private:
    bench::FastRandom random{17};
};

// The terms of `shape` over the variables, data and products, made in env; their sum and reducer go on top.
TermWrapper* shapeTerm(Env& env, Shape shape, const std::vector<TermWrapper*>& x, const std::vector<TermWrapper*>& r,
                       const std::vector<TermWrapper*>& p, PassThrough& user, ScaledUniform& sampler) {
    constexpr int quotient = 1, greater = 12, squareRoot = 13, atLeastZero = 5, difference = 0;
    const int n = static_cast<int>(x.size());
    auto each = [&](const std::function<TermWrapper*(int)>& make) {
        std::vector<TermWrapper*> terms;
        for (int i = 0; i < n; ++i) terms.push_back(make(i));
        return terms;
    };
    auto sumIf = [&] {
        std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
        for (TermWrapper* datum : r) conditions.push_back(env.intervalCondition(datum));
        std::vector<Vekton_Impl::IntervalConditionWrapper*> rows;
        for (int i = 0; i < n; ++i) rows.push_back(conditions[static_cast<std::size_t>(i % randomCount)]);
        return env.aggregateIf(Vekton::Sum, p, rows, 0.2, 0.8);
    };
    // x_i times the ten data but the one after its own.
    auto wide = [&](int i) {
        std::vector<TermWrapper*> inputs{x[static_cast<std::size_t>(i)]};
        for (int j = 0; j < randomCount; ++j)
            if (j != (i + 1) % randomCount) inputs.push_back(r[static_cast<std::size_t>(j)]);
        return env.aggregate(Vekton::Product, inputs);
    };
    // if_(r > 0.75, x_i r, otherwise(i)).
    auto recourse = [&](const std::function<TermWrapper*(int)>& otherwise) {
        return each([&](int i) {
            const auto k = static_cast<std::size_t>(i);
            TermWrapper* high =
                    TermWrapper::makeBinaryConstRight(greater, r[k % randomCount], DataStructures::Value(0.75, 0));
            return env.if_({high, p[k], otherwise(i)});
        });
    };
    auto constant = [&](double value) { return env.makeConstant(DataStructures::Value(value, 0)); };
    switch (shape) {
        case Shape::lpBeside:
        case Shape::lpMoved: {
            // Capacity x_0 * 10 bought ahead; the shortfall against 100 r_0 is
            // covered by the cheaper of two sources, at most 60 of the first.
            TermWrapper* capacity = TermWrapper::makeAggregateConstRight(1, x[0], DataStructures::Value(10.0, 0));
            TermWrapper* demand = TermWrapper::makeAggregateConstRight(1, r[0], DataStructures::Value(100.0, 0));
            TermWrapper* shortfall = TermWrapper::makeUnary(atLeastZero, TermWrapper::makeBinary(difference, demand, capacity));
            TermWrapper* zero = constant(0);
            TermWrapper* big = constant(1e9);
            Vekton_Impl::LPWrapper* lp = env.lp({constant(2), constant(3)}, {zero, constant(60), zero, big},
                                                {shortfall, big}, {{constant(1), constant(1)}}, false, nullptr);
            return env.aggregate(Vekton::Sum, {env.aggregate(Vekton::Sum, p), lp->getObjective()});
        }
        case Shape::ifShared: {
            TermWrapper* price = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1);
            return env.aggregate(Vekton::Sum, recourse([&](int) { return price; }));
        }
        case Shape::ifSumIf: {
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
            for (TermWrapper* datum : r) conditions.push_back(env.intervalCondition(datum));
            std::vector<Vekton_Impl::IntervalConditionWrapper*> rows;
            for (int i = 0; i < n; ++i) rows.push_back(conditions[static_cast<std::size_t>(i % randomCount)]);
            return env.aggregateIf(Vekton::Sum, recourse([&](int i) { return x[static_cast<std::size_t>(i)]; }), rows,
                                   0.2, 0.8);
        }
        case Shape::maxLayer:
        case Shape::maxLayerStdevIf:
        case Shape::maxLayerOnData: {
            // Beside the data, user-defined stochastic terms u_j in [0, 1 + j / 10) (in the
            // layer above) or the data r_j themselves; the sum of the maxima, and the sums of
            // the maxima whose u_(i mod 10) (or r_(i mod 10)) lies in [0.2, 0.8].
            std::vector<TermWrapper*> u;
            for (int j = 0; j < randomCount; ++j)
                u.push_back(shape == Shape::maxLayerOnData
                                    ? r[static_cast<std::size_t>(j)]
                                    : env.userDefinedStochasticTerm({constant(1 + j / 10.0)}, &sampler));
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
            for (TermWrapper* datum : u) conditions.push_back(env.intervalCondition(datum));
            std::vector<Vekton_Impl::IntervalConditionWrapper*> rows;
            for (int i = 0; i < n; ++i) rows.push_back(conditions[static_cast<std::size_t>(i % randomCount)]);
            const std::vector<TermWrapper*> maxima = each([&](int i) {
                const auto k = static_cast<std::size_t>(i);
                TermWrapper* scaled = TermWrapper::makeAggregateConstRight(
                        1, r[k % randomCount], DataStructures::Value(1.0 + static_cast<double>(i % 7), 0));
                return env.aggregate(Vekton::Max, {scaled, x[k]});
            });
            std::vector<TermWrapper*> parts{env.aggregate(Vekton::Sum, maxima),
                                            env.aggregateIf(Vekton::Sum, maxima, rows, 0.2, 0.8)};
            if (shape == Shape::maxLayerStdevIf) {
                // The spread of six user data over the futures whose category is 1 or 2: the condition
                // lies a layer below the data, so it switches their inputs by messages to their layer.
                TermWrapper* category = env.categoricalDistribution(std::vector<std::int64_t>{1, 1, 1},
                                                                    std::vector<std::int64_t>{0, 1, 2});
                Vekton_Impl::IntervalConditionWrapper* condition = env.intervalCondition(category);
                parts.push_back(env.aggregateIf(Vekton::STDEV,
                                                std::vector<TermWrapper*>(u.begin(), u.begin() + 6),
                                                std::vector<Vekton_Impl::IntervalConditionWrapper*>(6, condition), 1, 2));
            }
            return env.aggregate(Vekton::Sum, parts);
        }
        case Shape::quotients:
            return env.aggregate(Vekton::Sum, each([&](int i) {
                return TermWrapper::makeBinary(quotient, p[static_cast<std::size_t>(i)],
                                               r[static_cast<std::size_t>((i + 1) % randomCount)]);
            }));
        case Shape::roots:
            return env.aggregate(Vekton::Sum,
                                 each([&](int i) { return TermWrapper::makeUnary(squareRoot, p[static_cast<std::size_t>(i)]); }));
        case Shape::wideProducts:
            return env.aggregate(Vekton::Sum, {env.aggregate(Vekton::Sum, p), env.aggregate(Vekton::Sum, each(wide))});
        case Shape::sumIf:
            return sumIf();
        case Shape::mixed:
            return env.aggregate(Vekton::Sum,
                                 {env.aggregate(Vekton::Sum, p), sumIf(), env.aggregate(Vekton::Sum, each(wide))});
        case Shape::extremes:
            return env.aggregate(Vekton::Sum, {TermWrapper::makeBinary(0, env.aggregate(Vekton::Max, p),
                                                                       env.aggregate(Vekton::Min, p)),
                                               env.aggregate(Vekton::Sum, p)});
        case Shape::ifThen:
            return env.aggregate(Vekton::Sum, recourse([&](int i) { return x[static_cast<std::size_t>(i)]; }));
        case Shape::userTerm: {
            std::vector<TermWrapper*> inputs(p.begin() + 1, p.end());
            inputs.push_back(env.userDefinedTerm({p[0]}, &user));
            return env.aggregate(Vekton::Sum, inputs);
        }
        default:
            return env.aggregate(Vekton::Sum, p);
    }
}

// Composites of `env` reachable from `term` through the dependents lists.
long long reached(const Vekton_Impl::Term* term) {
    std::unordered_set<const Vekton_Impl::Term*> seen;
    std::vector<const Vekton_Impl::Term*> open{term};
    while (!open.empty()) {
        const Vekton_Impl::Term* t = open.back();
        open.pop_back();
        const Vekton_Impl::DependentList& consumers = t->dependents;
        if (!consumers) continue;
        for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
            const Vekton_Impl::Composite* c = consumers.entry(s).consumer;
            if (seen.insert(c).second) open.push_back(c);
        }
    }
    return static_cast<long long>(seen.size());
}

struct ShapeFigures {
    double nsPerTermFuture = 0;  // full evaluation per future and term the data reach
    double nsPerTermSlot = 0;    // sampled move per slot and term a variable reaches there
};

// The figures of `shape` over `variables` decision variables at `futures` futures and `slots` scenario slots.
ShapeFigures measureShape(Shape shape, int futures, int variables = variableCount, int slots = 300) {
    auto env = std::make_unique<Env>(true);
    env->futureCount = futures;
    env->sampledCount = slots;
    env->sampleIndices.resize(static_cast<std::size_t>(slots));
    PassThrough user;
    ScaledUniform sampler;
    std::vector<TermWrapper*> r, x, p;
    for (int j = 0; j < randomCount; ++j) r.push_back(env->continuousUniform(0, 1));
    for (int i = 0; i < variables; ++i) {
        x.push_back(env->makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1));
        if (!takesMaxima(shape))
            p.push_back(env->aggregate(Vekton::Product, {x.back(), r[static_cast<std::size_t>(i % randomCount)]}));
    }
    TermWrapper* top = shapeTerm(*env, shape, x, r, p, user, sampler);
    env->aggregateScenarios(top, Vekton::Mean);
    if (shape == Shape::cvar) env->aggregateCvar(top, 0.1, true);
    env->allocateChangeStacks();
    long long randomTerms = 0;
    for (std::size_t id = 0; id < env->composites.size(); ++id)
        if (env->compositeLayers[id] == 0 && !env->composites[id]->deterministic) ++randomTerms;
    // The terms the variables moved reach in one slot, counted where they reach them as terms: in the main environment.
    const double perSlot = static_cast<double>(reached(x[movesFirst(shape) ? 0 : 1]->main));

    bench::FastRandom random(7);
    env->setVariable(0, 2.0);
    env->evaluate(false);
    int runs = 0;
    double elapsed = 0;
    do {
        const int moved = static_cast<int>(random.below(variables));
        env->setVariable(movesFirst(shape) ? 0 : moved, random.uniform(0, 10));
        const double start = bench::now();
        env->evaluate(false);
        elapsed += bench::now() - start;
        ++runs;
    } while (elapsed < minSeconds && runs < 50);
    ShapeFigures f;
    f.nsPerTermFuture = elapsed / runs / futures / static_cast<double>(randomTerms) * 1e9;
    const double sampled = bench::secondsPerCall(minSeconds, [&] {
        const int moved = static_cast<int>(random.below(variables));
        env->setVariable(movesFirst(shape) ? 0 : moved, random.uniform(0, 10));
        env->evaluate(true);
    });
    f.nsPerTermSlot = sampled * 1e9 / env->sampledCount / perSlot;
    return f;
}

// True when the row `name` is one `only` picks: a name it holds, or one of
// the whole names it lists separated by '|'.
bool picked(const std::string& name, const std::string& only) {
    if (only.find('|') == std::string::npos) return name.find(only) != std::string::npos;
    for (std::size_t from = 0; from <= only.size();) {
        const std::size_t to = std::min(only.find('|', from), only.size());
        if (only.compare(from, to - from, name) == 0) return true;
        from = to + 1;
    }
    return false;
}

// One row per model shape and number of futures, those `only` picks.
int printShapes(const std::string& only) {
    struct Named {
        Shape shape;
        const char* name;
    };
    const Named shapes[] = {{Shape::products, "products+sum+mean"},
                            {Shape::cvar, "+CVaR"},
                            {Shape::quotients, "p/r"},
                            {Shape::roots, "sqrt(p)"},
                            {Shape::wideProducts, "10-input products beside the sum"},
                            {Shape::sumIf, "sum_if over interval conditions"},
                            {Shape::mixed, "sum+sum_if+10-input products"},
                            {Shape::extremes, "max(p)-min(p)+sum"},
                            {Shape::ifThen, "if_(r>0.75, x*r, x)"},
                            {Shape::userTerm, "one user-defined term"},
                            {Shape::lpBeside, "products+sum+an LP per future"},
                            {Shape::lpMoved, "products+sum+an LP per future, x_0 moved"},
                            {Shape::ifShared, "if_(r>0.75, x*r, one shared variable)"},
                            {Shape::ifSumIf, "sum_if of if_(r>0.75, x*r, x)"}};
    bench::Table table({"model, futures", "ns/changed term/future", "ns/changed term/slot"});
    for (const Named& s : shapes) {
        for (int futures : {1000, 10000, 100000}) {
            const std::string name = std::string(s.name) + ", " + std::to_string(futures);
            if (!picked(name, only)) continue;
            const ShapeFigures f = measureShape(s.shape, futures);
            table.add({name, bench::fixed(f.nsPerTermFuture, 1), bench::fixed(f.nsPerTermSlot, 1)});
        }
    }
    struct Layer {
        Shape shape;
        int variables, futures, slots;
        const char* name;
    };
    for (const Layer& l : {Layer{Shape::products, 100000, 1000, 30, "products+sum+mean, 10^5 variables, 1000"},
                           Layer{Shape::products, 1000000, 100, 3, "products+sum+mean, 10^6 variables, 100"},
                           Layer{Shape::maxLayer, 10000, 1000, 300, "10^4 max([r*c, x])+sum_if+user data, 1000"},
                           Layer{Shape::maxLayer, 10000, 10000, 300, "10^4 max([r*c, x])+sum_if+user data, 10000"},
                           Layer{Shape::maxLayerStdevIf, 10000, 1000, 300,
                                 "10^4 max([r*c, x])+sum_if+user data+stdev_if, 1000"},
                           Layer{Shape::maxLayerStdevIf, 10000, 10000, 300,
                                 "10^4 max([r*c, x])+sum_if+user data+stdev_if, 10000"},
                           Layer{Shape::maxLayerOnData, 10000, 1000, 300, "10^4 max([r*c, x])+sum_if over r, 1000"},
                           Layer{Shape::maxLayerOnData, 10000, 10000, 300, "10^4 max([r*c, x])+sum_if over r, 10000"}}) {
        if (!picked(l.name, only)) continue;
        const ShapeFigures f = measureShape(l.shape, l.futures, l.variables, l.slots);
        table.add({l.name, bench::fixed(f.nsPerTermFuture, 1), bench::fixed(f.nsPerTermSlot, 1)});
    }
    table.print();
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "kinds") return printShapes(argc > 2 ? argv[2] : "");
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
