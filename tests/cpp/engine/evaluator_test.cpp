/*
 * Checks how an environment takes assignments and moves, what it returns, and what it leaves in
 * its terms, counters and status. Two fixtures build a small model, a sum over a few variables
 * beside a permutation, once with main terms alone and once with scenario copies as side 1. Tests
 * usually set a known start with a full `evaluateSolution`, apply moves or change a datum, then
 * compare the result with variables read back from the terms. A datum changed by hand reaches the
 * target through the next propagation or evaluation. Variable indices follow the order in which
 * the fixtures create the variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "engine/support_contact.h"
#include "engine_fixture.h"

namespace {

using namespace engine_test;

// Common tail of the messages for an undefined target. The tests put "S1: " to "S4: " before it,
// which tells apart the place and mode that raised the error.
const std::string undefinedText =
    "Term value is undefined!\nAn objective or constraint is malformed and cannot be evaluated for all allowed "
    "variable settings\n";

// Turns a call into text, so a table of cases can compare messages with one `EXPECT_EQ`. A call
// that does not throw gives "no error", which matches none of the expected messages; an exception
// of another type passes through and fails the test.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// x, y continuous on [0, 10], k ordinal on [0, 5], then a permutation of
// three items (variables 3 to 5); the target and objective is x + y + k + blank,
// where blank is a datum the tests can make undefined.
class DeterministicModel : public testing::Test {
protected:
    // Creation order fixes the indices used in moves: x is 0, y is 1, k is 2, the positions are 3
    // to 5. The stacks are allocated once the terms exist; a test that adds variables and
    // evaluates again repeats that call.
    void SetUp() override {
        x = continuous(env, 0, 10);
        y = continuous(env, 0, 10);
        k = env.makeVariable(Vekton_Impl::ordinalKind, 0, 5, false, 0);
        positions = permutation(env, 3);
        blank = dataHandle(env, Value(0LL, 0));
        target = sumHandle(env, {x, y, k, blank});
        env.searchTarget = env.objective = target;
        env.allocateChangeStacks();
    }

    // Reads the main terms in index order, so the result compares directly with the array given to
    // `evaluateSolution`.
    std::vector<double> variables() {
        std::vector<double> values;
        for (auto* v : env.variableTerms) values.push_back(v->current.toDouble());
        return values;
    }

    // Positions and elements must be inverse to each other: if item 0 sits at position 2, element
    // 2 must be 0. Positions {2, 0, 1} therefore need elements {1, 2, 0}. `side` 0 reads the main
    // terms, 1 the scenario copies.
    void expectElementsMatchPositions(int side = 0) {
        for (std::size_t p = 0; p < env.permutationPositions.size(); ++p)
            for (std::size_t item = 0; item < env.permutationPositions[p].size(); ++item) {
                const auto at = static_cast<std::size_t>(valueOf(env.permutationPositions[p][item], side));
                EXPECT_EQ(valueOf(env.permutationElements[p][at], side), item) << "permutation " << p;
            }
    }

    // The second argument of `Value` is the undefined mark. This changes the datum alone, so the
    // target does not show it until something propagates.
    void makeBlankUndefined() { datum(blank)->setValue(Value(5LL, 1)); }

    Env env{false};
    TermWrapper* x = nullptr;
    TermWrapper* y = nullptr;
    TermWrapper* k = nullptr;
    std::vector<TermWrapper*> positions;
    TermWrapper* blank = nullptr;
    TermWrapper* target = nullptr;
};

TEST_F(DeterministicModel, EvaluatingASolutionSetsEveryVariableAndThePermutationElements) {
    // The ordinal takes 3.4 as 3, so the target is 1.5 + 2 + 3 + 0 = 6.5; the positions do not
    // enter the sum.
    const double values[] = {1.5, 2, 3.4, 2, 0, 1};
    // The second argument chooses the sampled side, the scenario copies; the third says whether an
    // undefined result marks the model through `status`.
    EXPECT_EQ(env.evaluateSolution(values, false, true), 6.5);
    EXPECT_EQ(variables(), (std::vector<double>{1.5, 2, 3, 2, 0, 1}));
    expectElementsMatchPositions();
    EXPECT_EQ(env.evaluationCount, 1);
    EXPECT_TRUE(env.evaluated);
}

TEST_F(DeterministicModel, MovesSetTheSecondVariableFirstAndKeepPermutationsValid) {
    // A move sets variable i to x and variable j to y, where j = -1 means there is no second
    // variable. `after` lists the six variables expected once the move is done.
    struct Case {
        const char* name;
        int i;
        double x;
        int j;
        double y;
        std::vector<double> after;
    } cases[] = {
        {"one variable", 0, 4, -1, 0, {4, 1, 1, 0, 1, 2}},
        {"two variables", 0, 4, 1, 7, {4, 7, 1, 0, 1, 2}},
        {"same ordinary variable twice", 0, 4, 0, 9, {4, 1, 1, 0, 1, 2}},
        {"ordinal rounds", 2, 2.6, -1, 0, {1, 1, 3, 0, 1, 2}},
        {"position to its own value", 3, 0, -1, 0, {1, 1, 1, 0, 1, 2}},
        {"position swaps with the holder", 3, 2, -1, 0, {1, 1, 1, 2, 1, 0}},
        {"two positions: second swap first", 3, 1, 5, 0, {1, 1, 1, 1, 2, 0}},
        {"same position twice", 3, 1, 3, 2, {1, 1, 1, 1, 2, 0}},
        {"ordinary second, position first", 4, 0, 0, 5, {5, 1, 1, 1, 0, 2}},
        {"position second, ordinary first", 1, 9, 5, 1, {1, 9, 1, 0, 2, 1}},
    };
    // "same position twice" shows the order. From positions 0, 1, 2, setting variable 3 to 2 first
    // swaps with variable 5 and gives 2, 1, 0; setting it to 1 then swaps with variable 4 and
    // gives 1, 2, 0. The other order would end in 2, 0, 1.
    const double start[] = {1, 1, 1, 0, 1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the assignment, as the cases must not build on each other. It counts as an
        // evaluation itself, which is why the count is read after it.
        env.evaluateSolution(start, false, true);
        const auto count = env.evaluationCount;
        const double result = env.evaluateMove(c.i, c.x, c.j, c.y, false, true);
        EXPECT_EQ(variables(), c.after);
        // Blank is 0 and the positions are not summed, so the first three variables give the whole
        // target.
        EXPECT_EQ(result, c.after[0] + c.after[1] + c.after[2]);
        EXPECT_EQ(env.evaluationCount, count + 1);
        expectElementsMatchPositions();
    }
}

// The variable takes 7 at once, but the target keeps 1 + 1 + 1 = 3 and `evaluated` turns false.
// `objectiveValue` does not bring it up to date: it returns the old 3 until an evaluation runs.
TEST_F(DeterministicModel, SettingAVariableEvaluatesNothing) {
    const double values[] = {1, 1, 1, 0, 1, 2};
    env.evaluateSolution(values, false, true);
    env.setVariable(0, 7);
    EXPECT_FALSE(env.evaluated);
    EXPECT_EQ(env.variableValue(0), 7);
    EXPECT_EQ(valueOf(target), 3);
    EXPECT_EQ(env.evaluationCount, 1);
    EXPECT_EQ(env.objectiveValue(false), 3);
}

TEST_F(DeterministicModel, UndefinedTargetTextsAndWhichOfThemMarkTheModelMalformed) {
    const double values[] = {1, 1, 1, 0, 1, 2};
    // With the last argument true the text starts with S3 and the status becomes 1; with false it
    // starts with S4 and the status stays 0. The sampled flag makes no difference to this in a
    // deterministic environment.
    struct Case {
        const char* prefix;
        std::function<void()> call;
        int status;
    } cases[] = {
        {"S1: ", [&] { env.objectiveValue(false); }, 1},
        {"S3: ", [&] { env.evaluateSolution(values, false, true); }, 1},
        {"S3: ", [&] { env.evaluateMove(0, 2, -1, 0, false, true); }, 1},
        {"S4: ", [&] { env.evaluateSolution(values, false, false); }, 0},
        {"S4: ", [&] { env.evaluateMove(0, 2, -1, 0, true, false); }, 0},
    };
    makeBlankUndefined();
    // The first case only reads the objective, so the undefined mark has to reach the target
    // beforehand.
    env.propagate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Cleared for each case, or a mark left by an earlier one would hide that a later call
        // sets none.
        env.status = 0;
        EXPECT_EQ(errorOf(c.call), c.prefix + undefinedText);
        EXPECT_EQ(env.status, c.status);
    }
    EXPECT_EQ(env.evaluationCount, 4);  // objectiveValue evaluates nothing
    EXPECT_EQ(variables()[0], 2);       // values set before the throw stay
}

TEST_F(DeterministicModel, UndefinedPenalisedObjectiveMarksTheSolutionMalformed) {
    env.penalisedObjective = blank;
    makeBlankUndefined();
    // The search target moves to a defined term, so the undefined penalised objective does not
    // raise an error. It shows in the status alone, and there only when the third argument asks
    // for the check.
    env.searchTarget = x;
    const double values[] = {4, 1, 1, 0, 1, 2};
    EXPECT_EQ(env.evaluateSolution(values, false, false), 4);
    EXPECT_EQ(env.status, 0);
    EXPECT_EQ(env.evaluateSolution(values, false, true), 3.0);
    EXPECT_EQ(env.status, 1);
}

// An objective without value ranks behind every value where the search only
// compares it, at an assignment that breaks the constraints; at one that
// keeps them it marks the model malformed.
TEST_F(DeterministicModel, AnUndefinedObjectiveAtAnInfeasibleAssignmentReadsAsTheWorst) {
    // A violation of 0.5 stands for an assignment that breaks the constraints. Set to 0 further
    // down, it makes the same undefined objective an error that marks the model.
    TermWrapper* violation = dataHandle(env, Value(0.5, 0));
    env.totalViolation = violation;
    makeBlankUndefined();
    env.propagate();
    for (bool maximize : {false, true}) {
        env.minimizing = !maximize;
        // The worst value depends on the direction: positive infinity when minimizing, negative
        // infinity when maximizing.
        const double worst = maximize ? -HUGE_VAL : HUGE_VAL;
        EXPECT_EQ(env.objectiveValue(false), worst);
        EXPECT_EQ(env.objectiveValue(true), worst);
    }
    EXPECT_EQ(env.status, 0);
    datum(violation)->setValue(Value(0.0, 0));
    EXPECT_EQ(errorOf([&] { env.objectiveValue(false); }), "S1: " + undefinedText);
    EXPECT_EQ(env.status, 1);
}

TEST_F(DeterministicModel, InfeasibilityBelowOneThousandthReadsAsZero) {
    EXPECT_EQ(env.infeasibilityValue(false), 0);  // no total violation yet
    TermWrapper* violation = dataHandle(env, Value(0LL, 0));
    env.totalViolation = violation;
    // The cut-off lies slightly under 0.001: 0.00099989 still reads as 0, while 0.00099995 is
    // returned unchanged. Values above it are not rounded, and an integer violation is read as a
    // double.
    struct Case {
        Value value;
        double expected;
    } cases[] = {{Value(0.0, 0), 0},           {Value(0.0009, 0), 0},          {Value(0.00099989, 0), 0},
                 {Value(0.00099995, 0), 0.00099995}, {Value(0.5, 0), 0.5}, {Value(2LL, 0), 2}};
    for (const Case& c : cases) {
        datum(violation)->setValue(c.value);
        EXPECT_EQ(env.infeasibilityValue(false), c.expected) << c.value.toDouble();
        EXPECT_EQ(env.infeasibilityValue(true), c.expected);
    }
}

// The queries mirror fields of the environment, so both settings of each flag are tried. The
// constraint count is the length of the list, for which any terms will do.
TEST_F(DeterministicModel, SearchStateQueries) {
    EXPECT_FALSE(env.isStochastic());
    env.minimizing = false;
    env.feasibilityPhase = true;
    env.boundPenalty = true;
    EXPECT_TRUE(env.isMaximizing());
    EXPECT_TRUE(env.inFeasibilityPhase());
    EXPECT_TRUE(env.hasBoundPenalty());
    env.minimizing = true;
    env.feasibilityPhase = false;
    env.boundPenalty = false;
    EXPECT_FALSE(env.isMaximizing());
    EXPECT_FALSE(env.inFeasibilityPhase());
    EXPECT_FALSE(env.hasBoundPenalty());
    EXPECT_EQ(env.numberOfConstraints(), 0);
    env.constraints = {x, y};
    EXPECT_EQ(env.numberOfConstraints(), 2);
}

TEST_F(DeterministicModel, ReadingAnUndefinedVariableWarnsOnTheErrorStream) {
    // Marks the variable undefined while keeping a number in it: the read still returns 2.5 and
    // the warning is the only sign. Variable 0 is read afterwards to show that a defined value
    // prints nothing.
    env.variableTerms[1]->current = Value(2.5, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(env.variableValue(1), 2.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAREFUL! Term has undefined value!\n");
    testing::internal::CaptureStderr();
    env.variableValue(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DeterministicModel, PermutationsAreReadAndChecked) {
    permutation(env, 2);  // variables 6 and 7
    // The second permutation adds variables after the fixture allocated the stacks, so they are
    // allocated again before the next evaluation.
    env.allocateChangeStacks();
    EXPECT_EQ(env.permutationSizes(), (std::vector<int>{3, 2}));
    const double values[] = {1, 1, 1, 2, 0, 1, 1, 0};
    env.evaluateSolution(values, false, true);
    // `readPermutations` fills arrays that the caller owns, one per permutation, each as long as
    // `permutationSizes` reports: 3 and 2 here.
    int positions0[3], positions1[2], elements0[3], elements1[2];
    int* positions[] = {positions0, positions1};
    int* elements[] = {elements0, elements1};
    env.readPermutations(positions, elements);
    EXPECT_EQ(std::vector<int>(positions0, positions0 + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(std::vector<int>(elements0, elements0 + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(std::vector<int>(positions1, positions1 + 2), (std::vector<int>{1, 0}));
    EXPECT_EQ(std::vector<int>(elements1, elements1 + 2), (std::vector<int>{1, 0}));

    struct Case {
        std::vector<double> values;
        bool valid;
    } cases[] = {{{0, 0, 0, 2, 0, 1, 1, 0}, true},
                 {{0, 0, 0, 2, 2, 1, 1, 0}, false},
                 {{0, 0, 0, 2, 0, 1, 0, 0}, false},
                 {{0, 0, 0, 2, 0, 3, 1, 0}, false}};
    // The check reads the array it is given, not the environment's terms. The invalid rows repeat
    // a position in the first permutation, repeat one in the second, and use 3 where positions end
    // at 2.
    for (const Case& c : cases) EXPECT_EQ(env.permutationsValid(c.values.data()), c.valid);
}

TEST_F(DeterministicModel, APositionOutsideItsPermutationIsNotWritten) {
    // Position 7 does not exist among three items, so variable 3 keeps its initial 0, while the
    // entries 1 and 2 are taken. The evaluation still runs and returns 1 + 1 + 1 = 3.
    const double values[] = {1, 1, 1, 7, 1, 2};
    EXPECT_EQ(env.evaluateSolution(values, false, true), 3);
    EXPECT_EQ(variables(), (std::vector<double>{1, 1, 1, 0, 1, 2}));
    expectElementsMatchPositions();
    EXPECT_FALSE(env.permutationsValid(values));
    EXPECT_EQ(env.evaluateMove(4, 7, -1, 0, false, true), 3);
    // The two halves of a move are judged separately: -1 for variable 4 is dropped, while setting
    // variable 3 to 2 still swaps it with variable 5, giving 2, 1, 0.
    EXPECT_EQ(env.evaluateMove(4, -1, 3, 2, false, true), 3);
    EXPECT_EQ(variables(), (std::vector<double>{1, 1, 1, 2, 1, 0}));
    expectElementsMatchPositions();
}

// A stored solution fits when every value lies in its variable's domain and
// every permutation's positions are distinct.
TEST_F(DeterministicModel, StoredSolutionsFitOnlyInsideTheDomains) {
    // NaN is a case of its own because comparisons with it are false: a test that only looks for
    // values below the lower or above the upper bound would let it pass. The fitting row also
    // shows that a bound itself (10) and a fraction for the ordinal (4.6) are accepted.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> values;
        bool fits;
    } cases[] = {{{1, 10, 4.6, 2, 0, 1}, true}, {{1, 1, 1, 0, 0, 2}, false}, {{1, 1, 1, 0, 1, 3}, false},
                 {{nan, 1, 1, 0, 1, 2}, false},  {{1, 1, 6, 0, 1, 2}, false},  {{1, 10.5, 1, 0, 1, 2}, false}};
    for (const auto& c : cases) EXPECT_EQ(env.storedSolutionFits(c.values), c.fits) << c.values[1];
}

TEST_F(DeterministicModel, UnsupportedOperationsRaiseTheirInternalErrors) {
    const std::string contact = Vekton_Impl::supportContact;
    // Starts as zeros and is handed to several of the calls, so the last check can tell whether
    // one of them wrote to it.
    double values[6] = {};
    struct Case {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[&] { env.unsupportedOp198(0, 1); }, "Internal Error! Please report error 198 to " + contact + "\n"},
        {[&] { env.unsupportedOp105(values); }, "Internal Error! Please report error code 105 to " + contact + "\n"},
        {[&] { env.unsupportedOp101(); }, "Internal Vekton Error - Please report error code 101 to " + contact + "!\n"},
        {[&] { env.setPermutationPair(values, values, 0, 1); },
         "Internal Error!\nPlease report Error 142 to " + contact + "\n"},
        {[&] { env.setValueAt(values, 0, 1); }, "Internal Error!\nPlease report Error 140 to " + contact + "\n"},
        {[&] { env.unsupportedOp141(); }, "Internal Error!\nPlease report Error 141 to " + contact + "\n"},
        {[&] { env.unsupportedOp197(); }, "Internal Error! Please report error 197 to " + contact + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.text);

    testing::internal::CaptureStdout();
    // `safeEvalcheck` prints its line first and then ends in the same error 105 as the second
    // case, hence the shared text.
    EXPECT_EQ(errorOf([&] { env.safeEvalcheck(); }), cases[1].text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nrunning safeEvalcheck\n");
    EXPECT_EQ(values[0], 0);  // the base class's array writes do not happen
}

TEST_F(DeterministicModel, CategoricalRemovalsFireWhileTheirConditionHolds) {
    TermWrapper* list = env.makeVariable(Vekton_Impl::categoricalKind, 0, 4, false, 0);
    // A reference to the live list in the newest variable's record, so the checks below see what
    // each removal leaves. The value 2 is entered twice to show that a removal takes out both.
    auto& values = env.searchVariables.back()->values;
    values = {0, 1, 2, 2, 3};
    TermWrapper* holds = dataHandle(env, Value(0LL, 0));
    TermWrapper* violated = dataHandle(env, Value(0.7, 0));
    // Each entry names a value, its variable and a condition term that reads as a violation: 0 and
    // 0.5 count as holding, 0.7 does not. The third entry repeats the first and finds nothing left
    // to remove, which is harmless.
    env.categoricalRemovals = {{2, list, holds}, {3, list, violated}, {2, list, holds}};
    env.applyCategoricalRemovals();
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 1, 3}));
    datum(violated)->setValue(Value(0.5, 0));
    env.applyCategoricalRemovals();
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 1}));

    // Blank is a datum and not a categorical variable, so a removal aimed at it ends in error 102.
    env.categoricalRemovals.push_back({1, blank, holds});
    EXPECT_EQ(errorOf([&] { env.applyCategoricalRemovals(); }),
              "Internal Vekton Error - Please report error code 102 to " + std::string(Vekton_Impl::supportContact) +
                  "!\n");
}

TEST_F(DeterministicModel, ReportsPrintFourValuesPerLine) {
    // Five terms, one more than fits on a line, so the break after the fourth shows. Names and
    // values are paired by index.
    env.reportTerms = {x, y, k, blank, dataHandle(env, Value(-3.25, 0))};
    env.reportNames = {"a", "b", "c", "d", "e"};
    const double values[] = {1, 2.5, 4, 0, 1, 2};
    env.evaluateSolution(values, false, true);
    const std::vector<double> reported = env.reportValues();
    EXPECT_EQ(reported, (std::vector<double>{1, 2.5, 4, 0, -3.25}));
    testing::internal::CaptureStdout();
    env.printReport(reported);
    // With no values nothing is printed, not even a line end, although the names are still set.
    env.printReport({});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\ta = 1.000000; b = 2.500000; c = 4.000000; d = 0.000000; \n\te = -3.250000; \n");
}

// The same model in a stochastic environment. The target's scenario copy
// adds 100, so results show which side was read.
class StochasticModel : public testing::Test {
protected:
    // There is no ordinal here, so the positions are variables 2 to 4. The 100 goes to the
    // scenario copy of the sum alone.
    void SetUp() override {
        x = continuous(env, 0, 10);
        y = continuous(env, 0, 10);
        positions = permutation(env, 3);
        blank = dataHandle(env, Value(0LL, 0));
        target = sumHandle(env, {x, y, blank}, 100);
        env.searchTarget = env.objective = target;
        env.allocateChangeStacks();
    }

    // Side 0 reads the main terms, side 1 their scenario copies.
    std::vector<double> variables(int side) {
        std::vector<double> values;
        for (auto* record : env.searchVariables) values.push_back(valueOf(record->handle, side));
        return values;
    }

    Env env{true};
    TermWrapper* x = nullptr;
    TermWrapper* y = nullptr;
    std::vector<TermWrapper*> positions;
    TermWrapper* blank = nullptr;
    TermWrapper* target = nullptr;
};

TEST_F(StochasticModel, SampledEvaluationUsesOnlyTheScenarioCopies) {
    const double values[] = {1, 2, 2, 0, 1};
    // 1 + 2 + 100 = 103 on the scenario side, while the main terms keep their initial values and
    // the main target stays 0. The full evaluation that follows returns the main target, 1 + 2 =
    // 3.
    EXPECT_EQ(env.evaluateSolution(values, true, true), 103);
    EXPECT_EQ(variables(1), (std::vector<double>{1, 2, 2, 0, 1}));
    EXPECT_EQ(variables(0), (std::vector<double>{0, 0, 0, 1, 2}));
    EXPECT_EQ(env.objectiveValue(true), 103);
    EXPECT_EQ(valueOf(target), 0);

    EXPECT_EQ(env.evaluateSolution(values, false, true), 3);
    EXPECT_EQ(variables(0), (std::vector<double>{1, 2, 2, 0, 1}));
    EXPECT_EQ(env.objectiveValue(false), 3);
    EXPECT_EQ(env.evaluationCount, 2);
    // Sampled evaluations are counted on the main environment too, and the scenario environment's
    // own counter stays at 0.
    EXPECT_EQ(env.scenarioEnv->evaluationCount, 0);
    EXPECT_TRUE(env.isStochastic());
}

TEST_F(StochasticModel, AFullMoveCarriesEarlierSampledMovesToTheMainTerms) {
    const double values[] = {1, 1, 0, 1, 2};
    env.evaluateSolution(values, false, true);
    // x = 5 gives 5 + 1 + 100 = 106 on the scenario side. The next move changes a position, which
    // is not summed, so the result stays 106; the main terms still hold the start.
    EXPECT_EQ(env.evaluateMove(0, 5, -1, 0, true, true), 106);
    EXPECT_EQ(env.evaluateMove(2, 2, -1, 0, true, true), 106);
    EXPECT_EQ(variables(0), (std::vector<double>{1, 1, 0, 1, 2}));
    for (int item = 0; item < 3; ++item) EXPECT_EQ(valueOf(env.permutationElements[0][item]), item);

    // Though it names only y, the full move also brings over x = 5 and the swapped positions 2, 1,
    // 0 made by the sampled moves, so the main target is 5 + 3 = 8.
    EXPECT_EQ(env.evaluateMove(1, 3, -1, 0, false, true), 8);
    EXPECT_EQ(variables(0), (std::vector<double>{5, 3, 2, 1, 0}));
    EXPECT_EQ(variables(1), variables(0));
    for (int side : {0, 1})
        for (int item = 0; item < 3; ++item) {
            const auto at = static_cast<std::size_t>(valueOf(env.permutationPositions[0][item], side));
            EXPECT_EQ(valueOf(env.permutationElements[0][at], side), item);
        }
    env.setVariable(0, 9);
    EXPECT_EQ(variables(0)[0], 9);
    EXPECT_EQ(variables(1)[0], 9);
}

// Values the domain cannot take, on the sampled side alone and on both: out
// of range they are clamped, NaN is not written, a position outside the
// permutation moves nothing.
TEST_F(StochasticModel, ValuesOutsideTheDomainAreClampedOrNotWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (bool sampled : {true, false}) {
        const double start[] = {1, 2, 0, 1, 2};
        // A full evaluation puts both sides back to the start, so the second pass does not inherit
        // the first pass's values.
        env.evaluateSolution(start, false, true);
        const double values[] = {12, nan, 2, 0, 1};
        env.evaluateSolution(values, sampled, true);
        EXPECT_EQ(variables(1), (std::vector<double>{10, 2, 2, 0, 1}));
        // -3 is clamped to 0 and infinity to 10. In the next move 5 and 1e300 lie outside the
        // permutation and change nothing; 1e300 must be rejected before it becomes an index, as
        // converting it to an integer is undefined.
        env.evaluateMove(0, -3, 1, inf, sampled, true);
        env.evaluateMove(2, 5, 3, 1e300, sampled, true);
        EXPECT_EQ(variables(1), (std::vector<double>{0, 10, 2, 0, 1}));
        const std::vector<double> untouched{1, 2, 0, 1, 2};
        EXPECT_EQ(variables(0), sampled ? untouched : variables(1));
    }
    // The last pass was a full one, so both sides hold y = 10 here. NaN leaves that as it is, and
    // 1e300 is clamped to x's upper bound.
    env.setVariable(1, nan);
    env.setVariable(0, 1e300);
    EXPECT_EQ(variables(0)[1], 10);
    EXPECT_EQ(variables(0)[0], 10);
    EXPECT_EQ(variables(1), variables(0));
}

TEST(CategoricalDomain, ValuesTheListDoesNotHoldAreNotWritten) {
    Env env(false);
    env.makeCategoricalVariable(1, 9, {7, 2, 5}, 2);
    // The pairs run in sequence on one variable, so a rejected value shows the one held before.
    // 5.3 is taken as 5; 4 is not in the list and leaves 5, though it lies between the bounds; 100
    // and -100 are not clamped but ignored.
    for (auto [value, held] : {std::pair<double, double>{5.3, 5}, {4, 5}, {100, 5}, {-100, 5}, {7, 7}, {2, 2}}) {
        env.setVariable(0, value);
        EXPECT_EQ(env.variableTerms[0]->current.toDouble(), held) << value;
    }
}

// Random one- and two-variable moves over two permutations and the ordinary
// variables, sampled and full ones mixed, against the plain rule: variable2
// first, a position move swaps with the position holding its target value.
// After every full move the main terms equal the scenario copies.
TEST_F(StochasticModel, RandomMovesAgreeWithSwapsOnBothSides) {
    permutation(env, 5);  // variables 5 to 9
    env.allocateChangeStacks();
    const int count = static_cast<int>(env.searchVariables.size());
    // The plain model starts from the environment's own initial values and from then on is changed
    // by `set` alone.
    std::vector<double> expected = variables(1);
    auto set = [&](int v, double value) {
        // The index where the variable's permutation starts: 2 for variables 2 to 4, 5 for
        // variables 5 to 9, and -1 for the two ordinary ones.
        const int group = v < 2 ? -1 : v < 5 ? 2 : 5;
        if (group < 0) {
            expected[v] = value;
            return;
        }
        // The search finds a holder each time, since a permutation contains each of its values
        // once. Where the holder is v itself, the two writes below leave it unchanged.
        const auto at = std::find(expected.begin() + group, expected.begin() + group + (group == 2 ? 3 : 5), value);
        *at = expected[v];
        expected[v] = value;
    };
    std::mt19937 random(99);
    for (int move = 0; move < 300; ++move) {
        const int i = static_cast<int>(random() % count);
        // Ranges from -1, meaning no second variable, to count - 1, and may equal i.
        const int j = static_cast<int>(random() % (count + 1)) - 1;
        auto valueFor = [&](int v) {
            return static_cast<double>(v < 2 ? random() % 11 : random() % (v < 5 ? 3 : 5));
        };
        // The two values are drawn in separate statements, which fixes the order of the draws and
        // so the sequence of moves for this seed.
        const double x = valueFor(i);
        const double y = j >= 0 ? valueFor(j) : 0;
        const bool sampled = random() % 2 == 0;
        SCOPED_TRACE(testing::Message() << "move " << move << ": " << i << "=" << x << ", " << j << "=" << y);
        if (j >= 0 && (j != i || j >= 2)) set(j, y);
        set(i, x);
        env.evaluateMove(i, x, j, y, sampled, true);
        // A fatal check, because after one mismatch the later moves would start from different
        // states and report nothing useful.
        ASSERT_EQ(variables(1), expected);
        // Sampled moves leave the main terms behind, so these are compared after full moves only.
        if (!sampled) {
            ASSERT_EQ(variables(0), expected);
        }
    }
    // The last move may have been a sampled one, leaving the two sides different, but each side's
    // elements must still be the inverse of its own positions.
    for (int side : {0, 1})
        for (std::size_t p = 0; p < 2; ++p)
            for (std::size_t item = 0; item < env.permutationPositions[p].size(); ++item) {
                const auto at = static_cast<std::size_t>(valueOf(env.permutationPositions[p][item], side));
                EXPECT_EQ(valueOf(env.permutationElements[p][at], side), item) << side;
            }
}

TEST_F(StochasticModel, AnUndefinedScenarioTargetRaisesWithoutMarkingTheModel) {
    // Only the scenario copy becomes undefined. The full move raises S2 as well, so the scenario
    // target is checked even when the main terms are asked for, and `status` stays 0 with either
    // value of `check`.
    datum(blank, 1)->setValue(Value(5LL, 1));
    const double values[] = {1, 1, 0, 1, 2};
    for (bool check : {true, false}) {
        EXPECT_EQ(errorOf([&] { env.evaluateSolution(values, true, check); }), "S2: " + undefinedText);
        EXPECT_EQ(errorOf([&] { env.evaluateMove(0, 3, -1, 0, false, check); }), "S2: " + undefinedText);
    }
    EXPECT_EQ(env.status, 0);
    EXPECT_EQ(env.objectiveValue(true), HUGE_VAL);  // ranks behind every value, without a mark
    EXPECT_EQ(env.status, 0);
    // Two calls in each of two passes: an evaluation that ends in the error is counted too, and
    // `objectiveValue` adds none.
    EXPECT_EQ(env.evaluationCount, 4);
}

TEST_F(StochasticModel, SampledInfeasibilityReadsTheScenarioCopy) {
    TermWrapper* violation = dataHandle(env, Value(0.5, 0));
    env.totalViolation = violation;
    // The two sides get different violations, so the result shows which one was read: 0.0005 falls
    // under the cut-off and reads as 0, while the main term still gives 0.5.
    datum(violation, 1)->setValue(Value(0.0005, 0));
    EXPECT_EQ(env.infeasibilityValue(true), 0);
    EXPECT_EQ(env.infeasibilityValue(false), 0.5);
    datum(violation, 1)->setValue(Value(2.0, 0));
    EXPECT_EQ(env.infeasibilityValue(true), 2);
}

}  // namespace
