#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "structures/lp_term.h"
#include "structures/sub_solver_wrapper.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Env;
using Vekton_Impl::LP;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

constexpr double inf = 1e20;

// max x + y  s.t.  x + 2y <= 4,  3x + y <= 6,  0 <= x, y <= 10: optimum (1.6, 1.2), 2.8.
// Inputs: costs 0-1, column bounds 2-5, row bounds 6-9, matrix 10-13.
const std::vector<double> twoByTwo{1, 1, 0, 10, 0, 10, -inf, 4, -inf, 6, 1, 2, 3, 1};

struct Program {
    Env env{false};
    std::vector<MutableData*> leaves;
    LP* lp;

    explicit Program(const std::vector<double>& values, bool maximize = true, int condition = -1) {
        for (double v : values) leaves.push_back(new MutableData(&env, 0, 0, Value(v, 0)));
        if (condition >= 0) leaves.push_back(new MutableData(&env, 0, 0, Value(condition == 1)));
        lp = new LP(&env, {leaves.begin(), leaves.end()}, 2, 2, maximize, condition >= 0);
        env.allocateChangeStacks();
    }
    void set(int k, const Value& v) {
        leaves[static_cast<std::size_t>(k)]->setValue(v);
        env.propagate();
    }
    void set(int k, double v) { set(k, Value(v, 0)); }
    double x(int j) const { return lp->columnValues[static_cast<std::size_t>(j)]->current.toDouble(); }
    double objective() const { return lp->objective->current.toDouble(); }
    // True while the objective output holds no value (undefined, no number).
    bool noObjective() const { return lp->objective->current.undefined == 1 && std::isnan(objective()); }
};

TEST(LpTerm, SolvesAndWritesEveryOutput) {
    Program p(twoByTwo);
    EXPECT_TRUE(matches(p.lp->status->current, I(1)));
    EXPECT_TRUE(matches(p.lp->dualStatus->current, B(true)));
    EXPECT_NEAR(p.x(0), 1.6, 1e-9);
    EXPECT_NEAR(p.x(1), 1.2, 1e-9);
    EXPECT_NEAR(p.objective(), 2.8, 1e-9);
    EXPECT_NEAR(p.lp->rowValues[0]->current.toDouble(), 4, 1e-9);
    EXPECT_NEAR(p.lp->rowValues[1]->current.toDouble(), 6, 1e-9);
    // Both rows bind: y_1 + 3 y_2 = 1 and 2 y_1 + y_2 = 1 give duals (0.4, 0.2).
    EXPECT_NEAR(p.lp->rowDuals[0]->current.toDouble(), 0.4, 1e-9);
    EXPECT_NEAR(p.lp->rowDuals[1]->current.toDouble(), 0.2, 1e-9);
    EXPECT_NEAR(p.lp->columnDuals[0]->current.toDouble(), 0, 1e-9);
    EXPECT_GT(p.lp->objective->depth, p.lp->depth);
    EXPECT_EQ(p.lp->modelsPassed, 1);
}

// A few changes go to the solver one by one, with no rebuild; more than
// n + m changes at once push every value.
TEST(LpTerm, ChangesReachTheSolverWithoutARebuild) {
    Program p(twoByTwo);
    p.set(0, 4.0);  // max 4x + y: x = 2, y = 0
    EXPECT_NEAR(p.x(0), 2, 1e-9);
    EXPECT_NEAR(p.objective(), 8, 1e-9);
    p.set(5, 0.5);  // y <= 0.5
    p.set(0, 1.0);  // max x + y
    EXPECT_NEAR(p.x(1), 0.5, 1e-9);
    EXPECT_NEAR(p.x(0), 11.0 / 6.0, 1e-9);
    p.set(9, 3.0);  // 3x + y <= 3
    EXPECT_NEAR(p.x(0), 2.5 / 3.0, 1e-9);
    p.set(12, 1.0);  // x + y <= 3 replaces 3x + y <= 3
    EXPECT_NEAR(p.objective(), 3, 1e-9);
    EXPECT_EQ(p.lp->modelsPassed, 1);
    EXPECT_EQ(p.lp->resyncs, 0);

    // max 2x + 2y, 1 <= x <= 11, 0 <= y <= 0.5, x + 2y <= 4, x + y <= 4: (4, 0).
    for (int k : {0, 1, 2, 3, 9}) p.leaves[k]->setValue(Value(p.leaves[k]->current.toDouble() + 1, 0));
    p.env.propagate();
    EXPECT_EQ(p.lp->resyncs, 1);
    EXPECT_EQ(p.lp->modelsPassed, 1);
    EXPECT_NEAR(p.x(0), 4, 1e-9);
    EXPECT_NEAR(p.objective(), 8, 1e-9);
}

