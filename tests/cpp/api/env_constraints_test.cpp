/*
 * Checks how constraints are stated, combined and posted, using one variable fixed at 4 so that
 * each expected outcome follows by simple arithmetic. Stating a relation only builds a constraint;
 * the enforce members also add it to the environment's list, which the tests read for names,
 * counts and total violation. Refused calls are checked both for their exact message and for
 * leaving that list empty.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using api_test::constraintNames;
using api_test::errorOf;

using DataStructures::Value;
using Vekton::Constraint;
using Vekton::Env;
using Vekton::Term;

// Compared in full, and unlike the other refusal messages it has no trailing newline.
const std::string nonDeterministic = "Constraint arguments must be deterministic! Please aggregate first.";

// The violation of a constraint (0 while it holds).
double violation(const Constraint& c) { return c.wrapper()->getValue(); }

// Members are built in declaration order, so env must stay declared before x, whose initializer
// calls it. The destructor ends the environment while x still exists.
class Constraints : public ::testing::Test {
protected:
    Constraints() : x(env.continuous(0, 10, 4)) {}
    ~Constraints() override { env.end(); }
    Env env;
    Term x;
};

// A relation stated through each member and form: holds or not at x = 4.
struct RelationCase {
    const char* name;
    std::function<Constraint(Env&, const Term&)> make;
    bool holds;
};

// Each entry holds a function and not a finished constraint, because the table is built before any
// fixture's environment exists. Strict relations are tried at equality, where 4 < 4 must fail, and
// the number types vary to reach the different overloads.
const std::vector<RelationCase> relationCases = {
    {"leq x 3", [](Env& e, const Term& x) { return e.leq(x, 3); }, false},
    {"leq 3 x", [](Env& e, const Term& x) { return e.leq(3, x); }, true},
    {"leq x 4.5", [](Env& e, const Term& x) { return e.leq(x, 4.5); }, true},
    {"lt x 4", [](Env& e, const Term& x) { return e.lt(x, 4LL); }, false},
    {"lt x 4.5f", [](Env& e, const Term& x) { return e.lt(x, 4.5f); }, true},
    {"geq x 5", [](Env& e, const Term& x) { return e.geq(x, 5); }, false},
    {"geq 5 x", [](Env& e, const Term& x) { return e.geq(5.0, x); }, true},
    {"gt x 3", [](Env& e, const Term& x) { return e.gt(x, 3); }, true},
    {"gt 4 x", [](Env& e, const Term& x) { return e.gt(4LL, x); }, false},
    {"eq x 4", [](Env& e, const Term& x) { return e.eq(x, 4); }, true},
    {"eq 4.5f x", [](Env& e, const Term& x) { return e.eq(4.5f, x); }, false},
    {"neq x 4", [](Env& e, const Term& x) { return e.neq(x, 4); }, false},
    {"neq x x", [](Env& e, const Term& x) { return e.neq(x, x); }, false},
    {"eq x x", [](Env& e, const Term& x) { return e.eq(x, x); }, true},
};

TEST_F(Constraints, RelationsKeepTheNumberOnItsSide)
{
    for (const RelationCase& c : relationCases) {
        const Constraint made = c.make(env, x);
        EXPECT_EQ(violation(made) == 0, c.holds) << c.name << ": violation " << violation(made);
        // Relations over a deterministic variable must stay deterministic, or they could not be
        // posted or combined later.
        EXPECT_TRUE(made.wrapper()->main->deterministic) << c.name;
    }
}

TEST_F(Constraints, NumbersBecomeConstantsOfTheirKind)
{
    Vekton_Impl::Env* e = env.impl();
    struct Case {
        std::function<void()> state;
        Value::Kind kind;
        double value;
    };
    const std::vector<Case> cases = {
        {[&] { env.leq(x, 3); }, Value::integerKind, 3},
        {[&] { env.leq(x, 7LL); }, Value::integerKind, 7},
        {[&] { env.leq(x, 2.5); }, Value::doubleKind, 2.5},
        {[&] { env.leq(x, 0.1f); }, Value::doubleKind, static_cast<double>(0.1f)},
        {[&] { env.enforce_gt(-2, x); }, Value::integerKind, -2},
    };
    for (const Case& c : cases) {
        // The constant's handle is expected to be the first one the call appends, so it sits at
        // the old size of the list. Creating another handle earlier in that call would make this
        // read the wrong one.
        const std::size_t before = e->wrappers.size();
        c.state();
        auto* constant = static_cast<Vekton_Impl::TermWrapper*>(e->wrappers.at(before));
        const Value& v = constant->main->current;
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.toDouble(), c.value);
    }
}

TEST_F(Constraints, NonDeterministicSidesAreRefusedBeforeAnythingIsMade)
{
    const Term random = env.convert(1.0);
    // The flag is cleared by hand on an ordinary constant, which tests the check without needing a
    // random term.
    api_test::mainOf(random)->deterministic = false;
    const std::vector<std::function<void()>> uses = {
        [&] { env.leq(random, x); },     [&] { env.geq(x, random); },       [&] { env.lt(random, 2); },
        [&] { env.neq(2.5f, random); },  [&] { env.enforce_eq(x, random); }, [&] { env.enforce_leq(1LL, random, "n"); },
    };
    Vekton_Impl::Env* e = env.impl();
    const std::size_t wrappers = e->wrappers.size();
    for (const auto& use : uses) {
        EXPECT_EQ(errorOf(use), nonDeterministic);
        // An unchanged handle count shows that the check comes before the number on the other side
        // is turned into a constant.
        EXPECT_EQ(e->wrappers.size(), wrappers);
        EXPECT_TRUE(e->constraints.empty());
    }
}

TEST_F(Constraints, EmptyAndForeignTermsAreRefused)
{
    Env other;
    const Term foreign = other.continuous(0, 1);
    EXPECT_EQ(errorOf([&] { env.leq(x, Term()); }), "Term is empty!\n");
    EXPECT_EQ(errorOf([&] { env.enforce(Constraint()); }), "Term is empty!\n");
    EXPECT_EQ(errorOf([&] { env.enforce_leq(foreign, 1); }), "Term belongs to another environment!\n");
    // The inner relation is valid in its own environment; it is the conjunction that must refuse
    // it.
    EXPECT_EQ(errorOf([&] { env.and_({other.leq(foreign, 1)}); }), "Term belongs to another environment!\n");
    EXPECT_TRUE(env.impl()->constraints.empty());
    other.end();
}

TEST_F(Constraints, PostedNamesDefaultToThePosition)
{
    env.enforce_leq(x, 5);
    const Constraint cap = env.geq(x, 1);
    env.enforce(cap, "cap");
    env.enforce_eq(x, 1);
    env.enforce(cap);
    // The default name is the position in the whole list, so the third posting is 2, not 1. A
    // given name belongs to one posting: cap posted again without a name becomes 3, though both
    // entries are the same constraint.
    EXPECT_EQ(constraintNames(*env.impl()), (std::vector<std::string>{"0", "cap", "2", "3"}));
    EXPECT_EQ(env.impl()->constraints[1], env.impl()->constraints[3]);
    EXPECT_EQ(env.get_number_constraints(), 4);
}

TEST_F(Constraints, TotalViolationCountsWhatWasPostedSoFar)
{
    // These terms cover the constraints posted before they were made. Posting x <= 2 later,
    // violated at x = 4, leaves noneYet at 0, so a current total needs a new term.
    const Term noneYet = env.infeasbility();
    const Term fulfilledYet = env.fulfills_all_constraints_posted_so_far();
    EXPECT_EQ(noneYet.get_value(), 0.0);
    EXPECT_EQ(fulfilledYet.get_value(), 1.0);
    env.enforce_leq(x, 2);
    const Term total = env.infeasbility();
    EXPECT_GT(total.get_value(), 0.5);
    EXPECT_EQ(env.fulfills_all_constraints_posted_so_far().get_value(), 0.0);
    EXPECT_EQ(noneYet.get_value(), 0.0);
}

TEST_F(Constraints, ConjunctionAndDisjunction)
{
    // An empty conjunction holds, while an empty disjunction has no way to hold and gets the
    // violation 1e20.
    EXPECT_EQ(violation(env.and_(std::vector<Constraint>{})), 0.0);
    EXPECT_EQ(violation(env.or_(std::vector<Constraint>{})), 1e20);
    const Constraint holds = env.leq(x, 5), fails = env.geq(x, 6);
    EXPECT_EQ(violation(env.and_({holds, holds})), 0.0);
    EXPECT_GT(violation(env.and_({holds, fails})), 0.0);
    EXPECT_EQ(violation(env.or_({holds, fails})), 0.0);
    // Combining constraints does not post them.
    EXPECT_TRUE(env.impl()->constraints.empty());
    // Uses a constraint of its own, so that clearing the flag leaves holds deterministic and the
    // mixed list has just one offender.
    const Constraint random = env.leq(x, 5);
    random.wrapper()->main->deterministic = false;
    EXPECT_EQ(errorOf([&] { env.and_({holds, random}); }), "Error in Env::and_: All constraints must be deterministc!\n");
    EXPECT_EQ(errorOf([&] { env.or_({random}); }), "Error in Env::or_: All constraints must be deterministc!\n");
}

}  // namespace
