// Moves per second of two permutation models at n = 100, each built in two
// forms through the environment's model-building operations: reading a
// matrix through index terms, and computing the same numbers with term
// arithmetic from the positions themselves.
//
// - travelling salesman: n cities on a circle of radius 100, city c at angle
//   2*pi*c/n; tour[k] is the city visited k-th and the objective is the sum
//   of the n legs. Index form: leg k = index([tour[k], tour[k+1]], distances).
//   Arithmetic form: leg k = sqrt((x_k - x_k+1)^2 + (y_k - y_k+1)^2) with
//   x_k = 100 cos(2*pi*tour[k]/n), y_k likewise.
// - quadratic assignment: n departments, room[i] the room of department i,
//   rooms on a grid of 10 columns, random flows (about a third non-zero);
//   the objective is sum over i != j of flow(i, j) * distance(room[i], room[j]).
//   Index form: the distance is index([room[i], room[j]], distances).
//   Arithmetic form: |room[i] mod 10 - room[j] mod 10| + |room[i] div 10 - room[j] div 10|.
//
// - job grid: n cells of a grid of 10 machines by 10 slots, n / 2 jobs with
//   weights; cell[j] is job j's cell (the position of element j), and a job
//   in slot t costs its weight times t + 1. Canvas form: the weights are
//   assigned into an empty 10 x 11 canvas at (cell div 10, cell mod 10),
//   the cost is read back cell by cell (`unpack`), and an index term reads
//   the cell after job 0. Arithmetic form: weight * (cell mod 10 + 1) per job.
//
// The positions are those of a permutation; a move is a search move through
// the evaluator (a position takes another value, which swaps it with the
// position holding that value), evaluated on the objective. Both forms first
// make the same 1000 moves from the identity, after which their objectives
// must agree with each other and with a full evaluation.

#include <cmath>
#include <cstdio>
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
#include "structures/canvas.h"
#include "structures/permutation_wrapper.h"
#include "structures/nd_array.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::NdArray;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

constexpr int n = 100;
constexpr double minSeconds = 0.5;
constexpr int gridColumns = 10;
const double pi = std::acos(-1.0);

// Opcodes of the operator tables used here.
constexpr int absoluteDifferenceCode = 8, squaredDifferenceCode = 9, integerQuotientCode = 2, moduloCode = 4;
constexpr int sqrtCode = 13, sinCode = 10, cosCode = 11;
constexpr int sumType = 0, productType = 1;

// A permutation model: the objective over the permutation's positions.
struct Model {
    Term* objective = nullptr;
};

// The n position variables of a new permutation, starting as the identity.
std::vector<TermWrapper*> identity(Env& env) { return env.permutation(n, {})->permutation; }

// Installs the objective as the search target of the evaluator's moves.
Model modelOf(Env& env, TermWrapper* objective) {
    env.objective = env.searchTarget = objective;
    return Model{objective->main};
}

double cityX(int c) { return 100 * std::cos(2 * pi * c / n); }
double cityY(int c) { return 100 * std::sin(2 * pi * c / n); }

Model tourByIndex(Env& env) {
    std::vector<TermWrapper*> tour = identity(env);
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) rows[a][b] = std::hypot(cityX(a) - cityX(b), cityY(a) - cityY(b));
    auto* distances = env.constantTensor(NdArray<double>(rows));
    std::vector<TermWrapper*> legs;
    for (int k = 0; k < n; ++k) legs.push_back(env.index({tour[k], tour[(k + 1) % n]}, distances));
    return modelOf(env, env.aggregate(Vekton::Sum, legs));
}

Model tourByArithmetic(Env& env) {
    std::vector<TermWrapper*> tour = identity(env);
    std::vector<TermWrapper*> xs, ys, legs;
    for (TermWrapper* city : tour) {
        TermWrapper* angle = TermWrapper::makeAggregateConstRight(productType, city, Value(2 * pi / n, 0));
        xs.push_back(TermWrapper::makeAggregateConstRight(productType, TermWrapper::makeUnary(cosCode, angle),
                                                          Value(100.0, 0)));
        ys.push_back(TermWrapper::makeAggregateConstRight(productType, TermWrapper::makeUnary(sinCode, angle),
                                                          Value(100.0, 0)));
    }
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        legs.push_back(TermWrapper::makeUnary(
            sqrtCode, TermWrapper::makeAggregate(sumType, TermWrapper::makeBinary(squaredDifferenceCode, xs[k], xs[l]),
                                                 TermWrapper::makeBinary(squaredDifferenceCode, ys[k], ys[l]))));
    }
    return modelOf(env, env.aggregate(Vekton::Sum, legs));
}

