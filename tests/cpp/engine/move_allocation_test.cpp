#include <gtest/gtest.h>

#include <vector>

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "engine_fixture.h"
#include "support/allocation_count.h"

namespace {

using namespace engine_test;

// x and y continuous on [0, 10], k ordinal on [0, 5] and a permutation of
// 4; their sum is minimised with x + y <= 8, the objective, total violation
// and search target set as a solve sets them. The first five variables have
// priorities, the last position variable is blocked.
void buildModel(Env& env) {
    TermWrapper* x = continuous(env, 0, 10);
    TermWrapper* y = continuous(env, 0, 10);
    TermWrapper* k = env.makeVariable(Vekton_Impl::ordinalKind, 0, 5, false, 0);
    std::vector<TermWrapper*> terms = permutation(env, 4);
    terms.insert(terms.end(), {x, y, k});
    TermWrapper* total = env.aggregate(Vekton::Sum, terms);
    env.enforceLeq(env.aggregate(Vekton::Sum, {x, y}), env.makeConstant(Value(8.0, 0)), "cap");
    env.objective = total;
    env.totalViolation = env.infeasibilityTerm();
    env.searchTarget = env.aggregate(Vekton::Sum, {total, env.totalViolation});
    for (int v = 0; v < 5; ++v) env.variablePriority(env.variableTerms[v], dataHandle(env, Value(v * 2LL, 0)));
    env.variablePriority(env.variableTerms[0], dataHandle(env, Value(1.5, 0)));
    env.variableBlock(env.variableTerms[6], dataHandle(env, Value(true)));
    env.variableBlock(env.variableTerms[5], dataHandle(env, Value(false)));
    env.allocateChangeStacks();
}

// A search move through the environment: one or two variables set (swaps
// of a permutation included), the change propagated, objective and
// violation read, and the next move variables chosen with priorities and
// blocks. Once the buffers have grown, none of it allocates.
class MoveAllocation : public testing::TestWithParam<bool> {};

TEST_P(MoveAllocation, AMoveAllocatesNothing) {
    const bool stochastic = GetParam();
    Env env(stochastic);
    buildModel(env);
    Corrobane::seedRandom(7);

    const int n = static_cast<int>(env.variableTerms.size());
    int previous = -1;
    double previousValue = 0;
    auto moves = [&](int count) {
        for (int step = 0; step < count; ++step) {
            const int i = step % n;
            const bool sampled = stochastic && step % 2 == 0;  // the scenario copies, then all futures
            const double value = (step * 7) % 4;  // a position, a whole number or a real value
            env.evaluateMove(i, value, previous, previousValue, sampled, false);
            env.objectiveValue(sampled);
            env.infeasibilityValue(sampled);
            env.selectMoveVariables(step % 4, 3, false);
            previous = (i + 3) % n;
            previousValue = (step * 5) % 4;
        }
    };
    moves(200);
    const long before = test_support::allocationCount;
    moves(2000);
    EXPECT_EQ(test_support::allocationCount - before, 0);
}

// The local search over the environment itself: once a first run has grown
// every buffer, a further run (perturbations, walks, line searches,
// improvement passes, restarts and, when stochastic, resampling) takes no
// memory. Its target is out of reach, so the clock ends it; the clock counts
// evaluations, so that the first run takes the same moves on any machine
// and load.
TEST_P(MoveAllocation, SearchRunsAllocateNothing) {
    const bool stochastic = GetParam();
    Env env(stochastic);
    buildModel(env);
    env.createParameterModels();
    Corrobane::seedRandom(11);
    std::vector<Corrobane::Variable*> records(env.searchVariables.begin(), env.searchVariables.end());
    Corrobane::LocalSearch search(static_cast<int>(records.size()), records.data(), &env, env.parameterModels.data(),
                                  1e9, {}, -1, 5, 1, -1, 0, false);
    search.clock = Corrobane::WorkClock{&env.evaluationCount, 1e-5};
    search.run(0.1, -1e9, false);
    const long before = test_support::allocationCount;
    search.run(0.2, -1e9, true);
    search.cleanSolution(3, 10000, 2.0);
    EXPECT_EQ(test_support::allocationCount - before, 0);
    env.deleteParameterModels();
}

INSTANTIATE_TEST_SUITE_P(DeterministicAndStochastic, MoveAllocation, testing::Values(false, true));

}  // namespace
