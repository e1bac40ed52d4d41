/*
 * Builds small models through the public handles, solves them with minimize and maximize, and
 * checks what can be read back: term values, the returned objective and the status of the
 * environment. The later tests cover solves that throw, some before an objective is installed and
 * one after, and check what each leaves behind in the environment. An environment is ended only
 * after the last read through its handles, except where the ended state is itself the case under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "api/solve.h"
#include "api/term_operators.h"
#include "api_support.h"

namespace {

using api_test::errorOf;
using Vekton::Term;

TEST(NativeModel, BuildMinimiseAndReadTheResult)
{
    Vekton::Env env;
    const Term x = env.continuous(0, 10);
    const Term y = env.ordinal(0, 10, 9);
    // Squared distance of (x, y) from (3, 4), with x held at 5 or more and y
    // at 2 or less: the least is 8, at (5, 2).
    const Term distance = env.sqr(x - 3) + env.sqr(y - 4);
    env.enforce_geq(x, 5, "x floor");
    env.enforce_leq(y, 2.0);
    // No bound is given, so the search runs for its whole limit of 1.0 and the status is timeout.
    // y is ordinal and must be exactly 2, while x may miss 5 by 1e-3; near 5 that shifts the sum
    // by about 4e-3, inside the 1e-2 allowed.
    const double result = Vekton::minimize(env, distance, 1.0);
    EXPECT_NEAR(x.get_value(), 5, 1e-3);
    EXPECT_EQ(y.get_value(), 2);
    EXPECT_NEAR(result, 8, 1e-2);
    EXPECT_EQ(result, distance.get_value());
    EXPECT_EQ(env.get_status(), Vekton::timeout);
    EXPECT_EQ(env.fulfills_all_constraints_posted_so_far().get_value(), 1.0);
    env.end();
}

TEST(NativeModel, MaximiseStopsAtTheBound)
{
    Vekton::Env env;
    const Term y = env.ordinal(0, 10);
    const Term z = env.categorical(0, 9, std::vector<long long>{1, 4, 7});
    env.enforce_leq(y + z, 9);
    // With y = 9 - z the target is 18 - z, so the smallest z is best: z = 1 and y = 8 give 17,
    // while z = 4 and y = 5 give only 14. Reaching the bound 17.0 ends the search with status
    // bounded, not timeout.
    EXPECT_EQ(Vekton::maximize(env, y * 2 + z, 30.0, 17.0), 17.0);
    EXPECT_EQ(env.get_status(), Vekton::bounded);
    EXPECT_EQ(y.get_value(), 8);
    EXPECT_EQ(z.get_value(), 1);
    env.end();
}

TEST(NativeModel, SolveRefusesWhatItCannotRun)
{
    Vekton::Env env, other, ended;
    const Term x = env.continuous(0, 1);
    const Term foreign = other.continuous(0, 1);
    ended.end();
    struct Case {
        const char* name;
        std::function<void()> solve;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"NaN time limit", [&] { Vekton::minimize(env, x, std::nan("")); }, "Time limit must be a number!\n"},
        {"ended", [&] { Vekton::maximize(ended, x, 1); }, "Environment has been ended!\n"},
        {"empty target", [&] { Vekton::minimize(env, Term(), 1); }, "Term is empty!\n"},
        {"foreign target", [&] { Vekton::maximize(env, foreign, 1); }, "Term belongs to another environment!\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.solve), c.error) << c.name;
        // These errors come before the target is installed, so env keeps no objective from one
        // case to the next.
        EXPECT_EQ(env.impl()->objective, nullptr) << c.name;
    }
    EXPECT_EQ(env.get_status(), Vekton::unoptimized);
    other.end();
    env.end();
}

TEST(NativeModel, RandomTargetIsRefusedOnceInstalled)
{
    Vekton::Env env(true);
    env.set_stochastic_parameters(3, 0);
    const Term random(env.impl()->makeRealRandomData({1, 2, 3}), env.link());
    const Term target = random + env.continuous(0, 1);
    EXPECT_EQ(errorOf([&] { Vekton::minimize(env, target, 1); }),
              "Optimization target fluctuates with each setting of stochastic data.\nPlease use a scenario aggregator\n");
    // Unlike the refusals above, this one leaves the target installed: the objective holds the
    // same main and scenario terms, yet the status stays unoptimized.
    ASSERT_NE(env.impl()->objective, nullptr);
    EXPECT_EQ(env.impl()->objective->main, target.wrapper()->main);
    EXPECT_EQ(env.impl()->objective->scenarioTerms, target.wrapper()->scenarioTerms);
    EXPECT_EQ(env.get_status(), Vekton::unoptimized);
    env.end();
}

}  // namespace
