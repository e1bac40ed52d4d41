// Registrations that follow the futures' values (an `if_`'s branch) across
// the blocks of a run: the futures evaluated in blocks must leave every
// term's list of consumers in the order the futures one at a time leave it.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "api/term_wrapper.h"
#include "blocks_alike.h"
#include "engine/env.h"
#include "engine/future_columns.h"

namespace {

using blocks_alike::expectBlocksLeaveWhatFuturesAloneLeave;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// The fewest column bytes that give the layer `build` makes blocks of `width` futures.
std::size_t columnBytesForWidth(int futures, const std::function<void(Env&)>& build, long width) {
    auto widthWith = [&](std::size_t bytes) {
        Env env(true);
        env.futureCount = futures;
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

}  // namespace