// Symmetric flows, about a third of them non-zero, the same in both forms.
std::vector<std::vector<int>> flows() {
    bench::FastRandom random(41);
    std::vector<std::vector<int>> f(n, std::vector<int>(n, 0));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (random.below(3) == 0) f[i][j] = f[j][i] = 1 + static_cast<int>(random.below(9));
    return f;
}

// sum over the pairs with a flow of flow * distance(i, j).
template <class Distance>
Model assignment(Env& env, Distance distance) {
    std::vector<TermWrapper*> room = identity(env);
    const auto f = flows();
    std::vector<TermWrapper*> pairs;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (f[i][j] != 0)
                pairs.push_back(TermWrapper::makeAggregateConstRight(productType, distance(room[i], room[j]),
                                                                     Value(static_cast<long long>(f[i][j]), 0)));
    return modelOf(env, env.aggregate(Vekton::Sum, pairs));
}

Model assignmentByIndex(Env& env) {
    std::vector<std::vector<long long>> grid(n, std::vector<long long>(n));
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            grid[a][b] = std::abs(a % gridColumns - b % gridColumns) + std::abs(a / gridColumns - b / gridColumns);
    auto* distances = env.constantTensor(NdArray<long long>(grid));
    return assignment(env, [&](TermWrapper* a, TermWrapper* b) { return env.index({a, b}, distances); });
}

Model assignmentByArithmetic(Env& env) {
    const Value columns(static_cast<long long>(gridColumns), 0);
    return assignment(env, [&](TermWrapper* a, TermWrapper* b) {
        auto part = [&](int code) {
            return TermWrapper::makeBinary(absoluteDifferenceCode, TermWrapper::makeBinaryConstRight(code, a, columns),
                                           TermWrapper::makeBinaryConstRight(code, b, columns));
        };
        return TermWrapper::makeAggregate(sumType, part(moduloCode), part(integerQuotientCode));
    });
}

constexpr int slots = 10;
const Value slotCount(static_cast<long long>(slots), 0);
constexpr int roundDivCode = 3, roundModCode = 5;

long long jobWeight(int j) { return 1 + (j * 7) % 10; }

Model gridByCanvas(Env& env) {
    std::vector<TermWrapper*> cell = env.permutation(n, {})->inverse;
    const int machines = n / slots;
    auto* empty = env.constantCanvas(NdArray<long long>(
        std::vector<std::vector<long long>>(machines, std::vector<long long>(slots + 1, 0))));
    std::vector<std::vector<TermWrapper*>> at;
    std::vector<TermWrapper*> weights;
    for (int j = 0; j < n / 2; ++j) {
        at.push_back({TermWrapper::makeBinaryConstRight(roundDivCode, cell[j], slotCount),
                      TermWrapper::makeBinaryConstRight(roundModCode, cell[j], slotCount)});
        weights.push_back(env.makeConstant(Value(jobWeight(j), 0)));
    }
    auto* placed = env.assignment(empty, at, weights);
    const NdArray<TermWrapper*> grid = placed->unpack(2);
    std::vector<TermWrapper*> costs;
    for (int m = 0; m < machines; ++m)
        for (int t = 0; t < slots; ++t)
            costs.push_back(TermWrapper::makeAggregateConstRight(productType, grid.data[m * (slots + 1) + t],
                                                                 Value(static_cast<long long>(t + 1), 0)));
    env.index({at[0][0], TermWrapper::makeAggregateConstRight(sumType, at[0][1], Value(1LL, 0))}, placed);
    return modelOf(env, env.aggregate(Vekton::Sum, costs));
}

Model gridByArithmetic(Env& env) {
    std::vector<TermWrapper*> cell = env.permutation(n, {})->inverse;
    std::vector<TermWrapper*> costs;
    for (int j = 0; j < n / 2; ++j) {
        TermWrapper* slot = TermWrapper::makeAggregateConstRight(
            sumType, TermWrapper::makeBinaryConstRight(roundModCode, cell[j], slotCount), Value(1LL, 0));
        costs.push_back(TermWrapper::makeAggregateConstRight(productType, slot, Value(jobWeight(j), 0)));
    }
    return modelOf(env, env.aggregate(Vekton::Sum, costs));
}

// One search move through the evaluator: a random position takes a random
// other value, which swaps it with the position holding that value; the
// objective is read.
double move(Env& env, bench::FastRandom& random) {
    const int k = static_cast<int>(random.below(n));
    return env.evaluateMove(k, static_cast<double>(random.below(n)), -1, 0, false, false);
}