TEST(LpTerm, InfeasibleAndUnboundedShowInTheStatus) {
    Program p(twoByTwo);
    p.set(7, -1.0);  // x + 2y <= -1 with x, y >= 0
    EXPECT_TRUE(matches(p.lp->status->current, I(0)));
    p.set(7, 4.0);
    EXPECT_TRUE(matches(p.lp->status->current, I(1)));
    p.set(3, inf);  // x unbounded above: 3x + y <= 6 still binds
    EXPECT_TRUE(matches(p.lp->status->current, I(1)));
    p.set(12, -1.0);  // -x + y <= 6 lets x grow
    p.set(10, -1.0);  // -x + 2y <= 4
    EXPECT_TRUE(matches(p.lp->status->current, I(2)));
}

// While the condition is false the status is 3, nothing else moves and the
// changes wait; past 100000 waiting changes the switch-on pushes every value.
TEST(LpTerm, ConditionSwitchesTheProgramOff) {
    Program p(twoByTwo, true, 0);
    EXPECT_TRUE(matches(p.lp->status->current, I(3)));
    EXPECT_EQ(p.lp->modelsPassed, 1);
    EXPECT_EQ(p.lp->runs, 0);
    EXPECT_TRUE(p.noObjective());
    p.set(14, Value(true));
    EXPECT_TRUE(matches(p.lp->status->current, I(1)));
    EXPECT_NEAR(p.objective(), 2.8, 1e-9);
    p.set(14, Value(false));
    p.set(0, 4.0);
    EXPECT_TRUE(matches(p.lp->status->current, I(3)));
    EXPECT_TRUE(p.noObjective());
    p.set(14, Value(true));
    EXPECT_NEAR(p.objective(), 8, 1e-9);
    EXPECT_EQ(p.lp->resyncs, 0);

    p.set(14, Value(false));
    for (int i = 0; i <= 100000; ++i) p.set(0, 2.0 + (i % 2));
    EXPECT_TRUE(p.lp->resyncNeeded);
    EXPECT_LT(p.lp->changedInputs.size(), 3u);
    p.set(14, Value(1LL, 0));  // a non-zero number reads as true
    EXPECT_EQ(p.lp->resyncs, 1);
    EXPECT_NEAR(p.objective(), 4.4, 1e-9);  // max 2x + y at (1.6, 1.2)
}

