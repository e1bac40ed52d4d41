// The random data of a block tell a conditioned sum over them, where each
// future's propagation is replayed for the switched sum: a long run of data
// that each tell that sum alone gathers which of them moved in a future,
// word by word, and the sum must take every one of those moves, wherever
// in the run the datum lies.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "api/term_wrapper.h"
#include "blocks_alike.h"
#include "engine/env.h"

namespace {

using blocks_alike::expectBlocksLeaveWhatFuturesAloneLeave;
using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Runs of data longer than a word of the gathering, and than several of its
// groups of sixteen, each datum an input of one sum that a condition on
// another datum switches (in its bounds in most futures). Each datum keeps
// its value for many futures and moves now and then, by amounts far apart
// in size: in most futures a few data move, scattered over the run, fewer
// than a third of the sum's inputs, so that the sum takes each move as told.
TEST(DataTellings, LongRunsOfDataTellTheirSumEveryMoveWhereverTheyLie) {
    struct Case {
        int data;      // the data of the run
        int futures;
        double moves;  // the chance a datum moves in a future
    };
    const Case cases[] = {{49, 90, 0.04}, {64, 120, 0.03}, {100, 150, 0.05}, {130, 70, 0.02}, {200, 60, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.data << " data");
        expectBlocksLeaveWhatFuturesAloneLeave(c.data, c.futures, [&c](Env& env) {
            std::mt19937 draw(static_cast<unsigned>(c.data));
            std::uniform_real_distribution<double> unit(0, 1);
            std::vector<TermWrapper*> run;
            for (int j = 0; j < c.data; ++j) {
                std::vector<double> samples(static_cast<std::size_t>(c.futures));
                double value = static_cast<double>(j % 7) - 3.0;
                for (double& sample : samples) {
                    if (unit(draw) < c.moves) value += (j % 3 == 0 ? 1e6 : 1.0) * (unit(draw) - 0.5);
                    sample = value;
                }
                run.push_back(env.makeRealRandomData(samples));
            }
            TermWrapper* gate = env.continuousUniform(0, 1);
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions(run.size(), env.intervalCondition(gate));
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            TermWrapper* gated = env.aggregateIf(Vekton::Sum, run, conditions, 0.1, 1.0);
            env.aggregateScenarios(env.aggregate(Vekton::Sum, {gated, x}), Vekton::Mean);
        }, {{0, 1.5}, {0, -2.5}, {0, 0.0}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
