// Incremental evaluation against full evaluation, for four model shapes of
// growing size built through the environment's model-building operations.
//
// A move sets one decision variable, propagates through the environment's
// scheduler and reads the model's result terms. The number of terms a move
// re-evaluates is counted, not assumed: before a few sample moves every
// composite's `previous` is marked, and a composite whose mark is gone
// afterwards was evaluated. A full evaluation recomputes every composite from
// scratch in id order (inputs are always built before their consumers). The
// results read after the timed moves must match a full evaluation at the
// values the consumers were told (a move below the change tolerance is held
// back from them).
//
// For the wide sum and the many constraints models a second table chains
// the moves as a search does, each move's variable waiting for the last
// move's result, and sets beside the chained move the reads alone that no
// propagation can skip: the memory floor of a move at each size.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "move_measures.h"
#include "core/composite.h"
#include "core/term.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"
#include "structures/switch_conditional.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

// Each measurement repeats its operation for at least this long.
constexpr double minSeconds = 0.3;
// Moves whose re-evaluated terms are counted.
constexpr int countedMoves = 4;

// A built model: the variables a move may set, the range of their values and
// the terms read after every move.
struct Model {
    std::vector<VariableTerm*> moved;
    double low = 0;
    double high = 1;
    std::vector<Term*> read;
};

VariableTerm* variableOf(TermWrapper* handle) { return static_cast<VariableTerm*>(handle->main); }

TermWrapper* continuous(Env& env, double low, double high, double start) {
    return env.makeVariable(Vekton_Impl::continuousKind, low, high, true, start);
}

// sum_i x_i * y_i over k pairs: a move touches one product and the sum.
Model wideSumOfProducts(Env& env, long long terms) {
    const long long k = std::max(1LL, (terms - 1) / 3);
    bench::FastRandom random(11);
    Model model{{}, 0, 10, {}};
    std::vector<TermWrapper*> products;
    products.reserve(static_cast<std::size_t>(k));
    for (long long i = 0; i < k; ++i) {
        TermWrapper* x = continuous(env, 0, 10, random.uniform(0, 10));
        TermWrapper* y = continuous(env, 1, 2, random.uniform(1, 2));
        products.push_back(env.aggregate(Vekton::Product, {x, y}));
        model.moved.push_back(variableOf(x));
    }
    model.read.push_back(env.aggregate(Vekton::Sum, products)->main);
    return model;
}

// t_1 = x_0 + x_1, t_i = t_(i-1) + x_i: a move of x_0 travels the whole chain.
Model deepChain(Env& env, long long terms) {
    const long long k = std::max(2LL, terms / 2);
    bench::FastRandom random(12);
    Model model{{}, 0, 1, {}};
    TermWrapper* first = continuous(env, 0, 1, random.uniform(0, 1));
    TermWrapper* chain = first;
    for (long long i = 1; i < k; ++i)
        chain = env.aggregate(Vekton::Sum, {chain, continuous(env, 0, 1, random.uniform(0, 1))});
    model.moved.push_back(variableOf(first));
    model.read.push_back(chain->main);
    return model;
}

// k named constraints x_i + x_(i+1 mod k) == 1, their total violation and the
// objective sum_i x_i: a move touches two sides, two violations, the total
// and the objective.
Model manyConstraints(Env& env, long long terms) {
    const long long k = std::max(2LL, terms / 4);
    bench::FastRandom random(13);
    Model model{{}, 0, 1, {}};
    std::vector<TermWrapper*> xs;
    xs.reserve(static_cast<std::size_t>(k));
    for (long long i = 0; i < k; ++i) xs.push_back(continuous(env, 0, 1, random.uniform(0, 1)));
    TermWrapper* one = env.makeConstant(Value(1.0, 0));
    for (std::size_t i = 0; i < xs.size(); ++i)
        env.enforceEq(env.aggregate(Vekton::Sum, {xs[i], xs[(i + 1) % xs.size()]}), one, "");
    model.read.push_back(env.aggregate(Vekton::Sum, env.constraints)->main);
    model.read.push_back(env.aggregate(Vekton::Sum, xs)->main);
    for (TermWrapper* x : xs) model.moved.push_back(variableOf(x));
    return model;
}

