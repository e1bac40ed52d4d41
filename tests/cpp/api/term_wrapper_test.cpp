/*
 * Tests TermWrapper directly on the engine's own environment, without the public handles. A new
 * wrapper registers itself and starts empty; the tests then fill main or scenarioTerms by hand and
 * check what getValue() and scenarioTerm() return. Failures come in two forms: a missing scenario
 * copy throws an internal error, while reading a wrapper without a main term ends the process.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/term_wrapper.h"
#include "core/constant_data.h"
#include "engine/env.h"
#include "engine/support_contact.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

TEST(TermWrapper, IsAnEmptyHandleRegisteredInItsEnvironment) {
    Env env(false);
    auto* h = new TermWrapper(&env);
    EXPECT_EQ(h->env, &env);
    EXPECT_EQ(h->main, nullptr);
    EXPECT_TRUE(h->scenarioTerms.empty());
    EXPECT_EQ(env.wrappers.back(), h);
}

TEST(TermWrapper, ScenarioTermPicksTheSlotOrTheSharedCopy) {
    Env env(false);
    std::vector<Term*> copies;
    for (int i = 0; i < 300; ++i) copies.push_back(new Vekton_Impl::ConstantData(&env, Value(static_cast<long long>(i), 0)));
    auto* shared = new TermWrapper(&env);
    // One entry counts as shared by all slots. Using copies[7] makes sure that slot 0 gets this
    // very term and not one picked by number.
    shared->scenarioTerms = {copies[7]};
    auto* perSlot = new TermWrapper(&env);
    // With more than one entry the slot is used as the index, from 0 to 299.
    perSlot->scenarioTerms = copies;
    for (std::uint64_t j : {0ull, 1ull, 299ull, 1000000ull}) EXPECT_EQ(shared->scenarioTerm(j), copies[7]);
    EXPECT_EQ(perSlot->scenarioTerm(0), copies[0]);
    EXPECT_EQ(perSlot->scenarioTerm(299), copies[299]);
}

TEST(TermWrapper, MissingScenarioTermIsInternalError501) {
    struct Case {
        size_t copies;
        std::uint64_t j;
        const char* line;
    };
    // The slot just past the last copy, and a slot where there are no copies. The printed line
    // names the slot, then the count.
    const std::vector<Case> cases = {{300, 300, "300 <> 300\n"}, {0, 4, "4 <> 0\n"}};
    for (const Case& c : cases) {
        Env env(false);
        auto* h = new TermWrapper(&env);
        for (size_t i = 0; i < c.copies; ++i) h->scenarioTerms.push_back(new Vekton_Impl::ConstantData(&env, Value()));
        // Each round ends its capture with GetCapturedStdout() below. The exception is caught in
        // between, so that call is always reached.
        testing::internal::CaptureStdout();
        try {
            h->scenarioTerm(c.j);
            ADD_FAILURE() << "no error for " << c.j;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Vekton Internal Error! Please report 501 to ") + Vekton_Impl::supportContact + "\n");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

TEST(TermWrapper, GetValueReadsTheMainTermAsADouble) {
    Env env(false);
    auto* h = new TermWrapper(&env);
    // The 1 passed with 2.5 does not stop the raw read, which returns the number as it is.
    const std::vector<std::pair<Value, double>> cases = {
        {Value(true), 1.0}, {Value(7LL, 0), 7.0}, {Value(2.5, 1), 2.5}};
    for (const auto& [v, expected] : cases) {
        // The same wrapper is pointed at a new term each round; getValue() reads whatever main
        // holds at the time of the call.
        h->main = new Vekton_Impl::ConstantData(&env, v);
        EXPECT_EQ(h->getValue(), expected);
    }
}

TEST(TermWrapperDeathTest, GetValueOfAnEmptyHandleEndsTheProcess) {
    // The block runs in a child process, so swapping the buffer of std::cout needs no restoring.
    // The anchors ^ and $ demand that nothing else is printed around the message.
    EXPECT_EXIT(
        {
            // The message goes to the standard output; the death test reads the error stream.
            std::cout.rdbuf(std::cerr.rdbuf());
            Env env(false);
            TermWrapper* h = new TermWrapper(&env);
            h->getValue();
        },
        ::testing::ExitedWithCode(231), "^Error in 'getValue\\(\\)' - Term is empty\\.\n$");
}

}  // namespace
