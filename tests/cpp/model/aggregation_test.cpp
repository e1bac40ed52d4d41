/*
 * Tests aggregates without conditions: the value and number kind each gives over constant inputs,
 * the constant it gives over no inputs, and the refusal of unknown kinds. The inputs are constants
 * in a stochastic environment, so each aggregate has a main term and one scenario copy, and the
 * first test holds both to the same expectation.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "model/model_fixture.h"

namespace model_test {
namespace {

using DataStructures::Value;

struct AggregateCase {
    const char* name;
    int kind;
    std::vector<Value> inputs;
    // Compared by kind as well as value: adding 0.5 to integers turns the sum into a double, while
    // integers alone stay an integer.
    Value expected;
};

class Aggregate : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(Aggregate, BuildsTheKindsTermOverTheInputs) {
    const AggregateCase& c = GetParam();
    Env env(true);
    std::vector<TermWrapper*> handles;
    for (const Value& v : c.inputs) handles.push_back(env.makeConstant(v));
    TermWrapper* h = env.aggregate(c.kind, handles);
    // Using at(0) makes a missing scenario copy throw instead of reading past the end.
    for (Term* t : {h->main, h->scenarioTerms.at(0)}) {
        EXPECT_EQ(t->current.kind(), c.expected.kind());
        EXPECT_EQ(t->current.toDouble(), c.expected.toDouble());
        EXPECT_EQ(t->current.undefined, 0);
    }
    EXPECT_EQ(h->scenarioTerms.size(), 1u);
    EXPECT_EQ(env.wrappers.back(), h);
    // Inputs keep the order of the handles; with no handles the loop checks nothing.
    for (std::size_t k = 0; k < handles.size(); ++k) EXPECT_EQ(inputOf(h->main, k), handles[k]->main);
}

// The And and Or rows fix what counts as true: 2 and 0.5 do, while 5e-9 is close enough to zero to
// be false.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Aggregate,
    ::testing::Values(
        AggregateCase{"Sum", Vekton::Sum, {Value(1LL, 0), Value(2LL, 0), Value(0.5, 0)}, Value(3.5, 0)},
        AggregateCase{"SumOfIntegers", Vekton::Sum, {Value(1LL, 0), Value(2LL, 0)}, Value(3LL, 0)},
        AggregateCase{"SumOfNothing", Vekton::Sum, {}, Value(0LL, 0)},
        AggregateCase{"Product", Vekton::Product, {Value(2LL, 0), Value(3LL, 0), Value(4LL, 0)}, Value(24LL, 0)},
        AggregateCase{"ProductOfNothing", Vekton::Product, {}, Value(1LL, 0)},
        AggregateCase{"Min", Vekton::Min, {Value(3.0, 0), Value(1.5, 0), Value(2LL, 0)}, Value(1.5, 0)},
        AggregateCase{"MinOfNothing", Vekton::Min, {}, Value(1e20, 0)},
        AggregateCase{"And", Vekton::And, {Value(true), Value(2LL, 0)}, Value(true)},
        AggregateCase{"AndWithAFalseInput", Vekton::And, {Value(true), Value(5e-9, 0)}, Value(false)},
        AggregateCase{"AndOfNothing", Vekton::And, {}, Value(true)},
        AggregateCase{"Or", Vekton::Or, {Value(false), Value(0.5, 0)}, Value(true)},
        AggregateCase{"OrOfNothing", Vekton::Or, {}, Value(false)}),
    [](const auto& info) { return std::string(info.param.name); });

struct EmptyCase {
    int kind;
    Value expected;
};

// Where a neutral element exists, it is the constant: 0 for Sum, 1 for Product, true for And, and
// -1e20 for Max, so that larger values win. ArgMax and ArgMin have no position to name and give a
// value marked undefined.
TEST(AggregateEmpty, GivesEachKindsConstant) {
    const std::vector<EmptyCase> cases{
        {Vekton::And, Value(true)},
        {Vekton::Max, Value(-1e20, 0)},
        {Vekton::Mean, Value(0LL, 0)},
        {Vekton::Min, Value(1e20, 0)},
        {Vekton::Norm_1, Value(0LL, 0)},
        {Vekton::Average_Absolute_Value, Value(0LL, 0)},
        {Vekton::Norm_2, Value(0LL, 0)},
        {Vekton::RMSV, Value(0LL, 0)},
        {Vekton::Or, Value(false)},
        {Vekton::Product, Value(1LL, 0)},
        {Vekton::Sample_Variance, Value(0LL, 0)},
        {Vekton::Geometric_Mean, Value(1LL, 0)},
        {Vekton::STDEV, Value(0LL, 0)},
        {Vekton::Sum, Value(0LL, 0)},
        {Vekton::Variance, Value(0LL, 0)},
        {Vekton::ArgMax, Value(1e8, 1)},
        {Vekton::ArgMin, Value(1e8, 1)},
    };
    Env env(true);
    for (const EmptyCase& c : cases) {
        TermWrapper* h = env.aggregateEmpty(c.kind);
        EXPECT_EQ(h->main->current.kind(), c.expected.kind()) << "kind " << c.kind;
        EXPECT_EQ(h->main->current.toDouble(), c.expected.toDouble()) << "kind " << c.kind;
        // Checked separately because the number 1e8 alone does not show that the result is
        // undefined.
        EXPECT_EQ(h->main->current.undefined, c.expected.undefined) << "kind " << c.kind;
        EXPECT_EQ(h->scenarioTerms.size(), 1u);
    }
}

// Codes outside the kind table are refused before anything is made.
TEST(Aggregate, UnknownKindIsRefusedAndLeavesNothing) {
    Env env(true);
    TermWrapper* a = env.makeConstant(Value(1LL, 0));
    // Taken after the constant is made, so that only traces of the refused calls can make a
    // difference.
    const Snapshot before(env);
    for (int kind : {17, -1}) {
        for (bool empty : {false, true}) {
            try {
                if (empty)
                    env.aggregateEmpty(kind);
                else
                    env.aggregate(kind, {a});
                ADD_FAILURE() << "no error for kind " << kind;
            } catch (const std::runtime_error& e) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test and leaves the contact text open.
                EXPECT_EQ(std::string(e.what()).rfind("Internal Error! Please report Error Number 120 to ", 0), 0u);
                EXPECT_NE(std::string(e.what()).back(), '\n');
            }
            EXPECT_TRUE(Snapshot(env) == before);
        }
    }
    // The factory itself does not throw but returns null for an unknown kind, so its callers have
    // to check the result.
    EXPECT_EQ(env.makeAggregate(17, &env, {a->main}), nullptr);
    EXPECT_EQ(env.makeAggregate(-1, &env, {a->main}), nullptr);
}

}  // namespace
}  // namespace model_test
