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
#include "move_measures.h"
#include "core/value.h"
#include "engine/env.h"
#include "structures/permutation_wrapper.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

const double pi = std::acos(-1.0);

// Operator codes the tour is made of.
constexpr int roundModCode = 5, squaredDifferenceCode = 9;
constexpr int sinCode = 10, cosCode = 11, sqrtCode = 13;
constexpr int sumType = 0, productType = 1;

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
        TermWrapper* scattered =
                TermWrapper::makeAggregateConstRight(productType, city, Value(static_cast<long long>(m), 0));
        TermWrapper* slot =
                TermWrapper::makeBinaryConstRight(roundModCode, scattered, Value(static_cast<long long>(n), 0));
        TermWrapper* angle = TermWrapper::makeAggregateConstRight(productType, slot, Value(2 * pi / n, 0));
        xs.push_back(TermWrapper::makeUnary(cosCode, angle));
        ys.push_back(TermWrapper::makeUnary(sinCode, angle));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        TermWrapper* squared =
                TermWrapper::makeAggregate(sumType, TermWrapper::makeBinary(squaredDifferenceCode, xs[i], xs[j]),
                                           TermWrapper::makeBinary(squaredDifferenceCode, ys[i], ys[j]));
        legs.push_back(TermWrapper::makeUnary(sqrtCode, squared));
    }
    return env.aggregate(Vekton::Sum, legs);
}

double optimum(int n) { return 2 * n * std::sin(pi / n); }

// Each move measurement repeats for at least this long.
constexpr double minSeconds = 0.3;
// Moves whose re-evaluated terms are counted.
constexpr int countedMoves = 8;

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

    f.reevaluatedPerMove = bench::reevaluatedPerMove(*env, countedMoves, [&] { move(*env, n, random); });
    double sink = 0;
    f.secondsPerMove = bench::secondsPerCall(minSeconds, [&] { sink += move(*env, n, random); });
    const double incremental = length->main->current.toDouble();
    f.secondsPerFull = bench::secondsPerCall(minSeconds, [&] { bench::evaluateAll(*env); });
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
        // The optimum is a true lower bound; a tour on it may sum to a hair below it.
        auto gap = [best](double x) { return bench::fixed(std::max(0.0, 100 * (x - best) / best), 3); };
        gaps.add({std::to_string(n), bench::fmt(best, 6), bench::fmt(budget), bench::fmt(reached[1], 6),
                  gap(reached[1]), gap(reached[2])});
    }
    std::printf("\nTravelling salesman on a circle: tour length one solve reaches (3 seeds).\n\n");
    gaps.print();
    return consistent ? 0 : 1;
}
