#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/status_type.h"
#include "engine/solve_fixture.h"

namespace solve_test {
namespace {

const std::string sizeText =
    "Multi-objective optimization input vectors differ in size.\nPlease make sure all vectors are of the same size\n";
const std::string randomText =
    "Multi-objective optimization target fluctuates with each detting of stochastic data.\nPlease use a scenario "
    "aggregator\n";
const std::string rangeText =
    "Multi-objective optimization quality range is inverted or too small.\nPlease make sure that your targets for "
    "'fair' and 'excellent' performance are correct\n";

const std::string targetText =
    "Multi-objective optimization targets must be finite numbers.\nPlease make sure that your targets for 'fair' "
    "and 'excellent' performance are correct\n";

struct Refusal {
    std::string name;
    int objectives;  // x, then in a stochastic environment a normal random term
    std::vector<double> fair, excellent;
    std::vector<bool> directionMax;
    std::string text;
};

class MultiObjectiveRefusal : public ::testing::TestWithParam<Refusal> {};

// Every refusal comes before anything is built.
TEST_P(MultiObjectiveRefusal, LeavesTheEnvironmentAsItWas) {
    const Refusal& c = GetParam();
    Env env(c.objectives == 2);
    std::vector<TermWrapper*> objectives;
    if (c.objectives >= 1) objectives.push_back(env.makeVariable(0, 0, 10, false, 0));
    if (c.objectives == 2) objectives.push_back(env.normal(0, 1));
    const std::size_t composites = env.composites.size(), data = env.dataTerms.size(),
                      wrappers = env.wrappers.size();
    try {
        env.multiObjective(objectives, c.fair, c.excellent, c.directionMax, 0.01);
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), c.text);
    }
    EXPECT_EQ(env.composites.size(), composites);
    EXPECT_EQ(env.dataTerms.size(), data);
    EXPECT_EQ(env.wrappers.size(), wrappers);
    EXPECT_EQ(env.objective, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiObjectiveRefusal,
    ::testing::Values(Refusal{"NoObjectives", 0, {}, {}, {}, sizeText},
                      Refusal{"FairListLonger", 1, {0, 1}, {1}, {true}, sizeText},
                      Refusal{"DirectionsShorter", 1, {0}, {1}, {}, sizeText},
                      Refusal{"EqualTargets", 1, {3}, {3}, {true}, rangeText},
                      Refusal{"WithinTolerance", 1, {3}, {3 + 5e-9}, {true}, rangeText},
                      Refusal{"MinimisedUpwards", 1, {0}, {1}, {false}, rangeText},
                      Refusal{"RandomSecondObjective", 2, {0, 0}, {1, 1}, {true, true}, randomText},
                      Refusal{"NaNFair", 1, {std::nan("")}, {1}, {true}, targetText},
                      Refusal{"NaNExcellentMinimised", 1, {0}, {std::nan("")}, {false}, targetText},
                      Refusal{"InfiniteExcellent", 1, {0}, {HUGE_VAL}, {true}, targetText}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The shaped utility of one quality x among n objectives.
double utility(double x, int n) {
    if (x < 0) return 10 * x * std::sqrt(1 - x) - 5;
    if (x <= 1) return std::sqrt(x) / n;
    return std::fmin(2.5, 1 + std::log(x) / 10) / n;
}

// x on [0, 10] wanted large (fair 0, excellent 10) and small (fair 10,
// excellent 0): the best trade-off is x = 5, where both qualities are 1/2.
TEST(MultiObjective, BalancesTwoOpposedObjectives) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, true, 1);
    const double result = env.multiObjective({x, x}, {0, 10}, {10, 0}, {true, false}, 0.3);
    const double at = valueOf(x);
    const double q1 = at / 10, q2 = (10 - at) / 10;
    // The minimum of two qualities within the 1e-7 ordering margin may be
    // either of them, so the formula holds up to that margin times 500.
    EXPECT_NEAR(result, 500 * (utility(q1, 2) + utility(q2, 2) + std::fmin(q1, q2)), 1e-4);
    env.refreshValues();
    EXPECT_NEAR(result, valueOf(env.objective), 1e-9);
    EXPECT_NEAR(at, 5, 1e-3);
    EXPECT_EQ(env.status, Vekton::timeout);
}

// The utility terms of a call serve its solve only: afterwards the
// objectives keep exactly the registrations they had, so repeated calls do
// not make every move evaluate the utilities of all earlier ones.
TEST(MultiObjective, RepeatedCallsLeaveTheObjectivesRegistrationsAsTheyWere) {
    for (bool stochastic : {false, true}) {
        SCOPED_TRACE(stochastic);
        Env env(stochastic);
        TermWrapper* x = env.makeVariable(0, 0, 10, true, 1);
        TermWrapper* y = env.makeVariable(0, 0, 10, true, 1);
        TermWrapper* total = sum(env, {x, y});
        auto registrations = [&] {
            std::vector<int> counts;
            for (const TermWrapper* h : {x, y, total}) {
                counts.push_back(h->main->dependents.count);
                if (stochastic) counts.push_back(h->scenarioTerm(0)->dependents.count);
            }
            return counts;
        };
        const std::vector<int> before = registrations();
        for (int call = 1; call <= 2; ++call) {
            CoutCapture out;
            const double result = env.multiObjective({total, x}, {0, 10}, {20, 0}, {true, false}, 0.05);
            EXPECT_EQ(registrations(), before) << "after call " << call;
            EXPECT_EQ(result, valueOf(env.objective));
        }
    }
}

// Both objectives can pass their excellent targets by far: the bound 1000 is reached.
TEST(MultiObjective, StopsAtTheBoundWhenEveryTargetIsExceeded) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, true, 0);
    TermWrapper* y = env.makeVariable(0, 0, 10, true, 10);
    const double result = env.multiObjective({x, y}, {0, 10}, {1, 9}, {true, false}, 5);
    EXPECT_EQ(env.status, Vekton::bounded);
    EXPECT_GE(result, 1000);
}

}  // namespace
}  // namespace solve_test
