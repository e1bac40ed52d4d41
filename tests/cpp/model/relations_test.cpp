/*
 * Builds relations, conjunctions and disjunctions in fresh environments and checks the violation
 * score of the resulting terms: 0 when a relation holds, at least 3 when it fails. makeRelation
 * only builds a handle over two operands, while the enforce calls also enter it, with a name, into
 * env.constraints. With Env(true) a second environment holds scenario copies, and registry sizes
 * or Snapshot values from before and after a call are compared. Refused calls must raise an error
 * and leave that state equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/binary.h"
#include "core/constant_data.h"
#include "model/model_fixture.h"

namespace model_test {
namespace {

using DataStructures::Value;

// violation is the expected score of the relation chosen by code, for left against right; 0 means
// that it holds.
struct RelationCase {
    const char* name;
    int code;
    double left, right;
    double violation;
};

class MakeRelation : public ::testing::TestWithParam<RelationCase> {};

TEST_P(MakeRelation, MeasuresTheViolation) {
    const RelationCase& c = GetParam();
    Env env(false);
    TermWrapper* h = env.makeRelation(c.code, env.makeConstant(Value(c.left, 0)), env.makeConstant(Value(c.right, 0)));
    EXPECT_NEAR(h->main->current.toDouble(), c.violation, 1e-9);
    EXPECT_EQ(h->main->current.undefined, 0);
    // Building a relation does not post it, so the list of constraints stays empty until an
    // enforce call.
    EXPECT_TRUE(env.constraints.empty());
}

// A failure by t < 2.25 scores 3 + 0.0005 * (100 * sqrt(t) + 1): 3.0505 for t = 1.
INSTANTIATE_TEST_SUITE_P(
    Codes, MakeRelation,
    ::testing::Values(RelationCase{"LeqHolds", 0, 5, 5, 0}, RelationCase{"LeqFails", 0, 6, 5, 3.0505},
                      RelationCase{"EqHolds", 1, 5, 5, 0}, RelationCase{"EqFailsBelow", 1, 4, 5, 3.0505},
                      RelationCase{"GeqHolds", 2, 6, 5, 0}, RelationCase{"GeqFails", 2, 5, 6, 3.0505},
                      RelationCase{"NeqHolds", 3, 5, 6, 0}, RelationCase{"NeqFails", 3, 5, 5, 3},
                      RelationCase{"LtHoldsWithinTheMargin", 4, 9.9999996, 10, 0},
                      RelationCase{"LtFailsInsideTheMargin", 4, 9.9999999, 10, 3.0005 + 0.05 * std::sqrt(2e-7)},
                      RelationCase{"GtHolds", 5, 10.0000004, 10, 0}, RelationCase{"GtFailsAtEquality", 5, 10, 10, 3.0005 + 0.05 * std::sqrt(3e-7)}),
    [](const auto& info) { return std::string(info.param.name); });

// A strict a < b is measured as a <= b - 3e-7, which needs one new datum for the margin and two
// composites, the difference and the measure. For 9.9999999 < 10 the bound becomes 9.9999997, so
// the relation fails by 2e-7.
TEST(Relations, StrictRelationBuildsMarginDifferenceAndMeasureInEachEnvironment) {
    Env env(true);
    TermWrapper* a = env.makeVariable(0, 0, 10, false, 0);
    TermWrapper* b = env.makeConstant(Value(3LL, 0));
    const Snapshot before(env);
    TermWrapper* lt = env.makeRelation(4, a, b);
    for (Env* e : {&env, env.scenarioEnv.get()}) {
        const Registries& was = e == &env ? before.main : before.scenario;
        EXPECT_EQ(e->composites.size(), was.composites + 2);
        EXPECT_EQ(e->dataTerms.size(), was.dataTerms + 1);
        EXPECT_EQ(e->dataTerms.back()->current.toDouble(), 3e-7);
    }
    auto* measure = dynamic_cast<Vekton_Impl::Binary*>(lt->main);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->opcode, 16);
    EXPECT_EQ(measure->inputs[0], a->main);
    ASSERT_EQ(lt->scenarioTerms.size(), 1u);
    EXPECT_EQ(inputOf(lt->scenarioTerms[0], 0), a->scenarioTerms[0]);
    EXPECT_EQ(inputOf(inputOf(lt->scenarioTerms[0], 1), 0), b->scenarioTerms[0]);
}

// The codes in the cases above run from 0 to 5, so 6 is the first one past them.
TEST(Relations, UnknownCodeIsRefusedAndLeavesNothing) {
    Env env(true);
    TermWrapper* a = env.makeConstant(Value(1LL, 0));
    const Snapshot before(env);
    try {
        env.makeRelation(6, a, a);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with start 0 can match only at the beginning, which makes this a prefix test and
        // leaves the rest of the text open.
        EXPECT_EQ(std::string(e.what()).rfind("Internal Vekton Error - Please report error code 1100 to", 0), 0u);
    }
    EXPECT_TRUE(Snapshot(env) == before);
}

// An empty name becomes the position of the constraint at the time of posting: the third call
// finds two entries and gets "2". Names need not be unique, since the last posting becomes "7"
// beside the explicit "7", and "cap" occurs twice.
TEST(Relations, PostingNamesEmptyNamesByPosition) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, false, 0);
    TermWrapper* c = env.makeConstant(Value(5LL, 0));
    env.enforceLeq(x, c, "");
    env.enforceGeq(x, c, "cap");
    env.enforceLt(x, c, "");
    // One handle is posted twice and has a separate name for each posting, "3" and "7".
    TermWrapper* again = env.makeRelation(1, x, c);
    env.enforce(again, "");
    env.enforce(again, "7");
    env.enforceGt(x, c, "");
    env.enforceEq(x, c, "cap");
    env.enforceNeq(x, c, "");
    EXPECT_EQ(constraintNames(env), (std::vector<std::string>{"0", "cap", "2", "3", "7", "5", "cap", "7"}));
    ASSERT_EQ(env.constraints.size(), 8u);
    EXPECT_EQ(env.constraints[3], again);
    EXPECT_EQ(env.constraints[4], again);
    // x = 0 against 5: leq, lt and neq hold; geq, gt and eq fail.
    const std::vector<bool> violated{false, true, false, true, true, true, true, false};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(env.constraints[k]->main->current.toDouble() > 0, violated[k]) << "constraint " << k;
    // The four inequalities share opcode 16, equality has 18 and its negation 17.
    const std::vector<int> opcodes{16, 16, 16, 18, 18, 16, 18, 17};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(dynamic_cast<Vekton_Impl::Binary*>(env.constraints[k]->main)->opcode, opcodes[k]);
}

TEST(Relations, AndSumsAndOrTakesTheSmallestViolation) {
    Env env(true);
    TermWrapper* x = env.makeVariable(0, 0, 10, true, 6);
    TermWrapper* five = env.makeConstant(Value(5LL, 0));
    TermWrapper* fails = env.makeRelation(0, x, five);  // 3.0505
    TermWrapper* holds = env.makeRelation(2, x, five);  // 0
    // A repeated operand counts again: 3.0505 + 0 + 3.0505 = 6.101.
    TermWrapper* both = env.and_({fails, holds, fails});
    TermWrapper* either = env.or_({fails, holds});
    EXPECT_NEAR(both->main->current.toDouble(), 6.101, 1e-12);
    EXPECT_EQ(either->main->current.toDouble(), 0.0);
    EXPECT_EQ(env.or_({fails})->main->current.toDouble(), fails->main->current.toDouble());
    for (TermWrapper* h : {both, either}) {
        ASSERT_EQ(h->scenarioTerms.size(), 1u);
        EXPECT_EQ(inputOf(h->scenarioTerms[0], 0), fails->scenarioTerms[0]);
    }
    EXPECT_TRUE(env.constraints.empty());

    // An empty conjunction holds with 0, while an empty disjunction has no alternative that could
    // hold and scores 1e20.
    TermWrapper* none = env.and_({});
    EXPECT_EQ(none->main->current.toDouble(), 0.0);
    TermWrapper* nothing = env.or_({});
    EXPECT_EQ(nothing->main->current.toDouble(), 1e20);
}

TEST(Relations, CombiningRandomConstraintsIsRefusedAndLeavesNothing) {
    Env env(true);
    TermWrapper* holds = env.makeRelation(0, env.makeConstant(Value(1LL, 0)), env.makeConstant(Value(2LL, 0)));
    TermWrapper* random = randomHandle(env, 0);
    const Snapshot before(env);
    const std::vector<std::pair<TermWrapper* (Env::*)(const std::vector<TermWrapper*>&), const char*>> cases{
        {&Env::and_, "Error in Env::and_: All constraints must be deterministc!\n"},
        {&Env::or_, "Error in Env::or_: All constraints must be deterministc!\n"}};
    // The deterministic operand stands first in the list, so a look at the first operand alone
    // would not lead to the refusal.
    for (const auto& [combine, message] : cases) {
        try {
            (env.*combine)({holds, random});
            ADD_FAILURE() << "no error: " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_TRUE(Snapshot(env) == before);
    }
}

}  // namespace
}  // namespace model_test
