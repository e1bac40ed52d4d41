// A solve budgets its runs, full scores and steps from what they typically
// cost: a moment in which the process is descheduled is no cost of any of
// them and does not end the solve early. The solves here count evaluations
// as their clock, and a user-defined term moves that count on once, as a
// process descheduled once moves the steady clock, so the verdicts hold on
// any machine and load.
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "api/env.h"
#include "api/solve.h"
#include "api/term_operators.h"
#include "api/user_callbacks.h"
#include "engine/env.h"

namespace {

using Vekton::Term;

constexpr double secondsPerEvaluation = 1e-5;

// Passes its input through; the first time it is evaluated once the solve's
// evaluation count has reached `from`, it adds `jump` evaluations to it.
class ClockJump : public Vekton::UserEvalTerm {
public:
    ClockJump(Vekton_Impl::Env* env, std::int64_t from, std::int64_t jump) : env(env), from(from), jump(jump) {}
    double evaluate(std::vector<double> inputs) override {
        if (!jumped && env->evaluationCount >= from) {
            env->evaluationCount += jump;
            jumped = true;
        }
        return inputs[0];
    }
    bool incremental() override { return false; }

private:
    Vekton_Impl::Env* env;
    std::int64_t from;
    std::int64_t jump;
    bool jumped = false;
};

// Seeded random small models (with and without constraints and futures,
// either sense) whose clock jumps once, anywhere in the solve: its start's
// evaluation, a run's frame, a pass. The solve still searches until its
// limit, and ends no later than the limit (or the jump's end) and a few
// evaluations.
TEST(SolveClock, AClockThatJumpsOnceLeavesTheSolveItsLimit) {
    boost::random::mt19937 engine(69);
    boost::random::uniform_int_distribution<int> sizes(1, 4), coin(0, 1);
    boost::random::uniform_real_distribution<double> unit(0, 1);
    const double limit = 0.2;
    for (int round = 0; round < 24; ++round) {
        const bool stochastic = round % 4 >= 2;
        const bool constrained = round % 2 == 1;
        const bool maximize = coin(engine) == 1;
        const int n = sizes(engine);
        const double jumpAt = round < 4 ? 0 : unit(engine) * limit;
        const double jump = 0.02 + 0.06 * unit(engine);
        Vekton::Env env(stochastic);
        if (stochastic) env.set_stochastic_parameters(1000, 0);
        env.seed(round + 1);
        std::vector<Term> xs;
        Term sum = env.convert(0.0), distance = env.convert(0.0);
        for (int i = 0; i < n; ++i) {
            xs.push_back(env.continuous(0, 10, 9));
            sum = sum + xs.back();
            distance = distance + (xs.back() - (i + 1.0)) * (xs.back() - (i + 1.0));
        }
        if (stochastic) distance = env.aggregate_mean(distance + env.continuous_uniform(0, 1) * xs[0]);
        if (constrained) env.enforce_geq(sum, 2.0 * n);
        // The start's evaluation is the solve's first.
        const auto from = static_cast<std::int64_t>(jumpAt / secondsPerEvaluation) + 1;
        ClockJump clockJump(env.impl(), from, static_cast<std::int64_t>(jump / secondsPerEvaluation));
        const Term objective = env.user_defined_term({maximize ? -distance : distance}, clockJump);
        Vekton::countEvaluations(env, secondsPerEvaluation);
        if (maximize)
            Vekton::maximize(env, objective, limit);
        else
            Vekton::minimize(env, objective, limit);
        const double used = static_cast<double>(env.impl()->evaluationCount) * secondsPerEvaluation;
        EXPECT_GE(used, 0.9 * limit) << "round " << round << ": " << n << " variables"
                                     << (stochastic ? ", futures" : "") << (constrained ? ", constrained" : "")
                                     << ", a jump of " << jump << " at " << jumpAt;
        EXPECT_LE(used, std::max(limit, jumpAt + jump) + 10 * secondsPerEvaluation) << "round " << round;
        env.end();
    }
}

}  // namespace
