#pragma once

// Two environments built alike, one evaluating a layer's futures in blocks,
// the other future by future, must leave the same state bit for bit: the
// comparison, and a harness that moves variables and compares after each
// evaluation.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ZORBELIB/random.h"
#include "core/dependent_list.h"
#include "core/future_values.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "random_stochastic_model.h"

namespace blocks_alike {

using random_stochastic_model::sameBits;
using random_stochastic_model::Value;
using Vekton_Impl::Env;

// The consumers of `term` as its notifications reach them: (composite id, input position), newest first.
inline std::vector<std::pair<int, int>> consumersOf(const Vekton_Impl::Term& term) {
    std::vector<std::pair<int, int>> consumers;
    const Vekton_Impl::DependentList& list = term.dependents;
    if (!list) return consumers;
    for (int s = list.next(0); s != 0; s = list.next(s))
        consumers.emplace_back(list.entry(s).consumer->id, list.entry(s).inputIndex);
    return consumers;
}

// Every recorded value and every term's value and previous value agree bit
// for bit, every term tells its consumers in the same order, and every
// composite holds as many reported changes.
inline void expectSameState(const Env& blocks, const Env& alone, unsigned seed, int round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
    ASSERT_EQ(blocks.stochasticStores.size(), alone.stochasticStores.size());
    for (std::size_t s = 0; s < blocks.stochasticStores.size(); ++s) {
        const std::vector<Value>& a = blocks.stochasticStores[s].values;
        const std::vector<Value>& b = alone.stochasticStores[s].values;
        ASSERT_EQ(a.size(), b.size()) << "store " << s;
        for (std::size_t f = 0; f < a.size(); ++f) ASSERT_TRUE(sameBits(a[f], b[f])) << "store " << s << ", future " << f;
    }
    ASSERT_EQ(blocks.composites.size(), alone.composites.size());
    for (std::size_t id = 0; id < blocks.composites.size(); ++id) {
        ASSERT_TRUE(sameBits(blocks.composites[id]->current, alone.composites[id]->current)) << "composite " << id;
        ASSERT_TRUE(sameBits(blocks.composites[id]->previous, alone.composites[id]->previous)) << "composite " << id;
        ASSERT_EQ(consumersOf(*blocks.composites[id]), consumersOf(*alone.composites[id])) << "composite " << id;
        ASSERT_EQ(blocks.composites[id]->changedInputs.size(), alone.composites[id]->changedInputs.size())
                << "composite " << id;
    }
    for (std::size_t d = 0; d < blocks.dataTerms.size(); ++d) {
        ASSERT_TRUE(sameBits(blocks.dataTerms[d]->current, alone.dataTerms[d]->current)) << "data " << d;
        ASSERT_TRUE(sameBits(blocks.dataTerms[d]->previous, alone.dataTerms[d]->previous)) << "data " << d;
        ASSERT_EQ(consumersOf(*blocks.dataTerms[d]), consumersOf(*alone.dataTerms[d])) << "data " << d;
    }
    for (std::size_t v = 0; v < blocks.variableTerms.size(); ++v)
        ASSERT_EQ(consumersOf(*blocks.variableTerms[v]), consumersOf(*alone.variableTerms[v])) << "variable " << v;
    EXPECT_EQ(blocks.propagations, alone.propagations);
    EXPECT_EQ(blocks.currentFuture, alone.currentFuture);
}

// Builds one model with `build` in two environments of `futures` futures,
// one of them running every future alone, the other with `columnBytes` of
// columns when not 0; after each move (variable, value) both leave the same
// state, `alike` (when given) holds after each, and the first ran
// `blocksPerMove` blocks or more per move.
inline void expectBlocksLeaveWhatFuturesAloneLeave(int seed, int futures, const std::function<void(Env&)>& build,
                                                   const std::vector<std::pair<int, double>>& moves,
                                                   std::size_t columnBytes = 0, long blocksPerMove = 1,
                                                   const std::function<void()>& alike = nullptr) {
    Env blocks(true);
    Env alone(true);
    for (Env* env : {&blocks, &alone}) {
        Corrobane::seedRandom(seed);
        env->futureCount = futures;
        env->sampledCount = 2;
        env->sampleIndices = {0, 1};
        build(*env);
        env->allocateChangeStacks();
    }
    alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
    alone.futureColumns->enabled = false;
    if (columnBytes > 0) {
        blocks.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        blocks.futureColumns->columnBytes = columnBytes;
    }
    for (std::size_t round = 0; round < moves.size(); ++round) {
        blocks.setVariable(moves[round].first, moves[round].second);
        alone.setVariable(moves[round].first, moves[round].second);
        blocks.evaluate(false);
        alone.evaluate(false);
        expectSameState(blocks, alone, static_cast<unsigned>(seed), static_cast<int>(round));
        if (testing::Test::HasFatalFailure()) return;
        if (alike) alike();
        if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(blocks.futureColumns);
    EXPECT_GE(blocks.futureColumns->blocks, blocksPerMove * static_cast<long>(moves.size()));
}

}  // namespace blocks_alike
