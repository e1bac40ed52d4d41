// A long search-like run over every running aggregate: one million changes
// of double leaves. For most of the run each leaf moves around a large value
// of its own (a local optimum the search fine-tunes); for the last part the
// leaves converge towards targets near zero. A fifth of the changes are
// upward nudges of 3e-9, far below the change tolerance. The inputs of the
// conditioned forms are switched on and off all along. After every ten
// thousand changes each kept value equals a from-scratch evaluation of the
// values its inputs last told, within 1e-9 plus 1e-12 of the largest
// contribution seen.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/unary.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

#ifdef __SANITIZE_ADDRESS__
constexpr int changes = 200000;  // the sanitizer build, several times slower, runs a fifth
#else
constexpr int changes = 1000000;
#endif
constexpr int checkEvery = 10000;
constexpr int leafCount = 64;
constexpr int squaredOpcode = 12;

using Numbers = std::vector<long double>;

// The value a term's consumers last saw.
long double told(const Term* t) { return (t->untold ? t->told : t->current).toDouble(); }

long double sumOf(const Numbers& v) {
    long double s = 0;
    for (long double x : v) s += x;
    return s;
}
long double sumOfAbs(const Numbers& v) {
    long double s = 0;
    for (long double x : v) s += std::fabs(x);
    return s;
}
long double sumOfSquares(const Numbers& v) {
    long double s = 0;
    for (long double x : v) s += x * x;
    return s;
}
long double squaredDeviations(const Numbers& v) {
    const long double m = sumOf(v) / v.size();
    long double s = 0;
    for (long double x : v) s += (x - m) * (x - m);
    return s;
}
long double productOf(const Numbers& v) {
    long double p = 1;
    for (long double x : v) p *= std::fabs(x) < DataStructures::valueTolerance ? 0 : x;
    return p;
}
// x1*y1 + ... over the values [x1..xn, y1..yn].
long double pairProducts(const Numbers& v) {
    long double s = 0;
    const std::size_t n = v.size() / 2;
    for (std::size_t i = 0; i < n; ++i) s += v[i] * v[n + i];
    return s;
}
long double largestOf(const Numbers& v) { return *std::max_element(v.begin(), v.end()); }
long double smallestOf(const Numbers& v) { return *std::min_element(v.begin(), v.end()); }

// What a case reads: the values its counting inputs last told, and how many inputs it has in all.
struct Reading {
    Numbers values;
    int inputs;
};

// One running aggregate: its kind, the inputs it takes, its from-scratch
// value and the size of one contribution of an input value x.
struct Case {
    std::string name;
    int kind;
    enum Inputs { leaves, squares, firstSquares, pairs, conditioned } inputs;
    std::function<long double(const Reading&)> fresh;
    std::function<long double(long double)> contribution;
};

long double absolute(long double x) { return std::fabs(x); }
long double squared(long double x) { return x * x; }

