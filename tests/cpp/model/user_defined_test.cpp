/*
 * Checks how an environment builds terms that are computed by user code, either from one evaluator
 * passed in or from a factory that is asked for evaluators. Each test builds its terms in a fresh
 * stochastic Env, then compares the evaluators, copies and starting values it finds behind the
 * handles. The factories keep ownership of what they hand out and record it in order of creation,
 * which lets the tests count evaluators and match them to terms.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "model/model_fixture.h"
#include "structures/user_defined_term.h"
#include "support/user_evaluators.h"

namespace {

using model_test::randomHandle;
using model_test::Snapshot;
using testsupport::ScriptedVector;
using testsupport::SumEvaluator;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;
using Vekton_Impl::UserDefinedTerm;

// Makes a new summing evaluator (or vector evaluator) at every request and owns them.
class SumFactory : public Vekton::UserTermFactory {
public:
    Vekton::UserEvalTerm& create_user_evaluator() override {
        made.push_back(std::make_unique<SumEvaluator>());
        // The flag is copied when the evaluator is made, so it has to be set on the factory before
        // the term is built.
        made.back()->failing = failing;
        // The evaluator lives on the heap, so this reference stays valid when the vector grows.
        return *made.back();
    }
    std::vector<std::unique_ptr<SumEvaluator>> made;
    bool failing = false;
};

class VectorFactory : public Vekton::UserVectorFactory {
public:
    Vekton::UserEvalVector& create_user_evaluator() override {
        made.push_back(std::make_unique<ScriptedVector>());
        made.back()->values = {1, 2};
        return *made.back();
    }
    std::vector<std::unique_ptr<ScriptedVector>> made;
};

// The cast gives null for any other kind of term and the result is dereferenced unchecked, so pass
// user defined terms only.
Vekton::UserEvalTerm* evaluatorOf(Term* term) { return dynamic_cast<UserDefinedTerm*>(term)->evaluator; }

// The main term and every copy have an evaluator of their own from the
// factory, asked once for the main term and once per copy: one shared copy
// over deterministic inputs, one per slot over a random one.
TEST(UserDefinedTermFactory, AsksTheFactoryOncePerTerm) {
    Env env(true);
    TermWrapper* constant = env.makeConstant(DataStructures::Value(2.0, 0));
    for (const bool random : {false, true}) {
        std::vector<TermWrapper*> inputs = {constant};
        if (random) inputs.push_back(randomHandle(env, 1));
        SumFactory factory;
        TermWrapper* handle = env.userDefinedTerm(inputs, &factory);
        const std::size_t copies = random ? static_cast<std::size_t>(env.sampledCount) : 1;
        ASSERT_EQ(handle->scenarioTerms.size(), copies);
        // With the constant alone this is 1 + 1 = 2 evaluators, with the random input 1 +
        // sampledCount.
        ASSERT_EQ(factory.made.size(), 1 + copies);
        EXPECT_EQ(evaluatorOf(handle->main), factory.made[0].get());
        std::set<Vekton::UserEvalTerm*> distinct = {evaluatorOf(handle->main)};
        for (Term* copy : handle->scenarioTerms) distinct.insert(evaluatorOf(copy));
        // The set drops duplicates, so it reaches this size only if no two terms share an
        // evaluator.
        EXPECT_EQ(distinct.size(), 1 + copies);
        if (random) {
            // The constant gives 2 and copy 5 of the random input gives 1 + 5, so the sum is 8.
            EXPECT_EQ(handle->scenarioTerms[5]->current.toDouble(), 2.0 + 1 + 5);
        }
    }
}

TEST(UserDefinedTermFactory, SharedEvaluatorServesEveryCopy) {
    Env env(true);
    SumEvaluator evaluator;
    TermWrapper* handle = env.userDefinedTerm({randomHandle(env, 0)}, &evaluator);
    ASSERT_EQ(handle->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    for (Term* copy : handle->scenarioTerms) EXPECT_EQ(evaluatorOf(copy), &evaluator);
    EXPECT_FALSE(handle->main->deterministic);
}

// Output k of every copy is scenario term k of handle k.
TEST(UserDefinedVectorFactory, HandlesHoldOneOutputOfEachCopy) {
    Env env(true);
    VectorFactory factory;
    const std::vector<TermWrapper*> handles = env.userDefinedVector({randomHandle(env, 0)}, &factory, 2);
    ASSERT_EQ(handles.size(), 2u);
    // One evaluator computes both outputs of a copy, so two handles do not double the count.
    ASSERT_EQ(factory.made.size(), 1u + static_cast<std::size_t>(env.sampledCount));
    for (std::size_t k = 0; k < 2; ++k) {
        ASSERT_EQ(handles[k]->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
        EXPECT_EQ(handles[k]->main->current.toDouble(), 1.0 + static_cast<double>(k));
        EXPECT_FALSE(handles[k]->main->deterministic);
        EXPECT_EQ(handles[k]->scenarioTerms[7]->current.toDouble(), 1.0 + static_cast<double>(k));
    }
    ScriptedVector shared;
    shared.values = {4};
    const std::vector<TermWrapper*> one = env.userDefinedVector({env.makeConstant(DataStructures::Value(1.0, 0))},
                                                                &shared, 1);
    ASSERT_EQ(one[0]->scenarioTerms.size(), 1u);
    EXPECT_EQ(one[0]->scenarioTerms[0]->current.toDouble(), 4.0);
}

// A first evaluation that raises leaves both environments as they were, the
// inputs' dependents lists included.
TEST(UserDefinedFactories, RaisingFirstEvaluationLeavesNothing) {
    Env env(true);
    TermWrapper* random = randomHandle(env, 0);
    // The comparison below is with this count and not with zero, since the main term may already
    // have dependents.
    const int registered = random->main->dependents.count;
    const Snapshot before(env);
    SumEvaluator failing;
    failing.failing = true;
    EXPECT_THROW(env.userDefinedTerm({random}, &failing), std::runtime_error);
    SumFactory factory;
    factory.failing = true;
    // This attempt starts from what the first one left, so the single comparison below covers
    // both.
    EXPECT_THROW(env.userDefinedTerm({random}, &factory), std::runtime_error);
    EXPECT_TRUE(Snapshot(env) == before);
    EXPECT_EQ(random->main->dependents.count, registered);
    EXPECT_EQ(random->scenarioTerms[0]->dependents.count, 0);
}

}  // namespace
