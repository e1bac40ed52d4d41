#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using Vekton::Term;

// What a caller without Python does to minimise: install a handle over the
// target as the environment's objective and run the driver.
double minimize(Vekton::Env& env, const Term& target, double timeLimit)
{
    auto* objective = new Vekton_Impl::TermWrapper(env.impl());
    objective->main = target.wrapper()->main;
    objective->scenarioTerms = target.wrapper()->scenarioTerms;
    env.impl()->objective = objective;
    return env.impl()->optimize(timeLimit, DataStructures::Value(-1e20, 0), false);
}

TEST(NativeModel, BuildMinimiseAndReadTheResult)
{
    Vekton::Env env;
    const Term x = env.continuous(0, 10);
    const Term y = env.ordinal(0, 10, 9);
    // Squared distance of (x, y) from (3, 4), with x held at 5 or more and y
    // at 2 or less.
    const Term distance =
        x.wrap(Vekton_Impl::TermWrapper::makeAggregate(0, env.eucl(x, 3).wrapper(), env.eucl(y, 4.0).wrapper()));
    env.enforce_geq(x, 5, "x floor");
    env.enforce_leq(y, 2.0);
    const double result = minimize(env, distance, 1.0);
    EXPECT_NEAR(x.get_value(), 5, 1e-3);
    EXPECT_EQ(y.get_value(), 2);
    EXPECT_NEAR(result, 8, 1e-2);
    EXPECT_EQ(result, distance.get_value());
    EXPECT_EQ(env.get_status(), Vekton::timeout);
    EXPECT_EQ(env.fulfills_all_constraints_posted_so_far().get_value(), 1.0);
    env.end();
}

}  // namespace
