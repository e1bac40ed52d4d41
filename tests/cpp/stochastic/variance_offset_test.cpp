// Variance, sample variance and standard deviation of values that share a
// large offset, in seeded random models: continuous and integer variables
// around offsets up to 2^40, moved one or two at a time (incremental
// evaluations), now and then far away and back, with the inputs of the
// conditioned forms switched on and off. After every move each kept value
// equals the from-scratch dispersion of the counting values, computed about
// the first of them in long double, within 1e-11 of the spread's size; an
// offset's rounding (its square times the double epsilon) is far outside.
// The reducers over futures are held to the same oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/future_values.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "stochastic/variance.h"
#include "structures/condition_wrapper.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::VariableTerm;

// The sum of squared deviations from the mean, exact for values given as doubles.
long double squaredDeviations(const std::vector<double>& v) {
    if (v.empty()) return 0;
    long double mean = 0;
    for (double x : v) mean += static_cast<long double>(x) - v[0];
    mean /= v.size();
    long double s = 0;
    for (double x : v) {
        const long double d = static_cast<long double>(x) - v[0] - mean;
        s += d * d;
    }
    return s;
}

// A dispersion rule: its aggregator code and its value from the squared deviations of k values.
struct Rule {
    const char* name;
    int kind;
    long double (*fresh)(long double squares, std::size_t k);
    bool root;  // the value is a deviation, not a variance
};

const Rule rules[] = {
    {"variance", Vekton::Variance, [](long double s, std::size_t k) { return k == 0 ? 0 : s / k; }, false},
    {"sample variance", Vekton::Sample_Variance, [](long double s, std::size_t k) { return k <= 1 ? 0 : s / (k - 1); },
     false},
    {"standard deviation", Vekton::STDEV, [](long double s, std::size_t k) { return k == 0 ? 0 : std::sqrt(s / k); },
     true},
};

// Silences std::cout while it lives: the conditioned variance writes a line
// whenever switched inputs bring a net positive change.
struct QuietOutput {
    std::streambuf* kept = std::cout.rdbuf(nullptr);
    ~QuietOutput() {
        std::cout.rdbuf(kept);
        std::cout.clear();
    }
};

constexpr double offsets[] = {0, 1e6, -3e8, 1e9, 1099511627776.0 /* 2^40 */, -1099511627776.0};
constexpr double switchedOn = 0.25;
constexpr double switchedOff = 0.75;

TEST(VarianceOffset, IncrementalAndConditionedDispersionStaysAccurateFarFromZero) {
    const QuietOutput quiet;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const bool integers = seed % 3 == 0;
        const double offset = offsets[rng() % std::size(offsets)] + (integers ? 0 : (unit(rng) - 0.5) * 1e3);
        const double spread = integers ? std::floor(1 + unit(rng) * 50) : std::pow(10.0, -3 + 6 * unit(rng));
        const int n = 2 + static_cast<int>(rng() % 22);
        auto draw = [&] {
            const double d = (unit(rng) - 0.5) * 2 * spread;
            return offset + (integers ? std::round(d) : d);
        };
        Vekton_Impl::Env env(false);
        const int kind = integers ? Vekton_Impl::ordinalKind : Vekton_Impl::continuousKind;
        std::vector<double> x(n), switches(n);
        std::vector<TermWrapper*> leaves, switchHandles;
        std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
        std::vector<Term*> leafTerms;
        for (int i = 0; i < n; ++i) {
            x[i] = draw();
            switches[i] = unit(rng) < 0.6 ? switchedOn : switchedOff;
            leaves.push_back(env.makeVariable(kind, offset - 200 * spread, offset + 200 * spread, true, x[i]));
            leafTerms.push_back(leaves.back()->main);
            switchHandles.push_back(env.makeVariable(Vekton_Impl::continuousKind, 0, 1, true, switches[i]));
            conditions.push_back(env.intervalCondition(switchHandles.back()));
        }
        std::vector<Term*> plain, conditioned;
        for (const Rule& r : rules) {
            plain.push_back(env.makeAggregate(r.kind, &env, leafTerms));
            conditioned.push_back(env.aggregateIf(r.kind, leaves, conditions, 0.0, 0.5)->main);
        }
        env.allocateChangeStacks();
        env.propagate();

        auto check = [&](int step) {
            std::vector<double> all, counting;
            for (int i = 0; i < n; ++i) {
                all.push_back(leafTerms[i]->current.toDouble());
                if (switches[i] == switchedOn) counting.push_back(all.back());
            }
            for (std::size_t r = 0; r < std::size(rules); ++r) {
                for (const auto& [values, term, form] : {std::tuple{&all, plain[r], "plain"},
                                                         std::tuple{&counting, conditioned[r], "conditioned"}}) {
                    const long double fresh = rules[r].fresh(squaredDeviations(*values), values->size());
                    const double size = rules[r].root ? spread : spread * spread;
                    const double kept = term->current.toDouble();
                    if (std::fabs(kept - static_cast<double>(fresh)) <= 1e-11 * (static_cast<double>(fresh) + size))
                        continue;
                    ADD_FAILURE() << rules[r].name << " (" << form << ") at step " << step << " over "
                                  << values->size() << " values around " << offset << ": kept " << kept
                                  << ", fresh " << static_cast<double>(fresh);
                    return false;
                }
            }
            return true;
        };
        if (!check(0)) continue;
        for (int step = 1; step <= 300; ++step) {
            const int moves = 1 + static_cast<int>(rng() % 2);
            for (int m = 0; m < moves; ++m) {
                const int i = static_cast<int>(rng() % n);
                const double u = unit(rng);
                // Mostly a move within the spread; now and then far away, and back.
                x[i] = u < 0.05 ? offset + (integers ? 150 : 150.5) * spread : draw();
                static_cast<VariableTerm*>(leaves[i]->main)->setValue(x[i]);
            }
            if (unit(rng) < 0.2) {
                const int j = static_cast<int>(rng() % n);
                switches[j] = switches[j] == switchedOn ? switchedOff : switchedOn;
                static_cast<VariableTerm*>(switchHandles[j]->main)->setValue(switches[j]);
            }
            env.propagate();
            if (!check(step)) break;
        }
    }
}

