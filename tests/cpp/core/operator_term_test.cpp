// Unary and Binary terms in an environment: first value, propagation,
// unlisted opcodes, and the violation terms built for constraints.
#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "api/term_wrapper.h"
#include "core/binary.h"
#include "core/constant_data.h"
#include "core/constraint_spec.h"
#include "core/mutable_data.h"
#include "core/unary.h"
#include "engine/env.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Binary;
using Vekton_Impl::ConstraintSpec;
using Vekton_Impl::MutableData;
using Vekton_Impl::Unary;

class OperatorTerm : public ::testing::Test {
protected:
    // Call this once the test's terms exist. The tests write their leaves before it, so a change
    // announced ahead of the stack allocation must still be propagated.
    void propagate() {
        env.allocateChangeStacks();
        env.propagate();
    }

    // env comes first because members are initialized in declaration order and both leaves are
    // built in it.
    Vekton_Impl::Env env{false};
    MutableData* a = new MutableData(&env, 0, 0, Value(7LL, 0));
    MutableData* b = new MutableData(&env, 0, 0, Value(2LL, 0));
};

TEST_F(OperatorTerm, ComputesItsFirstValueAndFollowsItsInputs) {
    // Opcode 2 divides integers, so 7 and 2 give 3, and unary opcode 0 negates that to -3.
    auto* q = new Binary(&env, 2, a, b);
    auto* n = new Unary(&env, 0, q);
    auto* s = new Binary(&env, 16, n, b);
    EXPECT_TRUE(matches(q->current, I(3)));
    EXPECT_TRUE(matches(q->previous, I(3)));
    EXPECT_TRUE(matches(n->current, I(-3)));
    EXPECT_EQ(n->depth, 2);

    // Dividing 7 by zero yields 700000000 with an undefined mark of 1 instead of failing, and the
    // negation passes the mark on.
    b->setValue(Value(0LL, 0));
    propagate();
    EXPECT_TRUE(matches(q->current, I(700000000, 1)));
    EXPECT_TRUE(matches(n->current, I(-700000000, 1)));
    // the measure of -7e8 <= 0 is satisfied and defined whatever its operands
    EXPECT_TRUE(matches(s->current, I(0)));
}

TEST_F(OperatorTerm, EvaluatesOnlyWhenAnInputChanged) {
    auto* d = new Binary(&env, 0, a, b);
    // The planted 99 makes a recomputation visible: evaluate(false) keeps it and copies it to
    // previous, while evaluate(true) computes 7 - 2 = 5.
    d->current = Value(99LL, 0);
    EXPECT_TRUE(matches(d->evaluate(false), I(99)));
    EXPECT_TRUE(matches(d->previous, I(99)));
    EXPECT_TRUE(matches(d->evaluate(true), I(5)));
}

TEST_F(OperatorTerm, EvaluateFullTellsTheDependents) {
    auto* d = new Binary(&env, 0, a, b);
    auto* n = new Unary(&env, 1, d);
    // The planted -1 makes the recomputed 5 a change that n has to hear of, although no leaf was
    // written.
    d->current = Value(-1LL, 0);
    EXPECT_TRUE(matches(d->evaluateFull(), I(5)));
    propagate();
    EXPECT_TRUE(matches(n->current, I(5)));
}

TEST_F(OperatorTerm, AnUnlistedOpcodeKeepsItsValue) {
    // Neither code names an operation: the terms are built without an error, start at 0 and stay
    // there when a moves to 1.5.
    auto* u = new Unary(&env, 18, a);
    auto* v = new Binary(&env, -1, a, b);
    EXPECT_TRUE(matches(u->current, I(0)));
    a->setValue(Value(1.5, 0));
    propagate();
    EXPECT_TRUE(matches(u->current, I(0)));
    EXPECT_TRUE(matches(v->current, I(0)));
}

TEST_F(OperatorTerm, ACodeBeyondTheStoredRangeIsUnlisted) {
    // cut to one byte, 256 + 16 would read as the violation of a <= b
    auto* v = new Binary(&env, 256 + 16, a, b);
    EXPECT_EQ(v->opcode, -1);
    EXPECT_TRUE(matches(v->current, I(0)));
}

