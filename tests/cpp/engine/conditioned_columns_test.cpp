// A conditioned collection is registered with its active inputs alone: in a
// block of futures, as in the propagation, an input switched off is not
// reported when it moves. Random models of conditioned logic and extremes
// over random data, whose conditions watch a decision variable (so that
// every future switches the same inputs), are evaluated by two environments
// built alike, one of them running every future alone; every recorded value
// and every term's value and previous value must agree bit for bit.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "random_stochastic_model.h"
#include "structures/condition_wrapper.h"

namespace {

using random_stochastic_model::sameBits;
using random_stochastic_model::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Conditioned aggregations of one kind over random data, their sum and its mean over the futures.
void build(Env& env, unsigned seed) {
    std::mt19937 draw(seed);
    auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    Corrobane::seedRandom(static_cast<int>(seed));
    env.futureCount = 40 + below(60);
    env.sampledCount = 2;
    env.sampleIndices = {0, 1};
    TermWrapper* x = env.makeVariable(Vekton_Impl::ordinalKind, 0, 4, true, 0);
    static const int kinds[] = {Vekton::And, Vekton::Or, Vekton::Min, Vekton::Max, Vekton::ArgMin, Vekton::ArgMax};
    std::vector<TermWrapper*> data;
    for (int d = 2 + below(4); d > 0; --d)
        data.push_back(below(2) == 0 ? env.bernoulli(0.2 + 0.6 * below(2)) : env.discreteUniform(0, 3));
    std::vector<TermWrapper*> made;
    for (int t = 1 + below(4); t > 0; --t) {
        std::vector<TermWrapper*> inputs;
        std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
        std::vector<double> lows;
        std::vector<double> highs;
        for (int n = 2 + below(6); n > 0; --n) {
            inputs.push_back(data[static_cast<std::size_t>(below(static_cast<int>(data.size())))]);
            conditions.push_back(env.intervalCondition(x));
            const int low = below(5);
            lows.push_back(low - 0.5);
            highs.push_back(low + below(3) + 0.5);
        }
        made.push_back(env.aggregateIf(kinds[below(6)], inputs, conditions, lows, highs));
    }
    made.push_back(x);
    env.aggregateScenarios(env.aggregate(Vekton::Sum, made), Vekton::Mean);
    env.allocateChangeStacks();
}

TEST(ConditionedColumns, BlocksOfFuturesReportOnlyTheActiveInputsAsFuturesOneAtATimeDo) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Env blocks(true);
        Env alone(true);
        build(blocks, seed);
        build(alone, seed);
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        std::mt19937 moves(seed * 7919u);
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
            const double x = static_cast<double>(moves() % 5);
            blocks.setVariable(0, x);
            alone.setVariable(0, x);
            blocks.evaluate(false);
            alone.evaluate(false);
            for (std::size_t s = 0; s < blocks.stochasticStores.size(); ++s) {
                const std::vector<Value>& a = blocks.stochasticStores[s].values;
                const std::vector<Value>& b = alone.stochasticStores[s].values;
                ASSERT_EQ(a.size(), b.size()) << "store " << s;
                for (std::size_t f = 0; f < a.size(); ++f)
                    ASSERT_TRUE(sameBits(a[f], b[f])) << "store " << s << ", future " << f;
            }
            for (std::size_t id = 0; id < blocks.composites.size(); ++id) {
                ASSERT_TRUE(sameBits(blocks.composites[id]->current, alone.composites[id]->current))
                        << "composite " << id;
                ASSERT_TRUE(sameBits(blocks.composites[id]->previous, alone.composites[id]->previous))
                        << "composite " << id;
            }
        }
    }
}

}  // namespace