// The same swap from the same draws, written on the terms directly and propagated.
double directMove(Env& env, const Model& model, bench::FastRandom& random) {
    const int k = static_cast<int>(random.below(n));
    bench::directSwap(env, k, static_cast<long long>(random.below(n)));
    return model.objective->current.toDouble();
}

struct Figures {
    long long terms = 0;
    double secondsPerMove = 0;
    double secondsPerDirectMove = 0;
    double reevaluatedPerMove = 0;
    double objective = 0;
    bool matchesFull = false;
};

// Makes a fixed sequence of moves from the identity (the same in both forms)
// and checks the objective against a full evaluation, then counts and times
// further moves.
Figures measure(Model (*build)(Env&), long long checkedMoves) {
    Figures f;
    auto env = std::make_unique<Env>(false);
    const Model model = build(*env);
    env->allocateChangeStacks();
    env->propagate();
    f.terms = static_cast<long long>(env->composites.size() + env->dataTerms.size() + env->variableTerms.size());

    bench::FastRandom fixed(99);
    double sink = 0;
    for (long long m = 0; m < checkedMoves; ++m) sink += move(*env, fixed);
    f.objective = model.objective->current.toDouble();
    for (Vekton_Impl::Composite* c : env->composites) c->evaluateFull();
    f.matchesFull = std::fabs(model.objective->current.toDouble() - f.objective) <= 1e-9 * std::fabs(f.objective);

    std::vector<Term*> terms;  // composites with a value of their own
    for (Vekton_Impl::Composite* c : env->composites)
        if (auto* t = dynamic_cast<Term*>(c)) terms.push_back(t);
    bench::FastRandom counted(7);
    long long evaluated = 0;
    for (int m = 0; m < 16; ++m) {
        for (Term* t : terms) t->previous.undefined = 7;
        move(*env, counted);
        for (Term* t : terms) evaluated += t->previous.undefined != 7;
    }
    f.reevaluatedPerMove = static_cast<double>(evaluated) / 16;

    bench::FastRandom random(2026);
    f.secondsPerMove = bench::secondsPerCall(minSeconds, [&] { sink += move(*env, random); });
    bench::FastRandom direct(2026);
    f.secondsPerDirectMove = bench::secondsPerCall(minSeconds, [&] { sink += directMove(*env, model, direct); });
    const double afterDirect = model.objective->current.toDouble();
    for (Vekton_Impl::Composite* c : env->composites) c->evaluateFull();
    f.matchesFull = f.matchesFull && std::isfinite(sink) &&
                    std::fabs(model.objective->current.toDouble() - afterDirect) <= 1e-9 * std::fabs(afterDirect);
    return f;
}

}  // namespace

int main() {
    struct Pair {
        const char* name;
        const char* indexForm;  // how the first form reads its numbers
        Model (*byIndex)(Env&);
        Model (*byArithmetic)(Env&);
    } const models[] = {
        {"travelling salesman", "index", &tourByIndex, &tourByArithmetic},
        {"quadratic assignment", "index", &assignmentByIndex, &assignmentByArithmetic},
        {"job grid", "canvas assignment", &gridByCanvas, &gridByArithmetic},
    };
    bench::Table table({"model", "n", "form", "terms", "moves/s", "ns/move", "direct ns/move", "terms/move",
                        "check"});
    bool allConsistent = true;
    for (const Pair& pair : models) {
        const Figures index = measure(pair.byIndex, 1000);
        const Figures arithmetic = measure(pair.byArithmetic, 1000);
        const bool same = std::fabs(index.objective - arithmetic.objective) <= 1e-9 * std::fabs(index.objective);
        for (const auto& [form, f] : {std::pair<const char*, const Figures&>{pair.indexForm, index},
                                      std::pair<const char*, const Figures&>{"term arithmetic", arithmetic}}) {
            const bool ok = same && f.matchesFull;
            allConsistent = allConsistent && ok;
            table.add({pair.name, std::to_string(n), form, std::to_string(f.terms), bench::fmt(1 / f.secondsPerMove),
                       bench::fmt(f.secondsPerMove * 1e9), bench::fmt(f.secondsPerDirectMove * 1e9),
                       bench::fmt(f.reevaluatedPerMove), ok ? "ok" : "MISMATCH"});
        }
    }
    std::printf("Permutation models read through index terms and built with term arithmetic: one move = a swap "
                "of two positions through the evaluator.\n"
                "direct: the same swaps written on the terms and propagated, without the evaluator.\n"
                "terms/move: composites re-evaluated per move (counted); check: both forms agree with each other and "
                "with a full evaluation.\n\n");
    table.print();
    return allConsistent ? 0 : 1;
}
