#include <gtest/gtest.h>

#include <vector>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "engine/env.h"
#include "engine_fixture.h"
#include "support/allocation_count.h"

namespace {

using namespace engine_test;

// A search move through the environment: one or two variables set (swaps
// of a permutation included), the change propagated, objective and
// violation read, and the next move variables chosen with priorities and
// blocks. Once the buffers have grown, none of it allocates.
class MoveAllocation : public testing::TestWithParam<bool> {};

TEST_P(MoveAllocation, AMoveAllocatesNothing) {
    const bool stochastic = GetParam();
    Env env(stochastic);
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

INSTANTIATE_TEST_SUITE_P(DeterministicAndStochastic, MoveAllocation, testing::Values(false, true));

}  // namespace