TEST_F(OperatorTerm, IsDeterministicWhenItsInputsAre) {
    b->deterministic = false;
    EXPECT_TRUE((new Unary(&env, 3, a))->deterministic);
    EXPECT_FALSE((new Binary(&env, 3, a, b))->deterministic);
}

struct RelationCase {
    int relation;
    double left, right;
    test_support::ExpectedValue violation;
};

class ConstraintRelation : public ::testing::TestWithParam<RelationCase> {};

TEST_P(ConstraintRelation, ScoresZeroWhenSatisfied) {
    const RelationCase& c = GetParam();
    Vekton_Impl::Env env(false);
    Vekton_Impl::TermWrapper* violation =
            env.makeRelation(c.relation, env.makeConstant(Value(c.left, 0)), env.makeConstant(Value(c.right, 0)));
    EXPECT_TRUE(matches(violation->main->current, c.violation));
}

// The violated inequalities here score 3 + 0.0005 * (100 * sqrt(t) + 1) for a gap t, so 6 against
// 5 under relation 0 has t = 1 and gives 3.0505. Relation 3 fails on equal operands and scores a
// flat 3. Under relation 4 the value 9.9999999 is held against 9.9999997, which leaves t = 2e-7.
INSTANTIATE_TEST_SUITE_P(
    Relations, ConstraintRelation,
    ::testing::Values(RelationCase{0, 5, 5, I(0)}, RelationCase{0, 6, 5, D(3.0505)},
                      RelationCase{1, 4, 5, D(3.0505)}, RelationCase{1, 5, 5, I(0)},
                      RelationCase{2, 4, 5, D(3.0505)}, RelationCase{2, 6, 5, I(0)},
                      RelationCase{3, 5, 5, I(3)}, RelationCase{3, 5, 6, I(0)},
                      // strict relations are tightened by 3e-7
                      RelationCase{4, 9.9999996, 10, I(0)},
                      RelationCase{4, 9.9999999, 10, D(3.0 + 0.0005 * (100.0 * std::sqrt(2e-7) + 1))},
                      RelationCase{5, 10.0000004, 10, I(0)},
                      RelationCase{5, 10, 10, D(3.0 + 0.0005 * (100.0 * std::sqrt(3e-7) + 1))}));

TEST(ConstraintBound, ScoreFollowsTheBound) {
    Vekton_Impl::Env env(false);
    auto* x = new MutableData(&env, 0, 0, Value(4LL, 0));
    ConstraintSpec below(&env, x, 6, Value(5LL, 0));
    ConstraintSpec above(&env, x, 7, Value(5LL, 0));
    EXPECT_TRUE(matches(below.result->current, D(-0.05)));
    EXPECT_TRUE(matches(above.result->current, D(1.0 + 0.0005 * 101)));

    // The bound form stores its bound as mutable data, which the cast relies on. With x and the
    // bound both 4 the score is 1 + 0.0005 * (0 + 1) = 1.0005, so relation 6 is not satisfied by
    // merely reaching the bound.
    static_cast<MutableData*>(below.right)->setValue(Value(4LL, 0));
    env.allocateChangeStacks();
    env.propagate();
    EXPECT_TRUE(matches(below.result->current, D(1.0005)));
}

TEST(ConstraintSpecErrors, UnknownRelationsAreRefusedBeforeAnythingIsBuilt) {
    Vekton_Impl::Env env(false);
    auto* x = new MutableData(&env, 0, 0, Value(4LL, 0));
    // Counted after x is built, as x is a data term itself. A refusal that came after the bound's
    // own data term was made would show up in these sizes.
    const size_t composites = env.composites.size();
    const size_t data = env.dataTerms.size();
    try {
        ConstraintSpec(&env, x, x, 6);
        FAIL() << "relation 6 needs a bound";
    } catch (const std::runtime_error& e) {
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Internal Vekton Error - Please report error code 1100 to ", 0), 0u);
        EXPECT_EQ(std::string(e.what()).substr(std::string(e.what()).size() - 2), "!\n");
    }
    try {
        ConstraintSpec(&env, x, 2, Value(1LL, 0));
        FAIL() << "relation 2 has no bound form";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Internal Vekton Error - Please report error code 1101 to ", 0), 0u);
    }
    EXPECT_EQ(env.composites.size(), composites);
    EXPECT_EQ(env.dataTerms.size(), data);
}

}  // namespace
