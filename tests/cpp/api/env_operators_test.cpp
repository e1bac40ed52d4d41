/*
 * Checks the operator members of an environment: the opcode and operands of the terms they build,
 * the scalar types they take, and their answer to empty, foreign or late arguments. One-argument
 * members run through a table of member pointers and two-argument ones through a table of lambdas,
 * with the results inspected below the public handles. Empty arguments and an ended environment
 * give an empty term, while a term of another environment ends the process, so that case runs as a
 * death test.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using DataStructures::Value;
using Vekton::Env;
using Vekton::Term;

class Operators : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so env must stay declared before x, which is
    // built from it.
    Operators() : x(env.continuous(-3, 3, 0.25)) {}
    ~Operators() override { env.end(); }
    Env env;
    Term x;
};

TEST_F(Operators, UnaryMembersBuildTheirOpcode)
{
    // The pointer type selects the one-argument overload of abs. Codes are separate from those of
    // the two-argument members: 8 is round here but the two-argument abs in the table below.
    const std::vector<std::pair<Term (Env::*)(const Term&), int>> members = {
        {&Env::abs, 1},   {&Env::sqr, 12},   {&Env::sqrt, 13},  {&Env::norm_cdf, 16}, {&Env::probit, 17},
        {&Env::exp, 3},   {&Env::log, 2},    {&Env::min_0, 4},  {&Env::max_0, 5},     {&Env::sin, 10},
        {&Env::cos, 11},  {&Env::ceil, 6},   {&Env::floor, 7},  {&Env::round, 8},     {&Env::trunc, 9}};
    for (const auto& [member, code] : members) {
        const Term t = (env.*member)(x);
        EXPECT_EQ(api_test::opcodeOf(t.wrapper()), code);
        EXPECT_EQ(api_test::mainOf(t)->env, env.impl());
    }
}

// One binary member form: the term it builds, its opcode, and which operand
// is the constant (0 none, 1 left, 2 right) with the constant's value.
struct BinaryCase {
    const char* name;
    std::function<Term(Env&, const Term&)> make;
    int code;
    int constantSide;
    Value::Kind kind;
    double constant;
};

// An int or long long operand is expected as an integer constant, a float or double as a double
// one. The 0.1f row expects the widened float, which differs from 0.1.
const std::vector<BinaryCase> binaryCases = {
    {"abs tt", [](Env& e, const Term& x) { return e.abs(x, x); }, 8, 0, Value::doubleKind, 0},
    {"abs t int64", [](Env& e, const Term& x) { return e.abs(x, 5LL); }, 8, 2, Value::integerKind, 5},
    {"abs int32 t", [](Env& e, const Term& x) { return e.abs(5, x); }, 8, 1, Value::integerKind, 5},
    {"eucl t float32", [](Env& e, const Term& x) { return e.eucl(x, 0.1f); }, 9, 2, Value::doubleKind, double(0.1f)},
    {"eucl int64 t", [](Env& e, const Term& x) { return e.eucl(2LL, x); }, 9, 1, Value::integerKind, 2},
    {"div t int32", [](Env& e, const Term& x) { return e.div(x, -3); }, 2, 2, Value::integerKind, -3},
    {"round_div float64 t", [](Env& e, const Term& x) { return e.round_div(7.5, x); }, 3, 1, Value::doubleKind, 7.5},
    {"round_mod t float64", [](Env& e, const Term& x) { return e.round_mod(x, 2.0); }, 5, 2, Value::doubleKind, 2},
    {"power int32 t", [](Env& e, const Term& x) { return e.power(2, x); }, 6, 1, Value::integerKind, 2},
    {"power t t", [](Env& e, const Term& x) { return e.power(x, x); }, 6, 0, Value::doubleKind, 0},
    {"power_round_exp float32 t", [](Env& e, const Term& x) { return e.power_round_exp(1.5f, x); }, 7, 1,
     Value::doubleKind, 1.5},
};

TEST_F(Operators, BinaryMembersKeepOperandOrderAndScalarKind)
{
    for (const BinaryCase& c : binaryCases) {
        const Term t = c.make(env, x);
        ASSERT_NE(t.wrapper(), nullptr) << c.name;
        EXPECT_EQ(api_test::opcodeOf(t.wrapper()), c.code) << c.name;
        const auto& inputs = dynamic_cast<Vekton_Impl::Composite&>(*api_test::mainOf(t)).inputs;
        // Sides count from 1 and inputs from 0. For div(x, -3) the constant side is 2, so
        // inputs[0] must be x's own main term and inputs[1] the integer -3.
        for (int side = 1; side <= 2; ++side) {
            if (side == c.constantSide) {
                EXPECT_EQ(inputs[side - 1]->current.kind(), c.kind) << c.name;
                EXPECT_EQ(inputs[side - 1]->current.toDouble(), c.constant) << c.name;
            } else {
                EXPECT_EQ(inputs[side - 1], api_test::mainOf(x)) << c.name;
            }
        }
    }
}

TEST_F(Operators, ScalarFormsExistAsTheTableSays)
{
    using namespace Vekton::forms;
    // The Right value limits numbers as the right operand: noNumber refuses (Term, int) but takes
    // (long long, Term). Two plain numbers do not form an operator, and a bool does not count as a
    // number.
    static_assert(binary<Right::allNumbers, Term, long long>);
    static_assert(!binary<Right::noInt64, Term, long long> && binary<Right::noInt64, Term, int>);
    static_assert(!binary<Right::noNumber, Term, int> && !binary<Right::noNumber, Term, double>);
    static_assert(binary<Right::noNumber, long long, Term> && binary<Right::noNumber, float, Term>);
    static_assert(!binary<Right::allNumbers, Term, bool> && !binary<Right::allNumbers, int, int>);
}

TEST_F(Operators, EmptyArgumentsAndEndedEnvironmentGiveTheEmptyTerm)
{
    const Term empty;
    const std::size_t wrappers = env.impl()->wrappers.size();
    EXPECT_EQ(env.sqrt(empty).wrapper(), nullptr);
    EXPECT_EQ(env.abs(x, empty).wrapper(), nullptr);
    EXPECT_EQ(env.power(2, empty).wrapper(), nullptr);
    EXPECT_EQ(env.impl()->wrappers.size(), wrappers);
    // An empty argument is answered before the environments are compared.
    Env other;
    EXPECT_EQ(env.abs(other.continuous(0, 1), empty).wrapper(), nullptr);
    other.end();
    Env ended;
    // Made before end(), since creating a variable afterwards raises an error.
    const Term y = ended.continuous(0, 1);
    ended.end();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ended.exp(y).wrapper(), nullptr);
    EXPECT_EQ(ended.div(y, 2).wrapper(), nullptr);
    EXPECT_EQ(ended.eucl(1.5, y).wrapper(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
}

TEST_F(Operators, CopiesFollowTheOperands)
{
    Env stochastic(true);
    Vekton_Impl::TermWrapper* many = api_test::withCopies(stochastic.impl(), 300, 1);
    const Term m(many, stochastic.link());
    const Term v = stochastic.continuous(0, 1);
    // The result has as many copies as the operand with the most: 300 and 1 give 300, and a scalar
    // adds none.
    EXPECT_EQ(stochastic.sqr(m).wrapper()->scenarioCount(), 300u);
    EXPECT_EQ(stochastic.sqr(v).wrapper()->scenarioCount(), 1u);
    EXPECT_EQ(stochastic.power(m, v).wrapper()->scenarioCount(), 300u);
    EXPECT_EQ(stochastic.power(2, v).wrapper()->scenarioCount(), 1u);
    stochastic.end();
}

TEST(OperatorsDeath, TermsOfAnotherEnvironmentEndTheProcess)
{
    Env env, other;
    const Term x = env.continuous(0, 1);
    const Term foreign = other.continuous(0, 1);
    // The statement runs in a child process, so env and other are still usable here and must be
    // ended below.
    EXPECT_EXIT(env.sqrt(foreign), ::testing::ExitedWithCode(231),
                "Unary operator on term that does not belong to the invoking environment!\n");
    EXPECT_EXIT(env.abs(x, foreign), ::testing::ExitedWithCode(231),
                "Binary operator on terms that do not share the same environment!\n");
    // A scalar belongs to no environment, so the foreign term is judged against the invoking one,
    // yet with the message for two terms.
    EXPECT_EXIT(env.power(2.5f, foreign), ::testing::ExitedWithCode(231),
                "Binary operator on terms that do not share the same environment!\n");
    env.end();
    other.end();
}

}  // namespace