const std::vector<Case>& cases() {
    using V = const Reading&;
    static const std::vector<Case> table = {
        {"sum", Vekton::Sum, Case::leaves, [](V r) { return sumOf(r.values); }, absolute},
        {"sum of squares", Vekton::Sum, Case::squares, [](V r) { return sumOf(r.values); }, absolute},
        {"mean", Vekton::Mean, Case::leaves, [](V r) { return sumOf(r.values) / r.values.size(); }, absolute},
        {"mean absolute value", Vekton::Average_Absolute_Value, Case::leaves,
         [](V r) { return sumOfAbs(r.values) / r.values.size(); }, absolute},
        {"root mean square", Vekton::RMSV, Case::leaves,
         [](V r) { return std::sqrt(sumOfSquares(r.values) / r.values.size()); }, absolute},
        {"1-norm", Vekton::Norm_1, Case::leaves, [](V r) { return sumOfAbs(r.values); }, absolute},
        {"2-norm", Vekton::Norm_2, Case::leaves, [](V r) { return std::sqrt(sumOfSquares(r.values)); }, absolute},
        {"variance", Vekton::Variance, Case::leaves,
         [](V r) { return squaredDeviations(r.values) / r.values.size(); }, squared},
        {"sample variance", Vekton::Sample_Variance, Case::leaves,
         [](V r) { return squaredDeviations(r.values) / (r.values.size() - 1); }, squared},
        {"standard deviation", Vekton::STDEV, Case::leaves,
         [](V r) { return std::sqrt(squaredDeviations(r.values) / r.values.size()); }, absolute},
        {"product", Vekton::Product, Case::firstSquares, [](V r) { return productOf(r.values); }, nullptr},
        {"geometric mean", Vekton::Geometric_Mean, Case::firstSquares,
         [](V r) {
             // A product within the order margin of zero counts as not positive.
             const long double p = productOf(r.values);
             return p > DataStructures::orderMargin ? std::pow(p, 1.0L / r.inputs) : 0;
         },
         nullptr},
        {"scalar product", -1, Case::pairs, [](V r) { return pairProducts(r.values); }, squared},
        {"largest", Vekton::Max, Case::leaves, [](V r) { return largestOf(r.values); }, nullptr},
        {"smallest", Vekton::Min, Case::leaves, [](V r) { return smallestOf(r.values); }, nullptr},
        {"conditioned sum", Vekton::Sum, Case::conditioned, [](V r) { return sumOf(r.values); }, absolute},
        {"conditioned mean", Vekton::Mean, Case::conditioned,
         [](V r) { return r.values.empty() ? 0 : sumOf(r.values) / r.values.size(); }, absolute},
        {"conditioned 2-norm", Vekton::Norm_2, Case::conditioned,
         [](V r) { return std::sqrt(sumOfSquares(r.values)); }, absolute},
        {"conditioned variance", Vekton::Variance, Case::conditioned,
         [](V r) { return r.values.empty() ? 0 : squaredDeviations(r.values) / r.values.size(); }, squared},
        {"conditioned product", Vekton::Product, Case::conditioned, [](V r) { return productOf(r.values); },
         nullptr},
        {"conditioned largest", Vekton::Max, Case::conditioned,
         [](V r) { return r.values.empty() ? -1e20L : largestOf(r.values); }, nullptr},
    };
    return table;
}

// Inputs of the products: few enough that the product stays within the doubles.
constexpr int productInputs = 6;
// A condition's switch value while its input counts, and while it does not.
constexpr double switchedOn = 0.25;
constexpr double switchedOff = 0.75;

// Silences std::cout while it lives: the conditioned variance writes a line
// whenever switched inputs bring a net positive change.
struct QuietOutput {
    std::streambuf* kept = std::cout.rdbuf(nullptr);
    ~QuietOutput() {
        std::cout.rdbuf(kept);
        std::cout.clear();
    }
};

