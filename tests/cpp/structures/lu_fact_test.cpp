#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "core/mutable_data.h"
#include "engine/env.h"
#include "structures/lu_fact.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Env;
using Vekton_Impl::LUFact;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;

// Settable leaves for the inputs of one system, in input order.
struct Inputs {
    Env& env;
    std::vector<MutableData*> leaves;

    Inputs(Env& e, const std::vector<double>& values) : env(e) {
        for (double v : values) leaves.push_back(new MutableData(&env, 0, 0, Value(v, 0)));
    }
    void addCondition(bool on) { leaves.push_back(new MutableData(&env, 0, 0, Value(on))); }
    std::vector<Term*> terms() const { return {leaves.begin(), leaves.end()}; }
    // Sets input k and propagates.
    void set(int k, const Value& v) {
        env.allocateChangeStacks();
        leaves[static_cast<std::size_t>(k)]->setValue(v);
        env.propagate();
    }
    void set(int k, double v) { set(k, Value(v, 0)); }
};

std::vector<double> solution(const LUFact& s, int j) {
    std::vector<double> x;
    for (MutableData* out : s.solutions[static_cast<std::size_t>(j)]) x.push_back(out->current.toDouble());
    return x;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "entry " << i;
}

// The product of a row-major 3 x 3 matrix and x.
std::vector<double> times(const std::vector<double>& a, const std::vector<double>& x) {
    std::vector<double> b(3, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i] += a[i * 3 + j] * x[j];
    return b;
}

// A = [[2,1,0],[1,3,1],[0,1,4]] as dense entries and as sparse nonzeros.
const std::vector<double> denseA{2, 1, 0, 1, 3, 1, 0, 1, 4};
const std::vector<double> sparseA{2, 1, 1, 3, 1, 1, 4};
const std::vector<int> sparseRows{0, 0, 1, 1, 1, 2, 2};
const std::vector<int> sparseColumns{0, 1, 0, 1, 2, 1, 2};

// One system per mode over the same matrix and the right-hand sides given.
struct Systems {
    Env env{false};
    Inputs denseIn{env, denseA};
    Inputs sparseIn{env, sparseA};
    LUFact* dense;
    LUFact* sparse;

    explicit Systems(const std::vector<double>& rhs, int r) {
        for (double v : rhs) {
            denseIn.leaves.push_back(new MutableData(&env, 0, 0, Value(v, 0)));
            sparseIn.leaves.push_back(new MutableData(&env, 0, 0, Value(v, 0)));
        }
        dense = new LUFact(&env, denseIn.terms(), 3, r, false, 0, {}, {});
        sparse = new LUFact(&env, sparseIn.terms(), 3, r, false, 7, sparseRows, sparseColumns);
    }
};

TEST(LUFact, BothModesSolveEveryRightHandSide) {
    // x = (1, 2, 3) gives b = (4, 10, 14); x = (1, 0, 0) gives (2, 1, 0).
    Systems s({4, 10, 14, 2, 1, 0}, 2);
    for (LUFact* system : {s.dense, s.sparse}) {
        EXPECT_TRUE(matches(system->status->current, I(1)));
        expectNear(solution(*system, 0), {1, 2, 3});
        expectNear(solution(*system, 1), {1, 0, 0});
        EXPECT_GT(system->status->depth, system->depth);
    }
    EXPECT_EQ(s.dense->solutions.size(), 2u);
    EXPECT_EQ(s.sparse->patternAnalyses, 1);
}

// A changed right-hand-side entry re-solves that right-hand side alone with
// the held factorisation; a changed coefficient refactorises and solves all.
TEST(LUFact, RightHandSideChangesReuseTheFactorisation) {
    Systems s({4, 10, 14, 2, 1, 0, 1, 1, 1}, 3);
    for (auto [system, in, base] : {std::tuple{s.dense, &s.denseIn, 9}, std::tuple{s.sparse, &s.sparseIn, 7}}) {
        const long long factorizations = system->factorizations;
        const long long solves = system->rhsSolves;
        MutableData* untouched = system->solutions[0][0];
        untouched->previous = Value(-99LL, 0);
        in->set(base + 3 + 1, 3.0);  // rhs 1 becomes (2, 3, 0)
        EXPECT_EQ(system->factorizations, factorizations);
        EXPECT_EQ(system->rhsSolves, solves + 1);
        EXPECT_TRUE(matches(untouched->previous, I(-99)));  // rhs 0 was not rewritten
        expectNear(times(denseA, solution(*system, 1)), {2, 3, 0});

        in->set(0, 4.0);  // A[0][0] := 4 in both modes
        EXPECT_EQ(system->factorizations, factorizations + 1);
        EXPECT_EQ(system->rhsSolves, solves + 4);
        std::vector<double> changed = denseA;
        changed[0] = 4;
        expectNear(times(changed, solution(*system, 0)), {4, 10, 14});
        expectNear(times(changed, solution(*system, 1)), {2, 3, 0});
    }
}

