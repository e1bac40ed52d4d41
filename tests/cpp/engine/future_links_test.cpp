// Registrations that follow the futures' values (an `if_`'s branch) across
// the blocks of a run: the futures evaluated in blocks must leave every
// term's list of consumers in the order the futures one at a time leave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "api/term_wrapper.h"
#include "blocks_alike.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "random_stochastic_model.h"

namespace {

using blocks_alike::expectBlocksLeaveWhatFuturesAloneLeave;
using random_stochastic_model::OrderProbe;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// The fewest column bytes that give the layer `build` makes blocks of `width` futures.
std::size_t columnBytesForWidth(int futures, const std::function<void(Env&)>& build, long width) {
    auto widthWith = [&](std::size_t bytes) {
        Env env(true);
        env.setFutureCounts(futures, 2);
        build(env);
        env.allocateChangeStacks();
        env.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        env.futureColumns->columnBytes = bytes;
        env.evaluate(false);
        return env.futureColumns->width();
    };
    std::size_t low = 1;
    std::size_t high = std::size_t{1} << 24;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (widthWith(middle) < width) low = middle + 1;
        else high = middle;
    }
    EXPECT_EQ(widthWith(low), width);
    return low;
}

// Choices between a shared price and products of a flag that is 1 but in
// the futures listed: each choice leaves the price for its product where
// the flag is 0 and joins it again in the future after, all of one flag
// together in the order the heap pops them. A block width that is not a
// whole number of cache lines makes the run's first block wider than the
// blocks after it; each of those, before the last, holds its joins until
// the next block runs and ranks them over its own futures only: the first
// block's futures past its width are none of its own. The flag's last 0
// lies in the second block, one before it near the end of the first.
TEST(FutureLinks, JoinsHeldInABlockNarrowerThanTheOneBeforeKeepTheHeapsOrder) {
    constexpr int greater = 12;
    constexpr int futures = 96;
    struct Case {
        long width;              // futures per block as planned
        std::vector<int> zeros;  // the futures where the flag is 0
        int choices;
        bool deeper;             // every third choice over a unary of its product
    };
    // Width 30: blocks of 30, 24, 24, 16 futures from future 2; width 22: 22, 16, 16...
    const Case cases[] = {{30, {26, 40}, 6, false}, {30, {27, 35, 44}, 9, true}, {22, {19, 29}, 6, false},
                          {23, {20, 21, 33}, 8, true}, {31, {28, 50}, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", last zero " << c.zeros.back());
        auto build = [&c](Env& env) {
            TermWrapper* price = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
            std::vector<double> samples(futures, 1.0);
            for (int z : c.zeros) samples[static_cast<std::size_t>(z)] = 0.0;
            TermWrapper* flag = env.makeRealRandomData(samples);
            TermWrapper* set = TermWrapper::makeBinaryConstRight(greater, flag, DataStructures::Value(0.5, 0));
            std::vector<TermWrapper*> choices;
            for (int i = 0; i < c.choices; ++i) {
                TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
                TermWrapper* product = env.aggregate(Vekton::Product, {x, flag});
                if (c.deeper && i % 3 == 0) product = TermWrapper::makeUnary(0, product);
                choices.push_back(env.if_({set, price, product}));
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, choices), Vekton::Mean);
        };
        const std::size_t bytes = columnBytesForWidth(futures, build, c.width);
        expectBlocksLeaveWhatFuturesAloneLeave(61, futures, build, {{0, 1.5}, {1, -2.5}, {0, 3.25}, {2, 0.75}}, bytes);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Choices at several depths that share one branch, a product of a datum
// that differs in every future, each leaving it where its own datum plus
// its threshold is not above a half and joining it again in the future
// after; sums over the branch wait beside them at their depths. Where
// several hold it joined again, it tells the one that joined last first,
// and that order places its pops among the sums': a move of a threshold
// changes it in the futures after, though every term there moves and holds
// its registrations as before. A probe over the choices and the sums
// records the order it is told their changes in.
TEST(FutureLinks, ChoicesJoiningOneBranchAgainAreToldInTheOrderTheyJoinedAfterAMove) {
    constexpr int greater = 12;
    constexpr int futures = 64;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 draw(seed);
        auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
        const int choiceCount = 2 + below(3);
        // By choice: the depth its condition adds (two choices of one depth on one member leave the
        // blocks), and the futures where its datum is below 1.
        std::vector<int> deeper(static_cast<std::size_t>(choiceCount));
        std::vector<std::vector<double>> datums(static_cast<std::size_t>(choiceCount),
                                                std::vector<double>(futures, 1.0));
        for (int i = 0; i < choiceCount; ++i) {
            deeper[static_cast<std::size_t>(i)] = 2 * i + below(2);
            for (int n = 1 + below(4); n > 0; --n) {
                const auto k = static_cast<std::size_t>(1 + below(futures / 2));
                datums[static_cast<std::size_t>(i)][k] = below(3) == 0 ? 0.0 : 0.3;
            }
        }
        // The choices whose depths the sums over the branch take.
        std::vector<int> sumBeside;
        for (int n = 1 + below(4); n > 0; --n) sumBeside.push_back(below(choiceCount));
        // Variable 0 scales the branch, variable i + 1 is choice i's threshold (0 at first).
        std::vector<std::pair<int, double>> moves{{0, 1.5}};
        // Each move of a threshold toggles it between 0 and 0.3.
        std::vector<double> thresholdsNow(static_cast<std::size_t>(choiceCount), 0.0);
        for (int n = 6; n > 0; --n) {
            const int v = 1 + below(choiceCount);
            double& now = thresholdsNow[static_cast<std::size_t>(v - 1)];
            now = 0.3 - now;
            moves.emplace_back(v, now);
        }
        // The probe's inputs: the choices, then the sums, in this order.
        std::vector<std::size_t> probed(static_cast<std::size_t>(choiceCount) + sumBeside.size());
        std::iota(probed.begin(), probed.end(), std::size_t{0});
        std::shuffle(probed.begin(), probed.end(), draw);
        std::vector<OrderProbe*> probes;
        auto build = [&](Env& env) {
            auto constant = [&env](double v) { return env.makeConstant(DataStructures::Value(v, 0)); };
            // x with sums of 0 over it up to `depth`.
            auto lengthen = [&](TermWrapper* x, int depth) {
                while (x->main->depth < depth) x = env.aggregate(Vekton::Sum, {x, constant(0)});
                return x;
            };
            TermWrapper* scale = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            std::vector<TermWrapper*> thresholds;
            for (int i = 0; i < choiceCount; ++i)
                thresholds.push_back(env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0));
            std::vector<double> rising(futures);
            for (int k = 0; k < futures; ++k) rising[static_cast<std::size_t>(k)] = 1.0 + k;
            TermWrapper* branch = env.aggregate(Vekton::Product, {scale, env.makeRealRandomData(rising)});
            std::vector<TermWrapper*> told;
            for (int i = 0; i < choiceCount; ++i) {
                const auto at = static_cast<std::size_t>(i);
                TermWrapper* level = env.aggregate(Vekton::Sum, {env.makeRealRandomData(datums[at]), thresholds[at]});
                TermWrapper* deep = lengthen(level, level->main->depth + deeper[at]);
                TermWrapper* set = TermWrapper::makeBinaryConstRight(greater, deep, DataStructures::Value(0.5, 0));
                TermWrapper* other = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
                told.push_back(env.if_({set, branch, other}));
            }
            for (int j : sumBeside) told.push_back(lengthen(branch, told[static_cast<std::size_t>(j)]->main->depth));
            env.aggregateScenarios(env.aggregate(Vekton::Sum, told), Vekton::Mean);
            std::vector<Vekton_Impl::Term*> inputs;
            for (std::size_t t : probed) inputs.push_back(told[t]->main);
            probes.push_back(new OrderProbe(&env, inputs));
        };
        // The environment of blocks is built first.
        auto probesAlike = [&probes] {
            const std::vector<std::vector<int>>& blocks = probes[0]->lists;
            const std::vector<std::vector<int>>& alone = probes[1]->lists;
            ASSERT_EQ(blocks.size(), alone.size());
            for (std::size_t e = 0; e < blocks.size(); ++e) ASSERT_EQ(blocks[e], alone[e]) << "changes told " << e;
        };
        expectBlocksLeaveWhatFuturesAloneLeave(static_cast<int>(seed), futures, build, moves, std::size_t{1} << 12, 1,
                                               probesAlike);
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