// sum_i x_i over k inputs as one list aggregation: a move touches the sum.
Model listSum(Env& env, long long terms) {
    const long long k = std::max(1LL, terms - 1);
    bench::FastRandom random(14);
    Model model{{}, 0, 1, {}};
    std::vector<TermWrapper*> xs;
    xs.reserve(static_cast<std::size_t>(k));
    for (long long i = 0; i < k; ++i) xs.push_back(continuous(env, 0, 1, random.uniform(0, 1)));
    model.read.push_back(env.aggregate(Vekton::Sum, xs)->main);
    for (TermWrapper* x : xs) model.moved.push_back(variableOf(x));
    return model;
}

// An aggregation of kind `type` over the k inputs that lie in [0, 0.5], each
// input watched by an interval condition of its own: a move touches the
// condition and the aggregation, and switches the input in or out about half
// the time.
Model conditionedList(Env& env, long long terms, Vekton::AggregatorType type) {
    const long long k = std::max(1LL, (terms - 1) / 2);
    bench::FastRandom random(15);
    Model model{{}, 0, 1, {}};
    std::vector<TermWrapper*> xs;
    std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
    xs.reserve(static_cast<std::size_t>(k));
    conditions.reserve(static_cast<std::size_t>(k));
    for (long long i = 0; i < k; ++i) {
        xs.push_back(continuous(env, 0, 1, random.uniform(0, 1)));
        conditions.push_back(env.intervalCondition(xs.back()));
    }
    model.read.push_back(env.aggregateIf(type, xs, conditions, 0.0, 0.5)->main);
    for (TermWrapper* x : xs) model.moved.push_back(variableOf(x));
    return model;
}

// sum_i x_i over the inputs in [0, 0.5].
Model conditionedListSum(Env& env, long long terms) { return conditionedList(env, terms, Vekton::Sum); }

// The standard deviation of the inputs in [0, 0.5]: the running sums of the
// variances (the conditioned variance would write a line at each input
// switched in).
Model conditionedListDeviation(Env& env, long long terms) { return conditionedList(env, terms, Vekton::STDEV); }

// One aggregation of kind `type` over k inputs drawn from [low, high]: a
// move touches the aggregation only.
Model listAggregation(Env& env, long long terms, Vekton::AggregatorType type, double low, double high) {
    const long long k = std::max(1LL, terms - 1);
    bench::FastRandom random(17);
    Model model{{}, low, high, {}};
    std::vector<TermWrapper*> xs;
    xs.reserve(static_cast<std::size_t>(k));
    for (long long i = 0; i < k; ++i) xs.push_back(continuous(env, low, high, random.uniform(low, high)));
    model.read.push_back(env.aggregate(type, xs)->main);
    for (TermWrapper* x : xs) model.moved.push_back(variableOf(x));
    return model;
}

// prod_i x_i over inputs near 1, so the product stays finite at every size.
Model listProduct(Env& env, long long terms) { return listAggregation(env, terms, Vekton::Product, 0.999, 1.001); }

// The population variance of a list of inputs in [0, 1].
Model listVariance(Env& env, long long terms) { return listAggregation(env, terms, Vekton::Variance, 0, 1); }

// The same sum as a chain of two-input sums, t_i = t_(i-1) + x_i: a move of
// a random x_i travels the rest of the chain, half of it on average.
Model chainSum(Env& env, long long terms) {
    const long long k = std::max(2LL, terms / 2);
    bench::FastRandom random(16);
    Model model{{}, 0, 1, {}};
    TermWrapper* chain = continuous(env, 0, 1, random.uniform(0, 1));
    model.moved.push_back(variableOf(chain));
    for (long long i = 1; i < k; ++i) {
        TermWrapper* x = continuous(env, 0, 1, random.uniform(0, 1));
        model.moved.push_back(variableOf(x));
        chain = env.aggregate(Vekton::Sum, {chain, x});
    }
    model.read.push_back(chain->main);
    return model;
}

// A switch condition over the cases 0 .. k-1 of one ordinal selector, an
// indicator per case and the sum of the indicators: a move switches one
// indicator off and one on, whatever k.
Model switchIndicators(Env& env, long long terms) {
    const int k = static_cast<int>(std::max(2LL, terms / 3));
    Model model{{}, 0, static_cast<double>(k - 1), {}};
    TermWrapper* selector = env.makeVariable(Vekton_Impl::ordinalKind, 0, k - 1, false, 0);
    Vekton_Impl::SwitchConditionWrapper* cases = env.switchCondition(selector, k);
    std::vector<TermWrapper*> flags;
    flags.reserve(static_cast<std::size_t>(k));
    for (int c = 0; c < k; ++c) flags.push_back(env.bool_(cases, c));
    model.read.push_back(env.aggregate(Vekton::Sum, flags)->main);
    // Beyond 10000 cases the condition groups them in a map, at its first
    // evaluation; that one-off regrouping is not a move.
    cases->condition->evaluate(false);
    model.moved.push_back(variableOf(selector));
    return model;
}

