/*
 * Checks how numbers and nested lists of numbers turn into constant terms: which value kind each
 * C++ type gets, how the list shape carries over, and how many wrappers and scenario copies are
 * made. A fixture owns one environment and ends it after each test, while expectConstant compares
 * a handle's kind and number. One test relies on the environment's wrapper list growing in the
 * order of conversion.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using DataStructures::Value;
using Vekton::Term;

class Convert : public ::testing::Test {
protected:
    ~Convert() override { env.end(); }
    Vekton::Env env;
};

// Kind and number of a converted handle.
void expectConstant(const Term& t, Value::Kind kind, double value)
{
    // Reading the value needs a wrapper, so an empty handle leaves this helper here; the calling
    // test itself goes on.
    ASSERT_NE(t.wrapper(), nullptr);
    EXPECT_EQ(api_test::valueOf(t).kind(), kind);
    EXPECT_EQ(api_test::valueOf(t).toDouble(), value);
}

TEST_F(Convert, SingleNumbersKeepTheirKind)
{
    expectConstant(env.convert(3LL), Value::integerKind, 3);
    expectConstant(env.convert(-3), Value::integerKind, -3);
    expectConstant(env.convert(2.5), Value::doubleKind, 2.5);
    // Widening 0.1f gives about 0.1000000015, not 0.1, so the expected number is widened from the
    // same float.
    expectConstant(env.convert(0.1f), Value::doubleKind, static_cast<double>(0.1f));
    expectConstant(env.convert(false), Value::boolKind, 0);
}

TEST_F(Convert, ListsKeepTheirShape)
{
    const std::vector<std::vector<Term>> ragged = env.convert(std::vector<std::vector<long long>>{{1, 2}, {3}});
    ASSERT_EQ(ragged.size(), 2u);
    ASSERT_EQ(ragged[0].size(), 2u);
    ASSERT_EQ(ragged[1].size(), 1u);
    expectConstant(ragged[1][0], Value::integerKind, 3);
    const auto withEmpty = env.convert(std::vector<std::vector<double>>{{}, {4}});
    EXPECT_TRUE(withEmpty[0].empty());
    expectConstant(withEmpty[1][0], Value::doubleKind, 4);
    const auto deep = env.convert(std::vector<std::vector<std::vector<std::vector<std::vector<std::vector<int>>>>>>{
        {{{{{7, 8}}}}}});
    expectConstant(deep[0][0][0][0][0][1], Value::integerKind, 8);
}

TEST_F(Convert, EveryNumberGetsItsOwnConstantInVisitOrder)
{
    const std::size_t before = env.impl()->wrappers.size();
    EXPECT_TRUE(env.convert(std::vector<double>{}).empty());
    EXPECT_EQ(env.impl()->wrappers.size(), before);
    const auto terms = env.convert(std::vector<std::vector<int>>{{5, 5}, {6}});
    const std::vector<Term> flat = {terms[0][0], terms[0][1], terms[1][0]};
    for (std::size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(env.impl()->wrappers[before + i], flat[i].wrapper());
    // Equal numbers are not shared: the two 5s have separate main terms.
    EXPECT_NE(api_test::mainOf(flat[0]), api_test::mainOf(flat[1]));
}

TEST_F(Convert, BoolsInAListBecomeIntegers)
{
    // Unlike a single bool, which stays a bool, list elements become 1 and 0 of integer kind.
    const std::vector<Term> terms = env.convert(std::vector<bool>{true, false});
    expectConstant(terms[0], Value::integerKind, 1);
    expectConstant(terms[1], Value::integerKind, 0);
    static_assert(!Vekton::forms::convertible<std::vector<std::vector<bool>>>);
    static_assert(!Vekton::forms::convertible<std::vector<Term>>);
}

TEST_F(Convert, EachConstantHasOneScenarioCopy)
{
    Vekton::Env stochastic(true);
    for (const Term& t : stochastic.convert(std::vector<float>{1.5f, 2.5f})) {
        ASSERT_EQ(t.wrapper()->scenarioTerms.size(), 1u);
        EXPECT_EQ(t.wrapper()->scenarioTerms[0]->env, stochastic.impl()->scenarioEnv.get());
    }
    stochastic.end();
}

}  // namespace
