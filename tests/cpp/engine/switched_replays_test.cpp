// The futures of a layer whose conditions switch the inputs of sums are
// replayed in blocks for the switched sums; a replay may take a stretch of
// pops at once from a run it followed before. What the blocks leave must be
// what the futures one at a time leave, bit for bit.

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "api/term_wrapper.h"
#include "blocks_alike.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"

namespace {

using blocks_alike::expectBlocksLeaveWhatFuturesAloneLeave;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Interval conditions on terms of the data (sums, products, the absolute
// value of a sum) switch the inputs of sums, each input a chain of unary
// terms over a product of a variable and a datum, deeper than the
// conditions; narrow intervals switch them often. A condition that frees
// an input in one future leaves it moving unheard in the next, where a run
// of pops kept from a future in which it was heard would queue its sum
// again: the sum must be evaluated only where the futures one at a time
// evaluate it, its previous value included.
TEST(SwitchedReplays, ConditionsOnTermsOfTheDataSwitchingSumsOverDeeperChainsLeaveWhatFuturesAloneLeave) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 draw(seed * 7919u);
        auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
        const unsigned shape = static_cast<unsigned>(draw());
        std::vector<std::pair<int, double>> moves;
        for (int round = 0; round < 6; ++round)
            moves.emplace_back(below(2), below(4) == 0 ? 0.0 : below(201) / 20.0 - 5.0);
        expectBlocksLeaveWhatFuturesAloneLeave(static_cast<int>(seed), 40 + below(60), [shape](Env& env) {
            std::mt19937 drawn(shape);
            auto pick = [&drawn](int n) { return static_cast<int>(drawn() % static_cast<unsigned>(n)); };
            const std::vector<TermWrapper*> data{env.continuousUniform(0, 1), env.discreteUniform(0, 3),
                                                 env.bernoulli(0.2)};
            std::vector<TermWrapper*> x;
            for (int i = 0; i < 3; ++i) x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, 1));
            auto datum = [&] { return data[static_cast<std::size_t>(pick(3))]; };
            auto variable = [&] { return x[static_cast<std::size_t>(pick(3))]; };
            std::vector<TermWrapper*> watched;
            for (int n = 1 + pick(4); n > 0; --n) {
                const int kind = pick(3);
                TermWrapper* a = datum();
                TermWrapper* b = pick(2) == 0 ? datum() : variable();
                if (kind == 0) watched.push_back(env.aggregate(Vekton::Sum, {a, b, datum()}));
                else if (kind == 1) watched.push_back(env.aggregate(Vekton::Product, {a, b}));
                else watched.push_back(TermWrapper::makeUnary(1, env.aggregate(Vekton::Sum, {a, b})));
            }
            std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
            for (TermWrapper* w : watched) intervals.push_back(env.intervalCondition(w));
            std::vector<TermWrapper*> top;
            for (int t = 1 + pick(6); t > 0; --t) {
                std::vector<TermWrapper*> inputs;
                std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
                std::vector<double> lows, highs;
                for (int n = 2 + pick(24); n > 0; --n) {
                    // negation or the positive part, three or four deep
                    TermWrapper* chain = env.aggregate(Vekton::Product, {variable(), datum()});
                    for (int links = 3 + pick(2); links > 0; --links)
                        chain = TermWrapper::makeUnary(pick(2) == 0 ? 0 : 5, chain);
                    inputs.push_back(chain);
                    conditions.push_back(intervals[static_cast<std::size_t>(pick(static_cast<int>(intervals.size())))]);
                    lows.push_back(0.25 * pick(8));
                    highs.push_back(lows.back() + 0.25 + 0.25 * pick(4));
                }
                top.push_back(env.aggregateIf(Vekton::Sum, inputs, conditions, lows, highs));
            }
            top.insert(top.end(), x.begin(), x.end());
            for (TermWrapper* w : watched)
                if (pick(2) == 0) top.push_back(w);
            env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
        }, moves);
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