TEST(RunningAggregateDrift, KeptValuesFollowAMillionSearchLikeChanges) {
    const QuietOutput quiet;
    Vekton_Impl::Env env(false);
    std::mt19937_64 rng(18);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> x(leafCount), plateau(leafCount), target(leafCount), switches(leafCount);
    std::vector<TermWrapper*> leafHandles, squareHandles, switchHandles;
    std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
    for (int i = 0; i < leafCount; ++i) {
        x[i] = (unit(rng) - 0.5) * 2000;
        plateau[i] = (unit(rng) - 0.5) * 2000;
        target[i] = (unit(rng) - 0.5) * 2e-3;
        switches[i] = unit(rng) < 0.5 ? switchedOn : switchedOff;
        leafHandles.push_back(env.makeVariable(Vekton_Impl::continuousKind, -1e4, 1e4, true, x[i]));
        switchHandles.push_back(env.makeVariable(Vekton_Impl::continuousKind, 0, 1, true, switches[i]));
        conditions.push_back(env.intervalCondition(switchHandles.back()));
    }
    std::vector<Term*> leafTerms, squareTerms;
    for (TermWrapper* h : leafHandles) {
        leafTerms.push_back(h->main);
        squareTerms.push_back(new Vekton_Impl::Unary(&env, squaredOpcode, h->main));
    }
    std::vector<Term*> firstSquares(squareTerms.begin(), squareTerms.begin() + productInputs);
    std::vector<TermWrapper*> firstLeafHandles(leafHandles.begin(), leafHandles.begin() + productInputs);

    std::vector<Term*> kept;
    for (const Case& c : cases()) {
        switch (c.inputs) {
        case Case::leaves: kept.push_back(env.makeAggregate(c.kind, &env, leafTerms)); break;
        case Case::squares: kept.push_back(env.makeAggregate(c.kind, &env, squareTerms)); break;
        case Case::firstSquares: kept.push_back(env.makeAggregate(c.kind, &env, firstSquares)); break;
        case Case::pairs: kept.push_back(env.scalarProduct(leafHandles)->main); break;
        case Case::conditioned:
            // The products take a few inputs, the others all of them.
            kept.push_back(c.kind == Vekton::Product
                                   ? env.aggregateIf(c.kind, firstLeafHandles,
                                                     {conditions.begin(), conditions.begin() + productInputs}, 0.0, 0.5)
                                             ->main
                                   : env.aggregateIf(c.kind, leafHandles, conditions, 0.0, 0.5)->main);
            break;
        }
        ASSERT_NE(kept.back(), nullptr) << c.name;
    }
    env.allocateChangeStacks();
    env.propagate();

    // What case c reads, from the told values, or from the current ones when not `seen`.
    auto reading = [&](const Case& c, bool seen) {
        auto value = [&](const Term* t) -> long double { return seen ? told(t) : t->current.toDouble(); };
        Reading r{{}, 0};
        const std::vector<Term*>& terms = c.inputs == Case::squares        ? squareTerms
                                          : c.inputs == Case::firstSquares ? firstSquares
                                                                           : leafTerms;
        r.inputs = c.inputs == Case::firstSquares || (c.inputs == Case::conditioned && c.kind == Vekton::Product)
                           ? productInputs
                           : static_cast<int>(terms.size());
        for (int i = 0; i < r.inputs; ++i) {
            if (c.inputs == Case::conditioned && switches[i] != switchedOn) continue;
            r.values.push_back(value(terms[i]));
        }
        return r;
    };
    std::vector<long double> largest(cases().size(), 0);
    std::vector<bool> failed(cases().size(), false);  // a case reports its first failure only
    // Checks every case against its from-scratch value.
    auto check = [&](int step, bool seen) {
        for (std::size_t k = 0; k < cases().size(); ++k) {
            const Case& c = cases()[k];
            if (failed[k]) continue;
            const Reading r = reading(c, seen);
            const long double fresh = c.fresh(r);
            if (c.contribution) {
                for (long double v : r.values) largest[k] = std::max(largest[k], c.contribution(v));
            } else {
                largest[k] = std::max(largest[k], std::fabs(fresh));
            }
            const double keptValue = kept[k]->current.toDouble();
            const double deviation = std::fabs(keptValue - static_cast<double>(fresh));
            double tolerance = 1e-9 + 1e-12 * static_cast<double>(largest[k]);
            bool holds = deviation <= tolerance;
            if (c.kind == Vekton::Max || c.kind == Vekton::Min) {
                // An extreme is an input's value itself; a value within the
                // order margin of it does not replace it.
                tolerance = DataStructures::orderMargin;
                holds = deviation <= tolerance &&
                        (r.values.empty() ? keptValue == -1e20
                                          : std::find(r.values.begin(), r.values.end(),
                                                      static_cast<long double>(keptValue)) != r.values.end());
            }
            if (holds) continue;
            failed[k] = true;
            ADD_FAILURE() << c.name << " at change " << step << ": kept " << keptValue << ", fresh "
                          << static_cast<double>(fresh) << ", off by " << deviation << " (allowed " << tolerance << ")";
        }
    };

    const int plateauEnd = changes * 4 / 5;
    for (int step = 1; step <= changes; ++step) {
        const int i = static_cast<int>(rng() % leafCount);
        const double u = unit(rng);
        // On the plateau the search tries points around the leaf's large
        // value; then it converges towards the target.
        const double goal = step <= plateauEnd ? plateau[i] + (unit(rng) - 0.5) * 1e-3 : target[i];
        // Mostly a step towards the goal; a fifth are upward nudges of 3e-9,
        // which no consumer is told of one by one.
        if (u < 0.2) x[i] += 3e-9;
        else x[i] += (goal - x[i]) * 0.5 * u;
        static_cast<VariableTerm*>(leafHandles[i]->main)->setValue(x[i]);
        if (unit(rng) < 0.1) {
            const int j = static_cast<int>(rng() % leafCount);
            switches[j] = switches[j] == switchedOn ? switchedOff : switchedOn;
            static_cast<VariableTerm*>(switchHandles[j]->main)->setValue(switches[j]);
        }
        env.propagate();
        if (step % checkEvery == 0) check(step, true);
    }
    env.refreshValues();
    check(changes + 1, false);
}

}  // namespace
