// A travelling salesman tour over a permutation: n cities on the unit
// circle, city k at angle 2*pi*((k*m) mod n)/n with m coprime to n, so the
// shortest tour is the regular polygon, of length 2n*sin(pi/n). The city
// coordinates are computed from the city number by terms. Two tables: the
// cost of one search move (a swap of two positions through the evaluator)
// and the gap the solve leaves within a time budget over three seeds.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/composite.h"
#include "core/term.h"
#include "core/value.h"
#include "engine/env.h"
#include "structures/permutation_wrapper.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

const double pi = std::acos(-1.0);

// Operator codes the tour is made of.
constexpr int differenceCode = 0, roundModCode = 5, euclCode = 9, sinCode = 10, cosCode = 11;
constexpr int productType = 1;

// A multiplier coprime to n that scatters the cities around the circle.
int scatter(int n) {
    int m = n / 2 + 1;
    while (std::gcd(m, n) != 1) ++m;
    return m;
}

// The tour length over a permutation of n cities; the positions are the
// decision variables, in the environment's variable order.
TermWrapper* tour(Env& env, int n) {
    const std::vector<TermWrapper*> order = env.permutation(n, {})->permutation;
    const int m = scatter(n);
    std::vector<TermWrapper*> xs, ys, legs;
    for (TermWrapper* city : order) {
        TermWrapper* slot = TermWrapper::makeBinaryConstRight(
                roundModCode, TermWrapper::makeAggregateConstRight(productType, city, Value(static_cast<long long>(m), 0)),
                Value(static_cast<long long>(n), 0));
        TermWrapper* angle = TermWrapper::makeAggregateConstRight(productType, slot, Value(2 * pi / n, 0));
        xs.push_back(TermWrapper::makeUnary(cosCode, angle));
        ys.push_back(TermWrapper::makeUnary(sinCode, angle));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        legs.push_back(TermWrapper::makeBinary(euclCode, TermWrapper::makeBinary(differenceCode, xs[i], xs[j]),
                                               TermWrapper::makeBinary(differenceCode, ys[i], ys[j])));
    }
    return env.aggregate(Vekton::Sum, legs);
}

double optimum(int n) { return 2 * n * std::sin(pi / n); }

// Each move measurement repeats for at least this long.
constexpr double minSeconds = 0.3;
constexpr int countedMoves = 8;
constexpr int notEvaluatedMark = 7;

// One search move: position variable k takes a random other value, which
// swaps it with the position holding that value; the tour length is read.
double move(Env& env, int n, bench::FastRandom& random) {
    const int k = static_cast<int>(random.below(static_cast<std::size_t>(n)));
    return env.evaluateMove(k, static_cast<double>(random.below(static_cast<std::size_t>(n))), -1, 0, false, false);
}

struct MoveFigures {
    double secondsPerMove = 0;
    double reevaluatedPerMove = 0;
    double secondsPerFull = 0;
    long long composites = 0;
    bool consistent = false;
};

MoveFigures measureMoves(int n) {
    MoveFigures f;
    auto env = std::make_unique<Env>(false);
    TermWrapper* length = tour(*env, n);
    env->objective = env->searchTarget = length;
    env->allocateChangeStacks();
    env->propagate();
    f.composites = static_cast<long long>(env->composites.size());
    bench::FastRandom random(77);

    std::vector<Term*> terms;
    for (Vekton_Impl::Composite* c : env->composites) terms.push_back(dynamic_cast<Term*>(c));
    std::vector<Value> saved(terms.size());
    long long evaluated = 0;
    for (int m = 0; m < countedMoves; ++m) {
        for (std::size_t i = 0; i < terms.size(); ++i) {
            saved[i] = terms[i]->previous;
            terms[i]->previous.undefined = notEvaluatedMark;
        }
        move(*env, n, random);
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (terms[i]->previous.undefined == notEvaluatedMark) terms[i]->previous = saved[i];
            else ++evaluated;
        }
    }
    f.reevaluatedPerMove = static_cast<double>(evaluated) / countedMoves;

    double sink = 0, elapsed = 0;
    long long moves = 0;
    const double start = bench::now();
    do {
        for (int m = 0; m < 16; ++m) sink += move(*env, n, random);
        moves += 16;
        elapsed = bench::now() - start;
    } while (elapsed < minSeconds);
    f.secondsPerMove = elapsed / static_cast<double>(moves);

    const double incremental = length->main->current.toDouble();
    long long sweeps = 0;
    const double fullStart = bench::now();
    do {
        for (Vekton_Impl::Composite* c : env->composites) c->evaluate(true);
        ++sweeps;
        elapsed = bench::now() - fullStart;
    } while (elapsed < minSeconds);
    f.secondsPerFull = elapsed / static_cast<double>(sweeps);
    const double full = length->main->current.toDouble();
    f.consistent = std::isfinite(sink) && std::fabs(full - incremental) <= 1e-9 * std::max(1.0, full);
    return f;
}

const int seeds[] = {12177, 1, 2};

// The tour length one solve of `budget` seconds reaches.
double solve(int n, double budget, int seed) {
    auto env = std::make_unique<Env>(false);
    env->seed(seed);
    env->objective = tour(*env, n);
    std::ostringstream discarded;
    std::streambuf* const saved = std::cout.rdbuf(discarded.rdbuf());
    const double reached = env->optimize(budget, Value(optimum(n) + 1e-9, 0), false);
    std::cout.rdbuf(saved);
    return reached;
}

}  // namespace

int main(int argc, char** argv) {
    // An optional argument replaces the 10 s budget of each solve.
    const double budget = argc > 1 ? std::atof(argv[1]) : 10.0;
    bench::Table moves({"cities", "composites", "moves/s", "ns/move", "terms/move", "full eval ms", "full/move",
                        "check"});
    bool consistent = true;
    for (int n : {100, 1000}) {
        const MoveFigures f = measureMoves(n);
        consistent = consistent && f.consistent;
        moves.add({std::to_string(n), std::to_string(f.composites), bench::fmt(1 / f.secondsPerMove),
                   bench::fmt(f.secondsPerMove * 1e9), bench::fmt(f.reevaluatedPerMove),
                   bench::fmt(f.secondsPerFull * 1e3), bench::fmt(f.secondsPerFull / f.secondsPerMove),
                   consistent ? "ok" : "MISMATCH"});
    }
    std::printf("Travelling salesman on a circle: one move = swap two positions of the permutation through the "
                "evaluator, propagate, read the tour length.\n\n");
    moves.print();

    bench::Table gaps({"cities", "optimum", "budget s", "reached (median)", "gap % median", "gap % worst"});
    for (int n : {12, 30, 100}) {
        std::vector<double> reached;
        for (int seed : seeds) reached.push_back(solve(n, budget, seed));
        std::sort(reached.begin(), reached.end());
        const double best = optimum(n);
        gaps.add({std::to_string(n), bench::fmt(best, 6), bench::fmt(budget), bench::fmt(reached[1], 6),
                  bench::fixed(100 * (reached[1] - best) / best, 3), bench::fixed(100 * (reached[2] - best) / best, 3)});
    }
    std::printf("\nTravelling salesman on a circle: tour length one solve reaches (3 seeds).\n\n");
    gaps.print();
    return consistent ? 0 : 1;
}