struct Shape {
    const char* name;
    Model (*build)(Env&, long long);
    // The chained moves and their reads are measured (the dependents of a
    // moved variable reach exactly the composites a move re-evaluates).
    bool chained;
};

const Shape shapes[] = {
    {"wide sum of products", &wideSumOfProducts, true},
    {"deep chain", &deepChain, false},
    {"many constraints", &manyConstraints, true},
    {"sum of a list", &listSum, false},
    {"conditioned sum of a list", &conditionedListSum, false},
    {"product of a list", &listProduct, false},
    {"variance of a list", &listVariance, false},
    {"conditioned deviation of a list", &conditionedListDeviation, false},
    {"chain of + (random input)", &chainSum, false},
    {"switch indicators", &switchIndicators, false},
};

// Sets v to x, propagates and returns the sum of the results read.
double setAndRead(Env& env, const Model& model, VariableTerm* v, double x) {
    v->setValue(x);
    env.propagate();
    double read = 0;
    for (const Term* t : model.read) read += t->current.toDouble();
    return read;
}

// One move: a new value for a random variable, propagation, the results read.
double move(Env& env, const Model& model, bench::FastRandom& random) {
    VariableTerm* v = model.moved[random.below(model.moved.size())];
    return setAndRead(env, model, v, random.uniform(model.low, model.high));
}

// Zero, read at run time, so that the compiler keeps the dependence of a
// chained move on the last move's result.
volatile std::uint64_t opaqueZero = 0;

// The position of the next chained move's variable among n: a random draw
// that the processor cannot start before `last` is known.
std::size_t chainedIndex(bench::FastRandom& random, std::size_t n, double last, std::uint64_t zero) {
    std::uint64_t bits;
    std::memcpy(&bits, &last, sizeof bits);
    return static_cast<std::size_t>((random.below(n) + (bits & zero)) % n);
}

// One chained move: the variable is drawn only once the last move's result
// is read, as a search draws its next move after judging the last.
double chainedMove(Env& env, const Model& model, bench::FastRandom& random, double last, std::uint64_t zero) {
    VariableTerm* v = model.moved[chainedIndex(random, model.moved.size(), last, zero)];
    return setAndRead(env, model, v, random.uniform(model.low, model.high));
}

// The reads a propagation from t cannot skip: t's value, then through the
// dependents lists every consumer's value and, for a consumer of at most
// two inputs, the inputs it recomputes from. A composite reached twice is
// read twice (it is in the cache the second time).
double readReached(const Term& t) {
    double read = t.current.toDouble();
    if (!t.dependents) return read;
    for (int s = t.dependents.next(0); s != 0; s = t.dependents.next(s)) {
        const Vekton_Impl::Composite& consumer = *t.dependents.entry(s).consumer;
        if (consumer.inputs.size() <= 2)
            for (const Term* input : consumer.inputs)
                if (input != nullptr) read += input->current.toDouble();
        read += readReached(consumer);
    }
    return read;
}

// The reads alone of one chained move, with the same draws.
double chainedReads(const Model& model, bench::FastRandom& random, double last, std::uint64_t zero) {
    const VariableTerm* v = model.moved[chainedIndex(random, model.moved.size(), last, zero)];
    random.uniform(model.low, model.high);
    return readReached(*v);
}

// Sets every moved variable whose last move is held back from its consumers
// (below the change tolerance from the value they saw) back to that value,
// which tells no one: a full evaluation then reads what the kept values stand
// for. False when a held-back move reaches the tolerance.
bool settleHeldBackMoves(const Model& model) {
    bool belowTolerance = true;
    for (VariableTerm* v : model.moved) {
        if (!v->untold) continue;
        const double seen = v->seen().toDouble();
        belowTolerance = belowTolerance && std::fabs(v->current.toDouble() - seen) < DataStructures::valueTolerance;
        v->setValue(seen);
    }
    return belowTolerance;
}

// The figures of one model.
struct Figures {
    long long terms = 0;
    long long composites = 0;
    double bytesPerTerm = 0;
    double reevaluatedPerMove = 0;
    double secondsPerMove = 0;
    double secondsPerChainedMove = 0;
    double secondsPerChainedReads = 0;
    double secondsPerFull = 0;
    bool consistent = false;
};

