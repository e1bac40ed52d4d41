/*
 * Pins down what the Eval interface does when an evaluator overrides none of its optional
 * operations. DefaultsEval supplies the rest with fixed answers and logs each one-variable move,
 * so the tests can see how the default evaluateMove breaks a two-variable move into single ones.
 * The other test reads the default answers and checks which array elements the default setters
 * write.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ZORBELIB/eval.h"

namespace {

// An evaluator that keeps every default of the interface and records the
// one-variable moves it is asked to score.
class DefaultsEval : public Corrobane::Eval {
public:
    std::vector<std::pair<int, double>> moves;  // (variable, value) per scored move

    // The score is ten times the number of moves logged so far, so a result tells which call
    // produced it: 10 after the first move, 20 after the second.
    double unsupportedOp198(int variable, double value) override {
        moves.emplace_back(variable, value);
        return 10.0 * static_cast<double>(moves.size());
    }
    double evaluateSolution(const double[], bool, bool) override { return 0; }
    void setVariable(int, double) override {}
    void resampleFutures() override {}
    double unsupportedOp105(const double[]) override { return 0; }
    bool safeEvalcheck() override { return false; }
    void unsupportedOp101() override {}
    double objectiveValue(bool) override { return 0; }
    double variableValue(int) override { return 0; }
    bool isMaximizing() override { return false; }
    bool inFeasibilityPhase() override { return false; }
    double infeasibilityValue(bool) override { return 0; }
    void applyCategoricalRemovals() override {}
    void unsupportedOp197() override {}
    double evaluateAssignment(const double[], bool) override { return 0; }
    void updatePenaltyWeights() override {}
    void applyPenaltyWeights() override {}
    void addBoundPenalty() override {}
    bool rebuildPenaltyTerms() override { return false; }
    void halvePenaltyWeights() override {}
    bool hasBoundPenalty() override { return false; }
    void resetPenaltyWeights() override {}
    bool isStochastic() override { return false; }
    const std::vector<int>& selectMoveVariables(int, int, bool) override { return none; }

private:
    // selectMoveVariables returns a reference, so its empty list has to outlive the call.
    std::vector<int> none;
};

TEST(EvalDefaults, TwoVariableMoveScoresTheSecondVariableFirst) {
    struct Case {
        int variable2;
        std::vector<std::pair<int, double>> moves;  // the one-variable moves, in order
        double result;
    } cases[] = {
        {3, {{3, 7.5}, {1, 2.5}}, 20},  // another variable: moved first, the last move scores
        {-1, {{-1, 7.5}, {1, 2.5}}, 20},  // none given: still passed on as it is
        {1, {{1, 2.5}}, 10},  // the same variable: moved once
    };
    for (const Case& c : cases) {
        // A new evaluator for each case starts the log, and with it the score, from zero.
        DefaultsEval eval;
        // The call asks for variable 1 at 2.5 and variable2 at 7.5.
        EXPECT_EQ(eval.evaluateMove(1, 2.5, c.variable2, 7.5, true, false), c.result) << c.variable2;
        EXPECT_EQ(eval.moves, c.moves) << c.variable2;
    }
}

TEST(EvalDefaults, OptionalOperations) {
    DefaultsEval eval;
    EXPECT_EQ(eval.numberOfConstraints(), 1);
    EXPECT_TRUE(eval.permutationSizes().empty());
    EXPECT_TRUE(eval.reportValues().empty());
    const double values[] = {1, 1};
    EXPECT_TRUE(eval.permutationsValid(values));

    double first[] = {0, 0, 0};
    double second[] = {0, 0, 0};
    // Index 1 is written in both arrays, while setValueAt below changes only the array it is
    // given; both return -1.
    EXPECT_EQ(eval.setPermutationPair(first, second, 1, 4.5), -1);
    EXPECT_EQ(first[1], 4.5);
    EXPECT_EQ(second[1], 4.5);
    EXPECT_EQ(eval.setValueAt(first, 2, -3), -1);
    EXPECT_EQ(first[2], -3);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(second[2], 0);
}

}  // namespace