// Only a coefficient that crosses exactly zero makes the sparse mode analyse
// its pattern again.
TEST(LUFact, SparsePatternIsAnalysedOnlyWhenACoefficientCrossesZero) {
    struct Step {
        int input;
        double value;
        int analyses;
    };
    Systems s({4, 10, 14}, 1);
    const Step steps[] = {{1, 3.0, 0}, {1, 0.0, 1}, {1, 2.0, 1}, {1, 1e-300, 0}, {5, 0.0, 1}};
    for (const Step& step : steps) {
        const long long before = s.sparse->patternAnalyses;
        s.sparseIn.set(step.input, step.value);
        EXPECT_EQ(s.sparse->patternAnalyses - before, step.analyses) << step.input << " := " << step.value;
        EXPECT_TRUE(matches(s.sparse->status->current, I(1)));
    }
}

// A singular matrix gives status 0 and keeps the last solutions; a change that
// makes it regular again solves afresh, the change made meanwhile included.
TEST(LUFact, SingularMatrixKeepsTheLastSolutions) {
    for (bool sparseMode : {false, true}) {
        SCOPED_TRACE(sparseMode ? "sparse" : "dense");
        Env env(false);
        Inputs in(env, {1, 2, 3, 4, 5, 6});  // A = [[1,2],[3,4]], b = (5,6)
        auto* s = sparseMode ? new LUFact(&env, in.terms(), 2, 1, false, 4, {0, 0, 1, 1}, {0, 1, 0, 1})
                             : new LUFact(&env, in.terms(), 2, 1, false, 0, {}, {});
        expectNear(solution(*s, 0), {-4, 4.5});
        in.set(2, 2.0);  // [[1,2],[2,4]]
        EXPECT_TRUE(matches(s->status->current, I(0)));
        expectNear(solution(*s, 0), {-4, 4.5});
        in.set(4, 7.0);  // b = (7,6) waits
        EXPECT_TRUE(matches(s->status->current, I(0)));
        expectNear(solution(*s, 0), {-4, 4.5});
        in.set(3, 5.0);  // [[1,2],[2,5]]
        EXPECT_TRUE(matches(s->status->current, I(1)));
        expectNear(solution(*s, 0), {23, -8});
    }
}

// While the condition is false the status is -1 and nothing is solved; when
// it turns true the system is solved with every change made meanwhile.
TEST(LUFact, ConditionSwitchesTheSystemOff) {
    Env env(false);
    Inputs in(env, {2, 0, 0, 4, 2, 8});
    in.addCondition(false);
    auto* s = new LUFact(&env, in.terms(), 2, 1, true, 0, {}, {});
    EXPECT_TRUE(matches(s->status->current, I(-1)));
    EXPECT_TRUE(matches(s->solutions[0][0]->current, I(0)));
    in.set(4, 6.0);
    in.set(0, 3.0);
    EXPECT_TRUE(matches(s->status->current, I(-1)));
    EXPECT_EQ(s->factorizations, 0);
    in.set(6, Value(true));
    EXPECT_TRUE(matches(s->status->current, I(1)));
    expectNear(solution(*s, 0), {2, 2});
    in.set(6, Value(0LL, 0));  // a number that is zero reads as false
    EXPECT_TRUE(matches(s->status->current, I(-1)));
}

// A dense system without right-hand sides has the status output alone.
TEST(LUFact, DenseSystemWithoutRightHandSides) {
    Env env(false);
    Inputs in(env, {1, 2, 2, 4});
    const std::size_t before = env.dataTerms.size();
    auto* s = new LUFact(&env, in.terms(), 2, 0, false, 0, {}, {});
    EXPECT_EQ(env.dataTerms.size() - before, 1u);
    EXPECT_TRUE(matches(s->status->current, I(0)));
    in.set(3, 5.0);
    EXPECT_TRUE(matches(s->status->current, I(1)));
}

}  // namespace