TEST(VarianceOffset, ReducersOverFuturesStayAccurateFarFromZero) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    using Reducer = Value (*)(const Vekton_Impl::FutureValues&);
    const Reducer reducers[] = {&Vekton_Impl::Variance::reduceFutures, &Vekton_Impl::SampleVariance::reduceFutures,
                                &Vekton_Impl::StandardDeviation::reduceFutures};
    for (int model = 0; model < 200; ++model) {
        const double offset = offsets[rng() % std::size(offsets)] + (unit(rng) - 0.5) * 1e3;
        const double spread = std::pow(10.0, -3 + 6 * unit(rng));
        Vekton_Impl::FutureValues futures;
        futures.stochastic = true;
        std::vector<double> values(2 + rng() % 300);
        for (double& v : values) {
            v = offset + (unit(rng) - 0.5) * 2 * spread;
            futures.add(v);
        }
        for (std::size_t r = 0; r < std::size(rules); ++r) {
            const long double fresh = rules[r].fresh(squaredDeviations(values), values.size());
            const double size = rules[r].root ? spread : spread * spread;
            const double kept = reducers[r](futures).toDouble();
            EXPECT_LE(std::fabs(kept - static_cast<double>(fresh)), 1e-11 * (static_cast<double>(fresh) + size))
                    << rules[r].name << " over " << values.size() << " futures around " << offset << ": kept " << kept
                    << ", fresh " << static_cast<double>(fresh);
        }
    }
}

TEST(VarianceOffset, ThreeValuesAroundLargeOffsets) {
    // The exact dispersions of {c+1, c+2, c+3} and {c+1, c+3}.
    for (double c : {1e9, 1099511627776.0}) {
        for (int kind : {Vekton_Impl::continuousKind, Vekton_Impl::ordinalKind}) {
            Vekton_Impl::Env env(false);
            std::vector<Term*> three, two;
            for (int k : {1, 2, 3}) {
                Term* t = env.makeVariable(kind, c, c + 10, true, c + k)->main;
                three.push_back(t);
                if (k != 2) two.push_back(t);
            }
            const double expected[][2] = {{2.0 / 3, 1.0}, {1.0, 2.0}, {std::sqrt(2.0 / 3), 1.0}};
            for (std::size_t r = 0; r < std::size(rules); ++r) {
                const double a = env.makeAggregate(rules[r].kind, &env, three)->current.toDouble();
                const double b = env.makeAggregate(rules[r].kind, &env, two)->current.toDouble();
                EXPECT_NEAR(a, expected[r][0], 1e-12 * expected[r][0]) << rules[r].name << " around " << c;
                EXPECT_NEAR(b, expected[r][1], 1e-12 * expected[r][1]) << rules[r].name << " around " << c;
            }
        }
    }
}

}  // namespace
