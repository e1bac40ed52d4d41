// A long search-like run over running sums: one million changes of double
// leaves that converge towards targets near zero, a fifth of them by steps
// far below the change tolerance, all in one direction. After every ten thousand changes the kept sums equal a
// from-scratch evaluation within 1e-9 plus 1e-12 of the largest
// contribution seen.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/mutable_data.h"
#include "core/sum.h"
#include "core/unary.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;

constexpr int squaredOpcode = 12;

// The exact-enough reference: a long double sum of the terms' values, or of
// the values their consumers last saw when `seen`.
double freshSum(const std::vector<Vekton_Impl::Term*>& terms, bool seen) {
    long double s = 0;
    for (const Vekton_Impl::Term* t : terms) s += (seen && t->untold ? t->told : t->current).toDouble();
    return static_cast<double>(s);
}

// The largest move a term holds back from its consumers.
double largestHeldBack(const std::vector<Vekton_Impl::Term*>& terms) {
    double held = 0;
    for (const Vekton_Impl::Term* t : terms)
        if (t->untold) held = std::max(held, std::fabs(t->current.toDouble() - t->told.toDouble()));
    return held;
}

TEST(RunningSumDrift, KeptSumsFollowAMillionShrinkingChanges) {
    Vekton_Impl::Env env(false);
    std::mt19937_64 rng(18);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 64;
    std::vector<double> x(n), target(n);
    std::vector<Vekton_Impl::MutableData*> leaves;
    std::vector<Vekton_Impl::Term*> leafTerms, squares;
    for (int i = 0; i < n; ++i) {
        x[i] = (unit(rng) - 0.5) * 2000;
        target[i] = (unit(rng) - 0.5) * 2e-3;
        leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, Value(x[i], 0)));
        leafTerms.push_back(leaves.back());
        squares.push_back(new Vekton_Impl::Unary(&env, squaredOpcode, leaves.back()));
    }
    auto* plain = new Vekton_Impl::Sum(&env, leafTerms);
    auto* ofSquares = new Vekton_Impl::Sum(&env, squares);
    env.allocateChangeStacks();

    double largest = 0;
    for (double v : x) largest = std::max(largest, std::fabs(v));
    for (int step = 1; step <= 1000000; ++step) {
        const int i = static_cast<int>(rng() % n);
        const double u = unit(rng);
        // Mostly a step towards the target; a fifth are upward nudges of
        // 3e-9, which no consumer is told of one by one.
        if (u < 0.2)
            x[i] += 3e-9;
        else
            x[i] += (target[i] - x[i]) * 0.5 * u;
        leaves[i]->setValue(Value(x[i], 0));
        env.propagate();
        if (step % 10000 != 0) continue;
        ASSERT_NEAR(plain->current.toDouble(), freshSum(leafTerms, true), 1e-9 + 1e-12 * largest) << step;
        ASSERT_NEAR(ofSquares->current.toDouble(), freshSum(squares, true), 1e-9 + 1e-12 * largest * largest)
                << step;
        ASSERT_LT(largestHeldBack(leafTerms), DataStructures::valueTolerance);
        ASSERT_LT(largestHeldBack(squares), DataStructures::valueTolerance);
    }
    env.refreshValues();
    EXPECT_NEAR(plain->current.toDouble(), freshSum(leafTerms, false), 1e-9);
    EXPECT_NEAR(ofSquares->current.toDouble(), freshSum(squares, false), 1e-9);
}

}  // namespace