Figures measure(const Shape& shape, long long size) {
    Figures f;
    const std::size_t heapBefore = bench::heapInUse();
    auto env = std::make_unique<Env>(false);
    const Model model = shape.build(*env, size);
    env->allocateChangeStacks();
    env->propagate();
    f.terms = static_cast<long long>(env->composites.size() + env->dataTerms.size() + env->variableTerms.size());
    f.composites = static_cast<long long>(env->composites.size());
    f.bytesPerTerm = static_cast<double>(bench::heapInUse() - heapBefore) / static_cast<double>(f.terms);

    bench::FastRandom random(2024);
    f.reevaluatedPerMove = bench::reevaluatedPerMove(*env, countedMoves, [&] { move(*env, model, random); });

    double sink = 0;
    f.secondsPerMove = bench::secondsPerCall(minSeconds, [&] { sink += move(*env, model, random); });
    if (shape.chained) {
        const std::uint64_t zero = opaqueZero;
        double last = 0;
        f.secondsPerChainedMove =
            bench::secondsPerCall(minSeconds, [&] { last = chainedMove(*env, model, random, last, zero); });
        f.secondsPerChainedReads =
            bench::secondsPerCall(minSeconds, [&] { last = chainedReads(model, random, last, zero); });
        sink += last;
    }

    std::vector<double> incremental;
    for (const Term* t : model.read) incremental.push_back(t->current.toDouble());
    f.consistent = settleHeldBackMoves(model);
    f.secondsPerFull = bench::secondsPerCall(minSeconds, [&] { bench::evaluateAll(*env); });

    f.consistent = f.consistent && std::isfinite(sink);
    for (std::size_t r = 0; r < model.read.size(); ++r) {
        const double full = model.read[r]->current.toDouble();
        f.consistent = f.consistent && std::fabs(full - incremental[r]) <= 1e-9 * std::max(1.0, std::fabs(full));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // An optional argument caps the model size (e.g. 100000 for a quick run).
    const long long largest = argc > 1 ? std::atoll(argv[1]) : 1000000;
    bench::Table table({"model", "terms", "moves/s", "ns/move", "terms/move", "ns/re-eval term", "full eval ms",
                        "ns/composite full", "full/move", "bytes/term", "check"});
    bench::Table chained({"model", "terms", "ns/chained move", "ns/reads alone", "reads/move",
                          "chained move / smallest's", "reads alone / smallest's move"});
    bool allConsistent = true;
    for (const Shape& shape : shapes) {
        double smallestChainedMove = 0;
        for (long long size = 1000; size <= largest; size *= 10) {
            const Figures f = measure(shape, size);
            allConsistent = allConsistent && f.consistent;
            table.add({shape.name, std::to_string(f.terms), bench::fmt(1 / f.secondsPerMove),
                       bench::fmt(f.secondsPerMove * 1e9), bench::fmt(f.reevaluatedPerMove),
                       bench::fixed(f.secondsPerMove * 1e9 / f.reevaluatedPerMove, 1),
                       bench::fmt(f.secondsPerFull * 1e3),
                       bench::fixed(f.secondsPerFull * 1e9 / static_cast<double>(f.composites), 1),
                       bench::fmt(f.secondsPerFull / f.secondsPerMove), bench::fixed(f.bytesPerTerm, 0),
                       f.consistent ? "ok" : "MISMATCH"});
            if (!shape.chained) continue;
            if (smallestChainedMove == 0) smallestChainedMove = f.secondsPerChainedMove;
            chained.add({shape.name, std::to_string(f.terms), bench::fmt(f.secondsPerChainedMove * 1e9),
                         bench::fmt(f.secondsPerChainedReads * 1e9),
                         bench::fixed(f.secondsPerChainedReads / f.secondsPerChainedMove, 2),
                         bench::fixed(f.secondsPerChainedMove / smallestChainedMove, 1),
                         bench::fixed(f.secondsPerChainedReads / smallestChainedMove, 1)});
        }
    }
    std::printf("Incremental evaluation: one move = set one variable, propagate, read the results.\n"
                "terms/move: composites re-evaluated per move (counted); full/move: full evaluations cost this many "
                "moves.\n\n");
    table.print();
    std::printf("\nChained moves: each move's variable is drawn once the last move's result is read, as in a "
                "search.\nreads alone: the same draws reading only the moved variable, every composite its "
                "dependents reach and\nthe inputs of those of at most two inputs (no evaluation): the memory "
                "floor of the move.\n\n");
    chained.print();
    return allConsistent ? 0 : 1;
}
