/*
 * Checks how an environment creates decision variables and the search record that belongs to each.
 * A factory call yields a handle with a main term and, in a stochastic environment, one scenario
 * copy. The main term goes into variableTerms and its record into searchVariables at the same
 * index, while variableRecords leads from the term to the record. Many checks index these lists by
 * creation order, so the order of the factory calls within a test matters. Refused input is tested
 * by comparing snapshots of the environment or by watching the process exit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "model/model_fixture.h"

namespace model_test {
namespace {

using Vekton_Impl::VariableTerm;
using Vekton_Impl::ZorbeVariable;
using Values = std::vector<std::int64_t>;

// The lookup throws for a term without a record, so a missing record fails the test here instead
// of passing a null on.
ZorbeVariable* recordOf(Env& env, TermWrapper* h) {
    return env.variableRecords.at(dynamic_cast<VariableTerm*>(h->main));
}

// The fields lower and upper are the bounds expected in the record, termLower and termUpper those
// in the term. They are kept apart because the two can differ, as in the case of a bound near a
// whole number.
struct VariableCase {
    const char* name;
    int kind;
    double low, high;
    int type;
    double lower, upper;
    Values values;
    double termLower, termUpper, start;
};

class MakeVariable : public ::testing::TestWithParam<VariableCase> {};

TEST_P(MakeVariable, BuildsTermAndRecord) {
    const VariableCase& c = GetParam();
    Env env(false);
    // With false as fourth argument the start value 0 is not used. The continuous case shows it: 0
    // lies inside its range, yet the variable starts at its lower bound -1.5.
    TermWrapper* h = env.makeVariable(c.kind, c.low, c.high, false, 0);
    auto* term = dynamic_cast<VariableTerm*>(h->main);
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->kind, c.kind);
    EXPECT_EQ(term->lowerBound, c.termLower);
    EXPECT_EQ(term->upperBound, c.termUpper);
    EXPECT_EQ(term->current.toDouble(), c.start);
    // Only kind 0 holds a double; the other kinds tested here must start with an integral value.
    EXPECT_EQ(term->current.isDouble(), c.kind == 0);

    ZorbeVariable* z = recordOf(env, h);
    ASSERT_EQ(env.searchVariables.size(), 1u);
    EXPECT_EQ(env.searchVariables[0], z);
    EXPECT_EQ(env.variableTerms[0], term);
    EXPECT_EQ(z->handle, h);
    EXPECT_EQ(z->type, c.type);
    EXPECT_EQ(z->lower, c.lower);
    EXPECT_EQ(z->upper, c.upper);
    // The range is the difference of the bounds and not a count of values: 0 to 3 gives 3,
    // although four values are possible.
    EXPECT_EQ(z->range, c.upper - c.lower);
    EXPECT_EQ(z->values, c.values);
    EXPECT_EQ(z->valuesCopy, c.values);
    // A variable that belongs to no group has -1 in both fields.
    EXPECT_EQ(z->group, -1);
    EXPECT_EQ(z->member, -1);
}

// An ordinal with three values, 0 to 2, gets type 2 and a list, while one with four, 0 to 3, gets
// type 1 and an empty list. A categorical is listed even with five. Bounds round inward, so 0.5 to
// 3.2 becomes 1 to 3. For 1.000000005 to 9.999999995 the record snaps to 1 and 10, but the term
// rounds strictly inward to 2 and 9 and starts at 2. A start taken from 0.4 would round to 0,
// below the range, and must end up at 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MakeVariable,
    ::testing::Values(VariableCase{"Continuous", 0, -1.5, 2.5, 0, -1.5, 2.5, {}, -1.5, 2.5, -1.5},
                      VariableCase{"OrdinalOfThreeValuesIsAList", 1, 0, 2, 2, 0, 2, {0, 1, 2}, 0, 2, 0},
                      VariableCase{"OrdinalOfFourValuesIsARange", 1, 0, 3, 1, 0, 3, {}, 0, 3, 0},
                      VariableCase{"OrdinalRoundsInward", 1, 0.5, 3.2, 2, 1, 3, {1, 2, 3}, 1, 3, 1},
                      VariableCase{"OrdinalRepairsItsStart", 1, 0.4, 3.2, 2, 1, 3, {1, 2, 3}, 1, 3, 1},
                      VariableCase{"BoundNearAWholeNumberRoundsToIt", 1, 1.000000005, 9.999999995, 1, 1, 10, {}, 2,
                                   9, 2},
                      VariableCase{"Categorical", 2, 0, 4, 2, 0, 4, {0, 1, 2, 3, 4}, 0, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Variables, InitialValueIsRoundedForIntegralKinds) {
    Env env(false);
    // A half rounds up here: 2.5 becomes 3 and not the even neighbour 2.
    EXPECT_EQ(env.makeVariable(1, 0, 10, true, 2.5)->main->current.toDouble(), 3.0);
    EXPECT_EQ(env.makeVariable(0, 0, 10, true, 2.5)->main->current.toDouble(), 2.5);
}

TEST(Variables, CategoricalKeepsItsAllowedValuesAndRoundsItsStart) {
    Env env(false);
    // The start 4.5 rounds to 5, which is one of the allowed values.
    TermWrapper* h = env.categorical(1, 9, {2, 5, 7}, 4.5);
    EXPECT_EQ(h->main->current.toDouble(), 5.0);
    ZorbeVariable* z = recordOf(env, h);
    EXPECT_EQ(z->type, 2);
    EXPECT_EQ(z->lower, 1);
    EXPECT_EQ(z->upper, 9);
    // The range comes from the declared bounds, 9 - 1 = 8, and not from the allowed values, which
    // span only 7 - 2 = 5.
    EXPECT_EQ(z->range, 8);
    EXPECT_EQ(z->values, (Values{2, 5, 7}));
    EXPECT_EQ(z->valuesCopy, (Values{2, 5, 7}));
    EXPECT_EQ(dynamic_cast<VariableTerm*>(h->main)->kind, 2);
}

TEST(Variables, PermutationPositionsAndConvexWeights) {
    Env env(false);
    std::vector<TermWrapper*> positions;
    // The arguments are the size 4, the group 7, the member i and the start 3 - i, so the four
    // positions start as 3, 2, 1, 0 and form a valid permutation.
    for (int i = 0; i < 4; ++i) positions.push_back(env.makePermutationPosition(4, 7, i, 3 - i));
    TermWrapper* weight = env.makeConvexWeight(3, 2, 0.25);

    for (int i = 0; i < 4; ++i) {
        auto* term = dynamic_cast<VariableTerm*>(positions[i]->main);
        EXPECT_EQ(term->kind, 3);
        EXPECT_EQ(term->current.toDouble(), 3 - i);
        ZorbeVariable* z = env.searchVariables[i];
        EXPECT_EQ(z, recordOf(env, positions[i]));
        EXPECT_EQ(z->type, 3);
        EXPECT_EQ(z->lower, 0);
        EXPECT_EQ(z->upper, 3);
        EXPECT_EQ(z->range, 3);
        // All positions are listed, whereas an ordinal with the same bounds 0 to 3 keeps an empty
        // list.
        EXPECT_EQ(z->values, (Values{0, 1, 2, 3}));
        EXPECT_EQ(z->valuesCopy, (Values{0, 1, 2, 3}));
        EXPECT_EQ(z->group, 7);
        EXPECT_EQ(z->member, i);
    }

    auto* w = dynamic_cast<VariableTerm*>(weight->main);
    EXPECT_EQ(w->kind, 4);
    EXPECT_EQ(w->current.toDouble(), 0.25);
    // The weight was created after the four positions, so its record has index 4.
    ZorbeVariable* z = env.searchVariables[4];
    EXPECT_EQ(z, recordOf(env, weight));
    EXPECT_EQ(z->type, 4);
    EXPECT_EQ(z->lower, 0);
    EXPECT_EQ(z->upper, 1);
    EXPECT_EQ(z->range, 1);
    // A weight varies continuously between 0 and 1, so there are no values to list.
    EXPECT_TRUE(z->values.empty());
    EXPECT_TRUE(z->valuesCopy.empty());
    EXPECT_EQ(z->group, 3);
    EXPECT_EQ(z->member, 2);

    // Records are numbered by creation order across all kinds.
    TermWrapper* x = env.makeVariable(0, 0, 1, false, 0);
    EXPECT_EQ(env.searchVariables[5], recordOf(env, x));
    EXPECT_EQ(env.variableTerms[5], x->main);
}

// In a stochastic environment every variable has one shared scenario copy,
// and the search sets the copy through the record.
TEST(Variables, OneScenarioCopyPerVariable) {
    Env env(true);
    // One variable of each kind, with differing starts, so that a copy taking its start from the
    // wrong place would show.
    std::vector<TermWrapper*> handles{env.makeVariable(0, 0, 10, false, 0), env.makeVariable(1, 0, 10, true, 4),
                                      env.categorical(0, 9, {1, 3}, 3), env.makePermutationPosition(2, 0, 0, 1),
                                      env.makeConvexWeight(3, 0, 0.5)};
    EXPECT_EQ(env.searchVariables.size(), handles.size());
    EXPECT_EQ(env.variableTerms.size(), handles.size());
    // The scenario environment holds the copies but no records: the search reaches a copy through
    // the record of the main term.
    EXPECT_TRUE(env.scenarioEnv->searchVariables.empty());
    ASSERT_EQ(env.scenarioEnv->variableTerms.size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        TermWrapper* h = handles[i];
        EXPECT_NE(std::find(env.wrappers.begin(), env.wrappers.end(), h), env.wrappers.end());
        EXPECT_EQ(env.searchVariables[i]->handle, h);
        EXPECT_EQ(recordOf(env, h), env.searchVariables[i]);
        ASSERT_EQ(h->scenarioTerms.size(), 1u);
        auto* main = dynamic_cast<VariableTerm*>(h->main);
        auto* copy = dynamic_cast<VariableTerm*>(h->scenarioTerms[0]);
        ASSERT_NE(copy, nullptr);
        // The copies stand in the scenario environment in the same order as the main terms do in
        // theirs.
        EXPECT_EQ(copy, env.scenarioEnv->variableTerms[i]);
        EXPECT_EQ(copy->kind, main->kind);
        EXPECT_EQ(copy->lowerBound, main->lowerBound);
        EXPECT_EQ(copy->upperBound, main->upperBound);
        EXPECT_EQ(copy->current.toDouble(), main->current.toDouble());
    }
    // The two setters write to different terms. Setting the scenario value to 7 must leave the
    // main term at its start of 4, and only setValue moves the main term.
    env.searchVariables[1]->setScenarioValue(7);
    EXPECT_EQ(handles[1]->scenarioTerms[0]->current.toDouble(), 7.0);
    EXPECT_EQ(handles[1]->main->current.toDouble(), 4.0);
    env.searchVariables[1]->setValue(6);
    EXPECT_EQ(handles[1]->main->current.toDouble(), 6.0);
}

// Only the main term of a registered variable has a record: not its
// scenario copy, not another term, not a variable of another environment
// whose record sits at the same position there.
TEST(Variables, OnlyTheMainTermOfAVariableHasARecord) {
    Env env(true);
    Env other(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, false, 0);
    TermWrapper* y = other.makeVariable(0, 0, 10, false, 0);
    TermWrapper* constant = env.makeConstant(DataStructures::Value(1.0, 0));
    EXPECT_EQ(env.variableRecords.find(x->main), env.searchVariables[0]);
    const struct {
        const char* name;
        Vekton_Impl::Term* term;
    } strangers[] = {{"scenario copy", x->scenarioTerms[0]}, {"other environment", y->main},
                     {"constant", constant->main}, {"null", nullptr}};
    // The two lookups differ on a term without a record: find returns null and at throws. A null
    // term counts as unknown in both.
    for (const auto& s : strangers) {
        EXPECT_EQ(env.variableRecords.find(s.term), nullptr) << s.name;
        EXPECT_THROW(env.variableRecords.at(s.term), std::out_of_range) << s.name;
    }
}

// A refused variable leaves no term, handle or record behind, so the
// variable terms and the search records stay parallel.
struct RefusedCase {
    const char* name;
    // The beginning of the expected error text; whatever follows it is not compared.
    const char* message;
    TermWrapper* (*make)(Env&);
};

class RefusedVariable : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedVariable, LeavesBothEnvironmentsClean) {
    Env env(true);
    // With one variable already present, the snapshot also shows whether a refusal disturbs
    // existing entries.
    env.makeVariable(0, 0, 1, false, 0);
    const Snapshot before(env);
    try {
        GetParam().make(env);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means the text begins with the message.
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
    EXPECT_TRUE(Snapshot(env) == before);
    // An entry left behind in just one of the lists would put this variable and its record at
    // different positions.
    TermWrapper* y = env.makeVariable(1, 0, 5, false, 0);
    EXPECT_EQ(env.variableTerms.back(), y->main);
    EXPECT_EQ(env.searchVariables.back()->handle, y);
}

// The allowed value 1 lies below the bound 1.5. The range 2 to 2 leaves nothing to decide, and
// neither does the ordinal 0.5 to 1.2, which rounds inward to the single value 1. A categorical
// needs its values listed, which is impossible for a width of 1e300.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedVariable,
    ::testing::Values(
        RefusedCase{"AllowedValueOutsideTheBounds", "Internal Error! Please report error code 200 to ",
                    [](Env& env) { return env.makeCategoricalVariable(1.5, 9, {1, 4}, 2); }},
        RefusedCase{"EmptyContinuousRange", "Decision variable declared with no range for making decisions\n",
                    [](Env& env) { return env.makeVariable(0, 2, 2, false, 0); }},
        RefusedCase{"OrdinalWithoutAnInteger", "Decision variable declared with no range for making decisions\n",
                    [](Env& env) { return env.makeVariable(1, 0.5, 1.2, false, 0); }},
        RefusedCase{"CategoricalTooWideToList", "Decision variable declared with too many values to list!\n",
                    [](Env& env) { return env.makeVariable(2, 0, 1e300, false, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A start outside the range, after an integral start was moved by one
// towards it, ends the process with the value and the range on stderr.
struct OutOfRangeStart {
    const char* name;
    TermWrapper* (*make)(Env&);
};

class StartOutsideTheRange : public ::testing::TestWithParam<OutOfRangeStart> {};

TEST_P(StartOutsideTheRange, EndsTheProcess) {
    Env env(true);
    // The statement runs in a child process, so the exit does not end the test program, and the
    // pattern is matched against what the child wrote to stderr.
    EXPECT_EXIT(GetParam().make(env), ::testing::ExitedWithCode(231),
                "VariableTerm initialized with value outside of range!\n value=.* range is \\[.*\\]\n");
}

// The integral starts lie more than one step outside, since a single step is repaired: the ordinal
// start 5 moves to 4, still above 3, the categorical 11 to 10, above 9, and the position 6 to 5,
// above 3. An ordinal start of 4 would not do for this test.
INSTANTIATE_TEST_SUITE_P(
    Factories, StartOutsideTheRange,
    ::testing::Values(OutOfRangeStart{"Continuous", [](Env& env) { return env.makeVariable(0, 0, 1, true, 5); }},
                      OutOfRangeStart{"Ordinal", [](Env& env) { return env.makeVariable(1, 0, 3, true, 5); }},
                      OutOfRangeStart{"Categorical",
                                      [](Env& env) { return env.makeCategoricalVariable(1, 9, {2, 5}, 11); }},
                      OutOfRangeStart{"PermutationPosition",
                                      [](Env& env) { return env.makePermutationPosition(4, 0, 0, 6); }},
                      OutOfRangeStart{"ConvexWeight", [](Env& env) { return env.makeConvexWeight(2, 0, 1.5); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace model_test
