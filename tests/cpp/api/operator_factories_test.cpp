/*
 * Checks the factory functions of TermWrapper that build a result from one or two operands, and
 * the operators that lead to them. A result has a main term over the operands' main terms and, in
 * a stochastic environment, scenario copies over the operands' copies. The tests follow both by
 * comparing the input lists of the composites: an operand with one copy is read once, one with
 * many copies is read slot by slot. The remaining tests cover scalars turned into constants,
 * operands without a main term, and mismatches that end the process.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"
#include "api/term_operators.h"
#include "core/composite.h"
#include "core/constant_data.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::TermWrapper;

// The inputs of the composite term t.
const Vekton_Impl::InputList& inputsOf(Vekton_Impl::Term* t)
{
    // The cast to a reference throws std::bad_cast when t is not a composite, so a term of the
    // wrong type fails the test at once. The list returned belongs to t and is not a copy.
    return dynamic_cast<Vekton_Impl::Composite&>(*t).inputs;
}

// Gives each test one environment without scenarios and one with them. Both are ended in the
// destructor, which runs after the test body, so the handles local to a test are gone by then.
class Factories : public ::testing::Test {
protected:
    ~Factories() override
    {
        deterministic.end();
        stochastic.end();
    }
    Vekton::Env deterministic;
    Vekton::Env stochastic{true};
};

TEST_F(Factories, WithoutScenarioEnvironmentResultsHaveNoCopies)
{
    Vekton_Impl::Env* env = deterministic.impl();
    TermWrapper* x = env->makeConstant(Value(3LL, 0));
    TermWrapper* y = env->makeConstant(Value(4LL, 0));
    const std::vector<TermWrapper*> results = {
        TermWrapper::makeUnary(0, x),
        TermWrapper::makeBinary(0, x, y),
        TermWrapper::makeBinaryConstRight(0, x, Value(1LL, 0)),
        TermWrapper::makeBinaryConstLeft(0, Value(1LL, 0), x),
        TermWrapper::makeAggregate(0, x, y),
        TermWrapper::makeAggregateConstRight(1, x, Value(2LL, 0)),
        TermWrapper::makeAggregateConstLeft(1, Value(2LL, 0), y),
    };
    for (TermWrapper* r : results) {
        ASSERT_NE(r->main, nullptr);
        EXPECT_EQ(r->env, env);
        EXPECT_TRUE(r->scenarioTerms.empty());
    }
    // With x = 3 and y = 4, unary code 0 negates (-3), binary code 0 subtracts (3 - 4 = -1, 3 - 1
    // = 2, 1 - 3 = -2), and aggregate code 0 adds (3 + 4 = 7) while code 1 multiplies (3 * 2 = 6,
    // 2 * 4 = 8). Subtraction also shows up swapped operands.
    const std::vector<double> values = {-3, -1, 2, -2, 7, 6, 8};
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i]->getValue(), values[i]) << i;
}

// The slots of the result for operands with na and nb copies: one shared
// copy over shared operands, else one column of slots registered with each
// operand's shared copy or with its copy of every slot, in slot order.
struct PairingCase {
    int na, nb;
    // The scenarioCount() the result must report.
    std::size_t copies;
    // True where the operand has a single copy, which then serves every slot.
    bool leftShared, rightShared;
};

class Pairing : public Factories, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(Pairing, CopiesPairUpByTheOperandPattern)
{
    const PairingCase c = GetParam();
    Vekton_Impl::Env* env = stochastic.impl();
    TermWrapper* a = api_test::withCopies(env, c.na, 10);
    TermWrapper* b = api_test::withCopies(env, c.nb, 20);
    // The input list the slots must have: the left operand's copies first, then the right
    // operand's. For 300 and 1 copies that is 300 entries from a followed by one from b, 301 in
    // all.
    std::vector<Vekton_Impl::Term*> reads;
    for (std::size_t i = 0; i < (c.leftShared ? 1 : c.copies); ++i) reads.push_back(a->scenarioTerms[i]);
    for (std::size_t i = 0; i < (c.rightShared ? 1 : c.copies); ++i) reads.push_back(b->scenarioTerms[i]);
    for (TermWrapper* r : {TermWrapper::makeBinary(0, a, b), TermWrapper::makeAggregate(0, a, b)}) {
        ASSERT_EQ(r->scenarioCount(), c.copies);
        EXPECT_EQ(inputsOf(r->main), (std::vector<Vekton_Impl::Term*>{a->main, b->main}));
        const bool shared = c.leftShared && c.rightShared;
        // The slots sit in one term even when there are 300 of them, so the length of
        // scenarioTerms is 1 and only scenarioCount() tells how many there are. column() is null
        // when that one term is a plain shared copy.
        ASSERT_EQ(r->scenarioTerms.size(), 1u);
        EXPECT_EQ(r->column() == nullptr, shared);
        Vekton_Impl::Term* slots = r->scenarioTerms[0];
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(slots->env, env->scenarioEnv.get());
        EXPECT_EQ(inputsOf(slots), reads);
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Pairing,
                         ::testing::Values(PairingCase{1, 1, 1, true, true}, PairingCase{300, 1, 300, false, true},
                                           PairingCase{1, 300, 300, true, false},
                                           PairingCase{300, 300, 300, false, false}),
                         [](const ::testing::TestParamInfo<PairingCase>& info) {
                             // The copy counts make each name unique, as GoogleTest requires, for
                             // example copies_300_1.
                             return "copies_" + std::to_string(info.param.na) + "_" + std::to_string(info.param.nb);
                         });

TEST_F(Factories, OperatorsOverRandomDataReadTheirColumnsOfSlots)
{
    stochastic.set_stochastic_parameters(5, 0);
    Vekton_Impl::Env* env = stochastic.impl();
    // The data has one value for each of the five futures set just above.
    const Vekton::Term r(env->makeRealRandomData({1, 2, 3, 4, 5}), stochastic.link());
    const Vekton::Term s(env->makeRealRandomData({10, 20, 30, 40, 50}), stochastic.link());
    // The third argument is the value x starts with. It stays 0.5 here because nothing is solved,
    // and the expected values below rest on it.
    const Vekton::Term x = stochastic.continuous(0, 1, 0.5);
    ASSERT_EQ(r.wrapper()->scenarioCount(), 5u);
    ASSERT_NE(r.wrapper()->column(), nullptr);
    ASSERT_EQ(x.wrapper()->scenarioTerms.size(), 1u);
    // Each result with the operand terms its column of slots reads and its
    // values over the futures, which the five slots hold in order.
    using Source = std::function<Vekton_Impl::Term*()>;
    // column finds the term that holds all slots of a random operand, shared the single copy of an
    // ordinary one. Each inner lambda captures the handle by value because it outlives the
    // reference parameter t.
    const auto column = [](const Vekton::Term& t) -> Source { return [t] { return t.wrapper()->column(); }; };
    const auto shared = [](const Vekton::Term& t) -> Source { return [t] { return t.wrapper()->scenarioTerms[0]; }; };
    const Vekton::Term fromTen = 10 - r;
    // The constant 10 made beside r, which no handle holds: its one copy is shared by every slot.
    Vekton_Impl::Term* ten = inputsOf(fromTen.wrapper()->column())[0];
    ASSERT_NE(dynamic_cast<Vekton_Impl::ConstantData*>(ten), nullptr);
    EXPECT_EQ(ten->env, env->scenarioEnv.get());
    EXPECT_EQ(ten->current.toDouble(), 10);
    struct Case {
        Vekton::Term result;
        Source left, right;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {r + x, column(r), shared(x), {1.5, 2.5, 3.5, 4.5, 5.5}},
        {x * r, shared(x), column(r), {0.5, 1, 1.5, 2, 2.5}},
        {s - r, column(s), column(r), {9, 18, 27, 36, 45}},
        {fromTen, [ten] { return ten; }, column(r), {9, 8, 7, 6, 5}},
    };
    for (const Case& c : cases) {
        const Vekton_Impl::TermWrapper* made = c.result.wrapper();
        ASSERT_NE(made->column(), nullptr);
        EXPECT_EQ(made->scenarioTerms.size(), 1u);
        EXPECT_EQ(made->column()->env, env->scenarioEnv.get());
        EXPECT_EQ(inputsOf(made->column()), (std::vector<Vekton_Impl::Term*>{c.left(), c.right()}));
        ASSERT_EQ(made->scenarioCount(), 5u);
        // For s - r, slot 2 must hold 30 - 3 = 27; for fromTen, slot 4 must hold 10 - 5 = 5. As
        // neither is symmetric, this also fixes the operand order.
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(made->slotValue(i).toDouble(), c.values[i]) << "slot " << i;
        EXPECT_FALSE(c.result.is_deterministic());
        EXPECT_EQ(c.result.get_values(), c.values);
    }
    // x has one copy and so has the constant 1, so the sum needs no column: it keeps a single
    // shared copy that reads x's copy directly.
    const Vekton::Term shifted = x + 1;
    ASSERT_EQ(shifted.wrapper()->scenarioTerms.size(), 1u);
    EXPECT_EQ(inputsOf(shifted.wrapper()->scenarioTerms[0])[0], x.wrapper()->scenarioTerms[0]);
}

TEST_F(Factories, UnaryKeepsTheOperandsCopyCount)
{
    for (int n : {1, 300}) {
        TermWrapper* x = api_test::withCopies(stochastic.impl(), n, 1);
        TermWrapper* r = TermWrapper::makeUnary(1, x);
        ASSERT_EQ(r->scenarioCount(), static_cast<std::size_t>(n));
        // One shared copy over a shared operand, else one column registered with each of the operand's copies.
        Vekton_Impl::Term* slots = n == 1 ? r->scenarioTerms[0] : r->column();
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(inputsOf(slots),
                  std::vector<Vekton_Impl::Term*>(x->scenarioTerms.begin(), x->scenarioTerms.end()));
    }
}

// A scalar operand becomes a constant term inside the result, without a wrapper of its own. The
// main constant belongs to the main environment, its single copy to the scenario environment.
TEST_F(Factories, ScalarFormsMakeTheirConstantWithoutAHandle)
{
    Vekton_Impl::Env* env = stochastic.impl();
    TermWrapper* x = api_test::withCopies(env, 300, 3);
    struct Case {
        TermWrapper* (*make)(TermWrapper*);
        double value;  // main value with x = 3
        bool constantFirst;
    };
    // With x = 3 these are 10 - 3 = 7, 3 - 10 = -7, 10 * 3 = 30 and 3 + 10 = 13. constantFirst
    // tells on which side of the inputs the constant must stand.
    const Case cases[] = {
        {[](TermWrapper* t) { return TermWrapper::makeBinaryConstLeft(0, Value(10LL, 0), t); }, 7, true},
        {[](TermWrapper* t) { return TermWrapper::makeBinaryConstRight(0, t, Value(10LL, 0)); }, -7, false},
        {[](TermWrapper* t) { return TermWrapper::makeAggregateConstLeft(1, Value(10LL, 0), t); }, 30, true},
        {[](TermWrapper* t) { return TermWrapper::makeAggregateConstRight(0, t, Value(10LL, 0)); }, 13, false},
    };
    for (const Case& c : cases) {
        // The count before the call is also the index the new wrapper must take. Growth by exactly
        // one shows that the constant registered none.
        const std::size_t before = env->wrappers.size();
        TermWrapper* r = c.make(x);
        ASSERT_EQ(env->wrappers.size(), before + 1);
        EXPECT_EQ(env->wrappers[before], r);
        // The constant, and its one copy that every slot's copy reads.
        const auto place = static_cast<std::size_t>(c.constantFirst ? 0 : 1);
        const auto* constant = dynamic_cast<const Vekton_Impl::ConstantData*>(inputsOf(r->main)[place]);
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->env, env);
        EXPECT_EQ(constant->current.toDouble(), 10);
        ASSERT_NE(r->column(), nullptr);
        const Vekton_Impl::InputList& read = inputsOf(r->column());
        // 300 copies of x plus the one copy of the constant. That copy stands at index 0 when the
        // constant is the left operand and at index 300 when it is the right one.
        ASSERT_EQ(read.size(), 301u);
        const Vekton_Impl::Term* copy = c.constantFirst ? read[0] : read[300];
        ASSERT_NE(dynamic_cast<const Vekton_Impl::ConstantData*>(copy), nullptr);
        EXPECT_EQ(copy->env, env->scenarioEnv.get());
        EXPECT_EQ(r->getValue(), c.value);
        EXPECT_EQ(r->scenarioCount(), 300u);
    }
}

TEST_F(Factories, IntegerScalarsKeepIntegerArithmetic)
{
    Vekton_Impl::Env* env = deterministic.impl();
    TermWrapper* x = env->makeConstant(Value(7LL, 0));
    // Both results are worth 5, so only the kind tells them apart: 7 - 2 stays an integer, while
    // the scalar 2.0 turns the result into a double.
    EXPECT_EQ(TermWrapper::makeBinaryConstRight(0, x, Value(2LL, 0))->main->current.kind(), Value::integerKind);
    EXPECT_EQ(TermWrapper::makeBinaryConstRight(0, x, Value(2.0, 0))->main->current.kind(), Value::doubleKind);
}

TEST_F(Factories, HandlesWithoutMainTermBuildNothing)
{
    Vekton_Impl::Env* env = deterministic.impl();
    auto* empty = new TermWrapper(env);
    TermWrapper* x = env->makeConstant(Value(1LL, 0));
    // Counted after empty and x have registered themselves, so an equal count at the end means the
    // refused calls added no wrapper.
    const std::size_t before = env->wrappers.size();
    EXPECT_EQ(TermWrapper::makeUnary(0, empty), nullptr);
    EXPECT_EQ(TermWrapper::makeBinary(0, x, empty), nullptr);
    EXPECT_EQ(TermWrapper::makeAggregate(0, empty, x), nullptr);
    EXPECT_EQ(TermWrapper::makeBinaryConstRight(0, empty, Value(1LL, 0)), nullptr);
    EXPECT_EQ(TermWrapper::makeAggregateConstLeft(0, Value(1LL, 0), empty), nullptr);
    EXPECT_EQ(env->wrappers.size(), before);
}

using FactoriesDeath = Factories;

TEST_F(FactoriesDeath, OperandMismatchesEndTheProcess)
{
    Vekton_Impl::Env* env = stochastic.impl();
    TermWrapper* many = api_test::withCopies(env, 300, 0);
    TermWrapper* fewer = api_test::withCopies(env, 200, 0);
    TermWrapper* none = api_test::withCopies(env, 0, 0);
    TermWrapper* foreign = deterministic.impl()->makeConstant(Value(1LL, 0));
    // EXPECT_EXIT runs the block in a child process, so ending it leaves the test running.
    // GoogleTest matches the text against the error stream, while the message goes to the standard
    // output; hence the redirection before build(). The text is a regular expression, which is why
    // full stops are escaped.
    const auto dies = [](auto build, const char* text) {
        EXPECT_EXIT(
            {
                api_test::stdoutToStderr();
                build();
            },
            ::testing::ExitedWithCode(231), text);
    };
    dies([&] { TermWrapper::makeBinary(0, many, fewer); }, "Terms execute differing numbers of scenarios\n");
    dies([&] { TermWrapper::makeAggregate(0, many, fewer); }, "Terms execute differing numbers of scenarios\n");
    dies([&] { TermWrapper::makeBinary(0, many, foreign); }, "do not belong to the same enviornment\\.\n");
    dies([&] { TermWrapper::makeBinary(0, none, many); }, "No scenario terms!\n");
    dies([&] { TermWrapper::makeUnary(0, none); }, "No scenario terms!\n");
    // Codes 0 and 1 are the aggregates used by the tests above; code 2 falls through to the
    // switch's internal error.
    dies([&] { TermWrapper::makeAggregate(2, many, many); }, "TERMWRAPPER SWITCH REACHES CASE IT CANNOT!\n");
    // Where several checks fail, the earlier one speaks: environments before
    // copies, missing copies before differing counts.
    dies([&] { TermWrapper::makeBinary(0, none, foreign); }, "do not belong to the same enviornment\\.\n");
    // The counts 300 and 0 differ as well, but the missing copies are reported first, on the right
    // side just as on the left.
    dies([&] { TermWrapper::makeAggregate(1, many, none); }, "No scenario terms!\n");
}

}  // namespace
