#include <gtest/gtest.h>

#include <vector>

#include "engine/env.h"
#include "engine_fixture.h"

namespace {

using namespace engine_test;

// Two posted constraints with violations 0 and 3 and one variable.
class PenaltyWeights : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        x = continuous(env, 0, 10);
        satisfied = dataHandle(env, Value(0.0, 0));
        violated = dataHandle(env, Value(3.0, 0));
        env.allocateChangeStacks();
    }

    double score(bool checkUndefined = true) {
        const double values[] = {1};
        return env.evaluateAssignment(values, checkUndefined);
    }

    Env env{GetParam()};
    TermWrapper* x = nullptr;
    TermWrapper* satisfied = nullptr;
    TermWrapper* violated = nullptr;
};

TEST_P(PenaltyWeights, NothingToPenaliseWithoutConstraints) {
    EXPECT_FALSE(env.rebuildPenaltyTerms());
    EXPECT_EQ(env.penalisedObjective, nullptr);
    EXPECT_TRUE(env.penaltyWeights.empty());
}

TEST_P(PenaltyWeights, WeightsGrowOnViolatedConstraintsAndReachTheTermsWhenApplied) {
    env.constraints = {satisfied, violated};
    ASSERT_TRUE(env.rebuildPenaltyTerms());
    EXPECT_EQ(env.penaltyWeights, (std::vector<double>{1, 1}));
    EXPECT_EQ(env.penaltyWeightTotal, 2);
    EXPECT_EQ(score(), 3);

    env.updatePenaltyWeights();
    EXPECT_EQ(env.penaltyWeights, (std::vector<double>{1, 1.03}));
    EXPECT_DOUBLE_EQ(env.penaltyWeightTotal, 2.03);
    EXPECT_EQ(score(), 3);  // not applied yet
    env.applyPenaltyWeights();
    EXPECT_DOUBLE_EQ(score(), 3.09);

    env.halvePenaltyWeights();
    EXPECT_EQ(env.penaltyWeights, (std::vector<double>{0.5, 0.515}));
    EXPECT_DOUBLE_EQ(env.penaltyWeightTotal, 1.015);
    env.resetPenaltyWeights();
    EXPECT_EQ(env.penaltyWeights, (std::vector<double>{1, 1}));
    EXPECT_EQ(score(), 3);
}

TEST_P(PenaltyWeights, LargeTotalsAreSpreadBeforeGrowing) {
    env.constraints = {satisfied, violated};
    env.rebuildPenaltyTerms();
    env.penaltyWeights = {20, 20};
    env.penaltyWeightTotal = 40;
    env.updatePenaltyWeights();
    const double spread = 3.0 * 20 / 16 + 40.0 / (16 * 3);
    EXPECT_DOUBLE_EQ(env.penaltyWeights[0], spread);
    EXPECT_DOUBLE_EQ(env.penaltyWeights[1], spread * 1.03);
    EXPECT_DOUBLE_EQ(env.penaltyWeightTotal, spread * 2.03);
}

TEST_P(PenaltyWeights, BoundPenaltyWeighsTheBoundTerm) {
    env.constraints = {satisfied, violated};
    env.rebuildPenaltyTerms();
    env.boundTerm = dataHandle(env, Value(2.0, 0));
    env.addBoundPenalty();
    EXPECT_EQ(env.penaltyWeights.size(), 2u);
    env.boundPenalty = true;
    env.addBoundPenalty();
    EXPECT_EQ(env.penaltyWeights, (std::vector<double>{1, 1, 5}));
    EXPECT_EQ(score(), 13);
}

TEST_P(PenaltyWeights, UndefinedPenalisedObjectiveMarksTheModelMalformed) {
    env.constraints = {satisfied, violated};
    env.rebuildPenaltyTerms();
    datum(satisfied)->setValue(Value(1LL, 1));
    if (env.scenarioEnv) datum(satisfied, 1)->setValue(Value(1LL, 1));
    EXPECT_EQ(score(false), 4);
    EXPECT_EQ(env.status, 0);
    EXPECT_EQ(score(true), 3.0);
    EXPECT_EQ(env.status, 1);
}

INSTANTIATE_TEST_SUITE_P(DeterministicAndStochastic, PenaltyWeights, testing::Values(false, true));

}  // namespace