// A program per future: capacity 10 c bought ahead, the shortfall
// s = max(0, 100 r - 10 c) covered by the cheaper of two sources, at most 60
// of the first: min 2 a + 3 b with a + b >= s, 0 <= a <= 60, b >= 0, whose
// optimum is 2 min(s, 60) + 3 max(0, s - 60). Beside it a product y r.
// Seeded moves of c and of y: after each evaluation over the futures the
// objective equals that optimum in every future; a move of y alone runs no
// solver, and a move of c runs it at most once per future, or once per
// value of r where the data repeat.
TEST(LpTerm, OverTheFuturesSolvesOnlyForInputsItHoldsInNoFutureAndStaysExact) {
    constexpr int futures = 150;
    struct Case {
        const char* data;
        std::function<TermWrapper*(Env&)> make;
        int mostRunsPerMove;
    };
    const Case cases[] = {
            {"continuous", [](Env& env) { return env.continuousUniform(0, 1); }, futures},
            {"four values", [](Env& env) { return env.discreteUniform(0, 3); }, 4},
    };
    for (const Case& data : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << data.data << ", seed " << seed);
            Env env(true);
            env.futureCount = futures;
            env.sampledCount = 2;
            env.sampleIndices = {0, 1};
            env.seed(static_cast<int>(seed));
            auto constant = [&env](double v) { return env.makeConstant(Value(v, 0)); };
            TermWrapper* r = data.make(env);
            TermWrapper* c = env.makeVariable(Vekton_Impl::continuousKind, 0, 12, true, 2);
            TermWrapper* y = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 1);
            TermWrapper* capacity = TermWrapper::makeAggregateConstRight(1, c, Value(10.0, 0));
            TermWrapper* demand = TermWrapper::makeAggregateConstRight(1, r, Value(100.0, 0));
            TermWrapper* shortfall = TermWrapper::makeUnary(5, TermWrapper::makeBinary(0, demand, capacity));
            Vekton_Impl::LPWrapper* program =
                    env.lp({constant(2), constant(3)}, {constant(0), constant(60), constant(0), constant(1e9)},
                           {shortfall, constant(1e9)}, {{constant(1), constant(1)}}, false, nullptr);
            TermWrapper* objective = program->getObjective();
            env.aggregateScenarios(
                    env.aggregate(Vekton::Sum, {objective, env.aggregate(Vekton::Product, {y, r})}), Vekton::Mean);
            env.allocateChangeStacks();
            const LP& lp = *program->main;
            std::mt19937 draw(seed);
            double held = 2;
            for (int round = 0; round < 12; ++round) {
                const bool movesCapacity = round > 0 && draw() % 2 == 0;
                const double to = static_cast<double>(draw() % 1201) / 100.0;
                if (movesCapacity) held = to;
                if (round > 0) {
                    env.setVariable(movesCapacity ? 0 : 1, to);
                }
                const long long runsBefore = lp.runs;
                env.evaluate(false);
                const std::vector<double> got = env.getValues(objective->main);
                const std::vector<double> values = env.getValues(r->main);
                ASSERT_EQ(got.size(), static_cast<std::size_t>(futures));
                for (int f = 0; f < futures; ++f) {
                    const double s = std::max(0.0, 100 * values[f] - 10 * held);
                    const double want = 2 * std::min(s, 60.0) + 3 * std::max(0.0, s - 60);
                    ASSERT_NEAR(got[f], want, 1e-9 * std::max(1.0, want)) << "round " << round << ", future " << f;
                }
                if (round > 0 && !movesCapacity) {
                    EXPECT_EQ(lp.runs, runsBefore) << "round " << round;
                }
                if (round > 0) {
                    EXPECT_LE(lp.runs - runsBefore, data.mostRunsPerMove) << "round " << round;
                }
            }
            EXPECT_GT(lp.recalled, 0);
            ASSERT_TRUE(env.futureColumns);
            EXPECT_GT(env.futureColumns->blocks, 0);
        }
    }
}

TEST(LpTerm, WrongInputCountIsRefusedBeforeRegistering) {
    Env env(false);
    std::vector<Term*> in;
    for (int k = 0; k < 13; ++k) in.push_back(new MutableData(&env, 0, 0, Value(0.0, 0)));
    const std::size_t composites = env.composites.size();
    try {
        new LP(&env, in, 2, 2, false, false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Problem when setting up LP optimization term - number of components is incorrect\n"
                     "(Note that you must specify all bounds and all matrix values, including zeroes)\n");
    }
    EXPECT_EQ(env.composites.size(), composites);
}

}  // namespace
