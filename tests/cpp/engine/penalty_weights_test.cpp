/*
 * Checks the weights that an Env puts on violated constraints when it scores an assignment.
 * Rebuilding the penalty terms gives each constraint weight 1, and the score is the sum of weight
 * times violation. Updates change the stored weights first, and the terms follow only when the
 * weights are applied. The bound term can join as one more weighted entry. Each test runs in a
 * deterministic and in a stochastic environment.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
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

    // Evaluates with x = 1. The violations are fixed data, so the score depends on the weights
    // alone.
    double score(bool checkUndefined = true) {
        const double values[] = {1};
        return env.evaluateAssignment(values, checkUndefined);
    }

    Env env{GetParam()};
    TermWrapper* x = nullptr;
    TermWrapper* satisfied = nullptr;
    TermWrapper* violated = nullptr;
};

// With no constraints the rebuild returns false and leaves no penalised objective.
TEST_P(PenaltyWeights, NothingToPenaliseWithoutConstraints) {
    EXPECT_FALSE(env.rebuildPenaltyTerms());
    EXPECT_EQ(env.penalisedObjective, nullptr);
    EXPECT_TRUE(env.penaltyWeights.values().empty());
}

TEST_P(PenaltyWeights, WeightsGrowOnViolatedConstraintsAndReachTheTermsWhenApplied) {
    env.constraints = {satisfied, violated};
    ASSERT_TRUE(env.rebuildPenaltyTerms());
    EXPECT_EQ(env.penaltyWeights.values(), (std::vector<double>{1, 1}));
    EXPECT_EQ(env.penaltyWeights.total(), 2);
    EXPECT_EQ(score(), 3);

    // Only the constraint with violation 3 grows, by the default factor 1.03.
    env.updatePenaltyWeights();
    EXPECT_EQ(env.penaltyWeights.values(), (std::vector<double>{1, 1.03}));
    EXPECT_DOUBLE_EQ(env.penaltyWeights.total(), 2.03);
    EXPECT_EQ(score(), 3);  // not applied yet
    // Now the new weight counts: 1 * 0 + 1.03 * 3 = 3.09.
    env.applyPenaltyWeights();
    EXPECT_DOUBLE_EQ(score(), 3.09);

    env.halvePenaltyWeights();
    EXPECT_EQ(env.penaltyWeights.values(), (std::vector<double>{0.5, 0.515}));
    EXPECT_DOUBLE_EQ(env.penaltyWeights.total(), 1.015);
    env.resetPenaltyWeights();
    EXPECT_EQ(env.penaltyWeights.values(), (std::vector<double>{1, 1}));
    // The reset reaches the terms without a separate apply.
    EXPECT_EQ(score(), 3);
}

// Seeded runs of updates, halvings and resets, with and without the bound
// term weighed, against the rule worked out on a plain list: a total above
// five times the constraints pulls every weight towards the mean before the
// violated one grows, whatever changed the weights before.
TEST_P(PenaltyWeights, LargeTotalsAreSpreadBeforeGrowing) {
    env.constraints = {satisfied, violated};
    env.boundTerm = dataHandle(env, Value(2.0, 0));
    env.penaltyGrowth = 1.5;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Each seed starts again from weights 1 and 1, whatever the previous one left, including
        // its bound weight.
        env.rebuildPenaltyTerms();
        std::vector<double> expected{1, 1};
        env.boundPenalty = seed % 2 == 0;
        env.addBoundPenalty();
        if (env.boundPenalty) expected.push_back(5);
        std::mt19937 steps(seed);
        int spread = 0;
        for (int step = 0; step < 400; ++step) {
            // Of 20 outcomes one resets, one halves and the other 18 update, so the total has time
            // to pass the limit.
            const unsigned kind = steps() % 20;
            if (kind == 0) {
                env.resetPenaltyWeights();
                // A reset sets the bound weight to 1 as well, not back to its initial 5.
                expected.assign(expected.size(), 1);
            } else if (kind == 1) {
                env.halvePenaltyWeights();
                for (double& w : expected) w /= 2;
            } else {
                env.updatePenaltyWeights();
                const double total = std::accumulate(expected.begin(), expected.end(), 0.0);
                // The limit is 5 * 2 constraints = 10 even when the bound weight is part of the
                // total. From 1 and 1, six updates give 1 and 11.39, a total of 12.39. The seventh
                // first spreads them to 0.446 and 2.394, then grows the second to 3.591.
                if (total > 10) {
                    ++spread;
                    for (double& w : expected) w = 3 * w / 16 + total / (16 * (expected.size() + 1.0));
                }
                expected[1] *= 1.5;
            }
            // The doubles are compared exactly, so the same arithmetic in another order could fail
            // here.
            ASSERT_EQ(env.penaltyWeights.values(), expected) << "seed " << seed << ", step " << step;
            ASSERT_EQ(env.penaltyWeights.total(), std::accumulate(expected.begin(), expected.end(), 0.0));
        }
        // Makes sure the run really reached the spreading branch.
        EXPECT_GT(spread, 0) << "seed " << seed;
    }
}

TEST_P(PenaltyWeights, BoundPenaltyWeighsTheBoundTerm) {
    env.constraints = {satisfied, violated};
    env.rebuildPenaltyTerms();
    env.boundTerm = dataHandle(env, Value(2.0, 0));
    // While boundPenalty is false this call adds nothing.
    env.addBoundPenalty();
    EXPECT_EQ(env.penaltyWeights.values().size(), 2u);
    env.boundPenalty = true;
    env.addBoundPenalty();
    EXPECT_EQ(env.penaltyWeights.values(), (std::vector<double>{1, 1, 5}));
    // 1 * 0 + 1 * 3 + 5 * 2 = 13.
    EXPECT_EQ(score(), 13);
}

TEST_P(PenaltyWeights, UndefinedPenalisedObjectiveMarksTheModelMalformed) {
    env.constraints = {satisfied, violated};
    env.rebuildPenaltyTerms();
    datum(satisfied)->setValue(Value(1LL, 1));
    // A stochastic environment has a second datum behind the handle, and it must be undefined too.
    if (env.scenarioEnv) datum(satisfied, 1)->setValue(Value(1LL, 1));
    // Without the check the flagged number still counts, 1 + 3 = 4, and the status stays 0. The
    // checked call below returns 3 and sets the status to 1.
    EXPECT_EQ(score(false), 4);
    EXPECT_EQ(env.status, 0);
    EXPECT_EQ(score(true), 3.0);
    EXPECT_EQ(env.status, 1);
}

INSTANTIATE_TEST_SUITE_P(DeterministicAndStochastic, PenaltyWeights, testing::Values(false, true));

}  // namespace
