/*
 * Checks what an environment sets up at construction, how seeding and parameter defaults behave,
 * how objects are registered by kind, and what deletion has to release. The tests build their own
 * environments and read public fields directly, while terms made with bare new are handed over by
 * passing the environment to their constructors. The random engine and the environment numbering
 * outlive a single environment, so tests on them compare against values taken within the same
 * test. The last two tests build larger models and end with an explicit delete, which makes
 * teardown itself the thing exercised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "api/term_wrapper.h"
#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "core/variable_term.h"
#include "ZORBELIB/random.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Env;

TEST(Env, StartsWithTheDefaults) {
    for (bool stochastic : {false, true}) {
        Env env(stochastic);
        EXPECT_EQ(env.status, 0);
        EXPECT_EQ(env.layerCount, 1);
        EXPECT_EQ(env.futureCount, 100000);
        EXPECT_EQ(env.sampledCount, 300);
        // The size has to be asserted fatally, because the next loop indexes 300 entries. The
        // entries are the identity, so by default the first 300 futures are the sampled ones.
        ASSERT_EQ(env.sampleIndices.size(), 300u);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(env.sampleIndices[i], i);
        EXPECT_EQ(env.processID, -1);
        EXPECT_EQ(env.runID, 0);
        EXPECT_EQ(env.initialCoordinationAfter, -1);
        EXPECT_EQ(env.coordinationInterval, 5);
        EXPECT_EQ(env.reportInterval, 50);
        EXPECT_EQ(env.seedValue, 12177);
        EXPECT_EQ(env.penaltyGrowth, 1.03);
        EXPECT_TRUE(env.noInitialSolution);
        EXPECT_FALSE(env.pruneSeeds);
        EXPECT_FALSE(env.cleanUp);
        EXPECT_FALSE(env.evaluated);
        EXPECT_EQ(env.evaluationCount, 0);
        EXPECT_EQ(env.parameterCount, 180);
        // Every per-layer table has its first layer, so input-less
        // composites can be carried onto layer 0.
        EXPECT_EQ(env.loadPairs.size(), 1u);
        EXPECT_EQ(env.storeFeeds.size(), 1u);
        EXPECT_EQ(env.scenarioTransductors.size(), 1u);
        EXPECT_EQ(env.copyTransductors.size(), 1u);
        EXPECT_EQ(env.layerMessages.size(), 1u);
        EXPECT_EQ(env.waiting.size(), 0);
        EXPECT_EQ(env.waiting.order().heap.capacity, 10);
        // There is no room for composite ids yet, although the heap already has capacity;
        // allocateChangeStacks sizes it once the model is built.
        EXPECT_EQ(env.waiting.idRoom(), 0);
        EXPECT_EQ(env.scenarioEnv != nullptr, stochastic);
    }
}

TEST(Env, CoordinatedConstructorStoresProcessAndRunID) {
    Env env(3, 42, true);
    EXPECT_EQ(env.processID, 3);
    EXPECT_EQ(env.runID, 42);
    ASSERT_NE(env.scenarioEnv, nullptr);
    // The scenario environment keeps the defaults -1 and 0: the process and run ids stay with the
    // outer environment.
    EXPECT_EQ(env.scenarioEnv->processID, -1);
    EXPECT_EQ(env.scenarioEnv->runID, 0);
}

TEST(Env, EnvironmentsAreNumberedInOrderOfConstruction) {
    Env first(false);
    Env stochastic(true);
    Env next(false);
    // Only differences are compared, since environments built earlier in the process have used up
    // numbers. A stochastic one takes two: if first is n, the outer is n+1, its scenario
    // environment n+2 and the next n+3.
    EXPECT_EQ(stochastic.envID, first.envID + 1);
    EXPECT_EQ(stochastic.scenarioEnv->envID, first.envID + 2);
    EXPECT_EQ(next.envID, first.envID + 3);
}

TEST(Env, ScenarioEnvironmentIsPlainAndHasNoScenarioEnvironment) {
    Env env(true);
    ASSERT_NE(env.scenarioEnv, nullptr);
    EXPECT_EQ(env.scenarioEnv->scenarioEnv, nullptr);
    EXPECT_EQ(env.scenarioEnv->seedValue, 12177);
}

TEST(Env, ConstructionAndSeedingReseedTheRandomEngine) {
    Corrobane::seedRandom(12177);
    // The first draw after each seed is recorded up front, because the engine is global and later
    // constructions disturb its state.
    const auto fromDefaultSeed = Corrobane::randomEngine();
    Corrobane::seedRandom(99);
    const auto fromSeed99 = Corrobane::randomEngine();

    Env first(false);
    // Moves the engine past its starting point; without this draw the check below would also pass
    // if constructing the second environment did not reseed.
    Corrobane::randomEngine();
    Env second(true);  // restarts the sequence of the first
    EXPECT_EQ(Corrobane::randomEngine(), fromDefaultSeed);

    second.seed(99);
    // Seeding reaches the scenario environment's seed as well, but not the stored seed of another
    // environment, even though both share one engine.
    EXPECT_EQ(second.seedValue, 99);
    EXPECT_EQ(second.scenarioEnv->seedValue, 99);
    EXPECT_EQ(first.seedValue, 12177);
    EXPECT_EQ(Corrobane::randomEngine(), fromSeed99);
}

TEST(Env, DefaultParameterTableHasZeroWeightsAndLogitBiases) {
    Env env(false);
    ASSERT_EQ(env.parameterTable.size(), 180u);
    // One probability per row. A row has 12 entries, 11 weights and then the bias, so 15 rows make
    // the 180 parameters.
    const double probabilities[15] = {0.15, 1, 1, 0.1, 0.1, 0, 0.15, 0.5, 0.15, 0.25, 1, 0.1, 0.001, 0.01, 0.2};
    for (int r = 0; r < 15; ++r) {
        for (int j = 0; j < 11; ++j) EXPECT_EQ(env.parameterTable[r * 12 + j], 0.0);
        const double p = probabilities[r];
        // The bias is log(1/p - 1), so a smaller probability gives a larger bias: 0.5 gives 0 and
        // 0.1 gives log 9, about 2.2. At 0 and 1 the formula would be infinite, hence the fixed
        // 100 and -100.
        const double bias = p < 1e-8 ? 100 : p > 1 - 1e-8 ? -100 : std::log(1 / p - 1);
        EXPECT_DOUBLE_EQ(env.parameterTable[r * 12 + 11], bias) << "row " << r;
    }
    EXPECT_EQ(env.parameterTable[5 * 12 + 11], 100.0);
    EXPECT_EQ(env.parameterTable[10 * 12 + 11], -100.0);
    EXPECT_DOUBLE_EQ(env.parameterTable[12 * 12 + 11], std::log(999.0));
}

TEST(Env, TooFewDefaultParametersAreRefusedWithoutChange) {
    Env env(false);
    std::vector<double> before = env.parameterTable;
    EXPECT_THROW(
        {
            try {
                env.setDefaultParameters(std::vector<double>(14, 0.5));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Error in Parameter Structure!\n");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
                // text has been checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(env.parameterTable, before);
    env.setDefaultParameters(std::vector<double>(15, 0.5));
    // The bias of row 0 becomes log(1/0.5 - 1) = 0. It was log(1/0.15 - 1), about 1.73, so the
    // zero shows that the accepted call rewrote the table.
    EXPECT_EQ(env.parameterTable[11], 0.0);
}

TEST(Env, RegistriesListEveryObjectByKind) {
    Env env(false);
    auto* k = new Vekton_Impl::ConstantData(&env, Value(1LL, 0));
    auto* m = new Vekton_Impl::MutableData(&env, 0, 0, Value(2.0, 0));
    auto* h = new Vekton_Impl::TermWrapper(&env);
    auto* r = new Vekton_Impl::ReferenceTerm(&env, 0, 0, h);
    auto* v = new Vekton_Impl::VariableTerm(&env, Vekton_Impl::continuousKind, 0.0, 1.0);
    auto* s = new testsupport::LoggingSum(&env, {k, m, v});
    // A reference term is listed with the data terms, and the list follows construction order. The
    // handle it refers to goes to the wrappers instead.
    EXPECT_EQ(env.dataTerms, (std::vector<Vekton_Impl::Term*>{k, m, r}));
    EXPECT_EQ(env.wrappers, (std::vector<Vekton_Impl::EnvObject*>{h}));
    EXPECT_EQ(env.variableTerms, (std::vector<Vekton_Impl::VariableTerm*>{v}));
    EXPECT_EQ(env.composites, (std::vector<Vekton_Impl::Composite*>{s}));
}

TEST(Env, AllocateChangeStacksSizesBothEnvironments) {
    Env env(true);
    env.maxPermutationSize = 4;
    env.scenarioEnv->maxPermutationSize = 2;
    new testsupport::LoggingSum(&env, {new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0))});
    env.allocateChangeStacks();
    // Id room counts composites only: the sum needs one id and its mutable input none. The
    // scenario environment holds no composite and gets no room.
    EXPECT_EQ(env.waiting.idRoom(), 1);
    EXPECT_EQ(env.scenarioEnv->waiting.idRoom(), 0);
    EXPECT_EQ(env.movePositions.size(), 4u);
    EXPECT_EQ(env.moveElements.size(), 4u);
    EXPECT_EQ(env.appliedElements->capacity, 4);
    // The permutation buffers follow each environment's own maximum, 4 outside and 2 in the
    // scenario environment.
    EXPECT_EQ(env.scenarioEnv->pendingPositions->capacity, 2);
}

TEST(Env, EndingFreesEveryTermHandleAndScenarioCopy) {
    // Run under the sanitizer build: any leak or double free fails it.
    auto* env = new Env(true);
    Env* scenario = env->scenarioEnv.get();
    std::vector<Vekton_Impl::Term*> terms;
    for (int i = 0; i < 200; ++i) {
        auto* h = new Vekton_Impl::TermWrapper(env);
        h->main = new Vekton_Impl::MutableData(env, 0, 0, Value(static_cast<double>(i), 0));
        h->scenarioTerms.push_back(new Vekton_Impl::ConstantData(scenario, Value(static_cast<long long>(i), 0)));
        terms.push_back(h->main);
        terms.push_back(new Vekton_Impl::VariableTerm(env, Vekton_Impl::ordinalKind, 0.0, 10.0));
        new Vekton_Impl::ReferenceTerm(env, 0, 0, h);
    }
    const size_t leaves = terms.size();
    // The 400 leaves are followed by 498 sums over sliding windows of three terms. From i = 398 on
    // a window includes earlier sums, as terms[400] is the first of them. Most terms are therefore
    // inputs of several composites, so freeing terms through their readers would release them more
    // than once.
    for (size_t i = 0; i + 2 < leaves + 100; ++i)
        terms.push_back(new testsupport::LoggingSum(env, {terms[i], terms[i + 1], terms[i + 2]}));
    // A composite without inputs is reachable from no other term, so only the environment's
    // registry can lead to it.
    new testsupport::LoggingMax(env, {});
    env->allocateChangeStacks();
    env->scenarioTransductors[0].push_back(new Vekton_Impl::ScenarioTransductor());
    static_cast<Vekton_Impl::MutableData*>(terms[0])->setValue(Value(-1.0, 0));  // left waiting in the heap
    delete env;
}

TEST(Env, EndingABuiltStochasticModelFreesEverythingItMade) {
    // Run under the sanitizer build: every term, copy, handle, record, store
    // and layer table made by the model-building operations, and what a
    // refused call left behind, must be freed by the one delete.
    auto* env = new Env(true);
    env->futureCount = 2000;
    env->sampledCount = 20;
    // Shrinking keeps the indices 0 to 19, in step with sampledCount and within the 2000 futures.
    env->sampleIndices.resize(20);
    std::vector<Vekton_Impl::TermWrapper*> deterministic;
    std::vector<Vekton_Impl::TermWrapper*> random;
    for (int i = 0; i < 30; ++i) {
        deterministic.push_back(env->makeVariable(i % 2, 0, 10, false, 0));
        random.push_back(env->normal(i, 1));
    }
    std::vector<Vekton_Impl::TermWrapper*> mixed;
    for (int i = 0; i < 30; ++i) {
        // Cycles through operation codes 0 to 7. As 7 and 30 share no factor, (i * 7) % 30 picks
        // each random handle exactly once, for example 7 for i = 1 and 5 for i = 5.
        mixed.push_back(Vekton_Impl::TermWrapper::makeBinary(i % 8, deterministic[i], random[(i * 7) % 30]));
        // The list grows while it is read, but the indices stay below 30, so only the original
        // variables are combined; it ends with 60 handles.
        deterministic.push_back(Vekton_Impl::TermWrapper::makeBinary(0, deterministic[i], deterministic[(i + 1) % 30]));
    }
    env->enforceLeq(env->aggregate(13, deterministic), env->makeConstant(Value(5LL, 0)), "");
    EXPECT_THROW(env->makeVariable(1, 0.5, 1.2, false, 0), std::runtime_error);
    // The refused variable must not leave one list longer than the other.
    EXPECT_EQ(env->searchVariables.size(), env->variableTerms.size());
    env->allocateChangeStacks();
    // One value comes back per future, 2000, and not per sampled future, 20. The aggregate is
    // created after the stacks were allocated, so teardown also covers a term added that late.
    EXPECT_EQ(env->getValues(env->aggregate(2, mixed)->main).size(), 2000u);
    env->setVariable(3, 7);
    delete env;
}

}  // namespace
