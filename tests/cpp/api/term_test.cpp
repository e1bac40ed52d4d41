/*
 * Checks what a Term handle answers and when it refuses. Reads go through checks in a fixed order:
 * an empty handle or an ended environment is refused first, then a single value is refused for a
 * random term, then for an undefined one. The wrapper beneath offers a raw read that skips the
 * last two, and its scenarioTerm() picks the copy for a slot. Errors are compared by their full
 * text, mostly through errorOf, so rewording a message means changing these tests.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/env.h"
#include "api_support.h"

namespace {

using api_test::errorOf;

using api_test::mainOf;
using DataStructures::Value;

const std::string distributionText =
    "Cannot return single value for a non-deterministic term which represents a distribution!\n"
    "Please use Term::get_values() instead\n";
const std::string undefinedText =
    "Cannot return the value of this term at the current setting of decision variables!\nTerm value is undefined\n";

// Holds a deterministic environment that is ended after the test body, when the handles local to
// the test are already gone. Tests that need scenarios make and end their own.
class TermHandle : public ::testing::Test {
protected:
    ~TermHandle() override { env.end(); }
    Vekton::Env env;
};

TEST_F(TermHandle, GetValueConvertsEveryKindToDouble)
{
    const std::vector<std::pair<Value, double>> cases = {
        {Value(true), 1.0}, {Value(false), 0.0}, {Value(7LL, 0), 7.0}, {Value(-2.5, 0), -2.5}};
    for (const auto& [value, expected] : cases) {
        const Vekton::Term t(env, value);
        EXPECT_EQ(t.get_value(), expected);
        EXPECT_EQ(t.wrapper()->getValue(), expected);
        EXPECT_TRUE(t.status_ok());
        EXPECT_TRUE(t.is_deterministic());
    }
}

TEST_F(TermHandle, GetValueChecksDeterminismBeforeDefinedness)
{
    struct Case {
        bool deterministic;
        int undefined;
        std::string error;
        bool statusOk;
    };
    // The first case is both random and undefined and must give the distribution error, which
    // proves the order of the checks. status_ok() follows the undefined mark alone: the second
    // case is random and still ok.
    const std::vector<Case> cases = {
        {false, 1, distributionText, false},
        {false, 0, distributionText, true},
        {true, 1, undefinedText, false},
    };
    for (const Case& c : cases) {
        // A fresh term for each case, because the flags are written straight into its main term.
        const Vekton::Term t(env, Value(3.0, 0));
        mainOf(t)->deterministic = c.deterministic;
        mainOf(t)->current.undefined = c.undefined;
        EXPECT_EQ(errorOf([&] { t.get_value(); }), c.error);
        EXPECT_EQ(t.status_ok(), c.statusOk);
        EXPECT_EQ(t.is_deterministic(), c.deterministic);
        // The raw read ignores both flags.
        EXPECT_EQ(t.wrapper()->getValue(), 3.0);
    }
}

TEST_F(TermHandle, GetValuesOfADeterministicTermIsRefused)
{
    const Vekton::Term t(env, Value(3.0, 0));
    EXPECT_EQ(errorOf([&] { t.get_values(); }), "Cannot return distribution for a deterministic term!\n");
}

TEST_F(TermHandle, RandomTermsGiveTheirValueInEveryFuture)
{
    Vekton::Env stochastic(true);
    stochastic.set_stochastic_parameters(5, 0);
    const Vekton::Term r(stochastic.impl()->makeRealRandomData({1, 2, 3, 4, 5}), stochastic.link());
    EXPECT_FALSE(r.is_deterministic());
    EXPECT_EQ(errorOf([&] { r.get_value(); }), distributionText);
    EXPECT_EQ(r.get_values(), (std::vector<double>{1, 2, 3, 4, 5}));
    // Negation of a random term works future by future and the result stays random, so it too is
    // read with get_values().
    EXPECT_EQ((-r).get_values(), (std::vector<double>{-1, -2, -3, -4, -5}));
    stochastic.end();
}

TEST_F(TermHandle, ScenarioTermAnswersOneSharedCopyForEverySlot)
{
    Vekton::Env stochastic(true);
    Vekton_Impl::TermWrapper* one = api_test::withCopies(stochastic.impl(), 1, 0);
    // With a single copy the slot number does not matter, even far beyond any real count.
    for (std::uint64_t j : {0ULL, 1ULL, 299ULL, 1000000ULL}) EXPECT_EQ(one->scenarioTerm(j), one->scenarioTerms[0]);
    Vekton_Impl::TermWrapper* many = api_test::withCopies(stochastic.impl(), 300, 0);
    // With 300 copies the slot is the index, and 299 is the last valid one.
    EXPECT_EQ(many->scenarioTerm(299), many->scenarioTerms[299]);
    stochastic.end();
}

TEST_F(TermHandle, ScenarioTermBeyondTheCopiesIsAnInternalError)
{
    Vekton::Env stochastic(true);
    struct Case {
        int copies;
        std::uint64_t slot;
        std::string line;
    };
    // Slot 300 of 300 copies is one past the end, and with no copies at all there is nothing to
    // share. The line printed before the error gives the slot first and the number of copies
    // second.
    for (const Case& c : {Case{300, 300, "300 <> 300\n"}, Case{0, 4, "4 <> 0\n"}}) {
        Vekton_Impl::TermWrapper* w = api_test::withCopies(stochastic.impl(), c.copies, 0);
        testing::internal::CaptureStdout();
        // errorOf catches the exception, so the capture begun above is ended in every round before
        // the next one starts.
        const std::string error = errorOf([&] { w->scenarioTerm(c.slot); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // rfind with position 0 tests whether the message starts with this text; the contact that
        // follows is left out of the comparison.
        EXPECT_EQ(error.rfind("Vekton Internal Error! Please report 501 to", 0), 0u) << error;
    }
    stochastic.end();
}

TEST_F(TermHandle, EmptyTermIsRefusedWhereATermIsNeeded)
{
    const Vekton::Term empty;
    const std::vector<std::function<void()>> uses = {
        [&] { empty.get_value(); }, [&] { empty.get_values(); }, [&] { empty.status_ok(); },
        [&] { empty.is_deterministic(); }};
    for (const auto& use : uses) EXPECT_EQ(errorOf(use), "Term is empty!\n");
    // Building on an empty term is not an error, unlike reading it: the result is simply empty
    // again.
    EXPECT_EQ((-empty).wrapper(), nullptr);
    EXPECT_EQ(empty.not_().wrapper(), nullptr);
}

TEST_F(TermHandle, TermOfAnEndedEnvironmentIsRefused)
{
    Vekton::Env other;
    const Vekton::Term t(other, Value(2LL, 0));
    // Taken before end() to show that copies share their state: ending one environment handle
    // empties the other.
    const Vekton::Env copy = other;
    other.end();
    EXPECT_EQ(copy.impl(), nullptr);
    // t is deterministic, so get_values() would be refused for that reason too; the expected text
    // shows that the ended environment is checked first. The last five go through the fixture's
    // env, which is still running, and must look at the environment of the term they are given.
    const std::vector<std::function<void()>> uses = {
        [&] { t.get_value(); },       [&] { t.get_values(); }, [&] { t.status_ok(); },
        [&] { t.is_deterministic(); }, [&] { -t; },            [&] { t.not_(); },
        [&] { env.sqrt(t); },         [&] { env.power(t, 2); }, [&] { env.leq(t, 1); },
        [&] { env.enforce_eq(1.5, t); }, [&] { env.set_report(1, {t}, {"t"}); }};
    for (const auto& use : uses) EXPECT_EQ(errorOf(use), "Environment has been ended!\n");
}

TEST_F(TermHandle, NegationAndNotBuildUnaryTermsOverEveryCopy)
{
    Vekton::Env stochastic(true);
    Vekton_Impl::TermWrapper* w = api_test::withCopies(stochastic.impl(), 3, 4);
    const Vekton::Term t(w, stochastic.link());
    // Code 0 stands for negation and 14 for not. Each result must carry three copies, as many as
    // its operand.
    for (const auto& [result, code] : {std::pair{-t, 0}, std::pair{t.not_(), 14}}) {
        EXPECT_EQ(api_test::opcodeOf(result.wrapper()), code);
        ASSERT_EQ(result.wrapper()->scenarioTerms.size(), 3u);
    }
    EXPECT_EQ((-t).get_value(), -4.0);
    stochastic.end();
}

TEST(TermHandleDeath, GetValueOfAHandleWithoutTermEndsTheProcess)
{
    Vekton::Env env;
    // This differs from an empty Term: the wrapper exists but has no main term. The raw read then
    // ends the process with code 231 instead of throwing.
    auto* empty = new Vekton_Impl::TermWrapper(env.impl());
    EXPECT_EXIT(
        {
            api_test::stdoutToStderr();
            empty->getValue();
        },
        ::testing::ExitedWithCode(231), "Error in 'getValue\\(\\)' - Term is empty\\.");
    env.end();
}

}  // namespace
