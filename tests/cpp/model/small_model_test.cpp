#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/zorbe_variable.h"
#include "model/model_fixture.h"

namespace model_test {
namespace {

using DataStructures::Value;

// Score of a relation that fails by t < 2.25.
double smallViolation(double t) {
    return 3 + 0.0005 * (100 * std::sqrt(t) + 1);
}

// x + y <= 8 ("cap") and 2x >= 4 ("floor"), built only through the
// environment's operations; the total violation follows the variables.
TEST(SmallModel, TotalViolationFollowsTheVariables) {
    for (bool stochastic : {false, true}) {
        Env env(stochastic);
        TermWrapper* x = env.makeVariable(0, 0, 10, false, 0);
        TermWrapper* y = env.makeVariable(1, 0, 10, false, 0);
        TermWrapper* sum = env.aggregate(Vekton::Sum, {x, y});
        TermWrapper* twice = env.aggregate(Vekton::Product, {x, env.makeConstant(Value(2LL, 0))});
        env.enforceLeq(sum, env.makeConstant(Value(8LL, 0)), "cap");
        env.enforceGeq(twice, env.makeConstant(Value(4.0, 0)), "floor");
        TermWrapper* total = env.aggregate(Vekton::Sum, env.constraints);
        EXPECT_EQ(constraintNames(env), (std::vector<std::string>{"cap", "floor"}));
        env.allocateChangeStacks();

        struct Step {
            double x, y;
            double total;
        };
        const std::vector<Step> steps{
            {0, 0, 3 + 0.0005 * (4 + 148.75)},  // 2x = 0 fails "floor" by 4
            {3, 0, 0},                          // both hold
            {3.5, 5, smallViolation(0.5)},      // x + y = 8.5 fails "cap" by 0.5
            {1.5, 8, smallViolation(1.5) + smallViolation(1)},  // both fail
            {1.5, 4, smallViolation(1)},        // only "floor" fails
        };
        for (const Step& s : steps) {
            env.searchVariables[0]->setValue(s.x);
            env.searchVariables[1]->setValue(s.y);
            env.propagate();
            EXPECT_NEAR(total->main->current.toDouble(), s.total, 1e-12) << "x=" << s.x << " y=" << s.y;
            EXPECT_NEAR(sum->main->current.toDouble(), s.x + s.y, 1e-12);
        }
        if (stochastic) {
            EXPECT_EQ(total->scenarioTerms.size(), 1u);
            EXPECT_EQ(env.scenarioEnv->composites.size(), env.composites.size());
        }
    }
}

}  // namespace
}  // namespace model_test
