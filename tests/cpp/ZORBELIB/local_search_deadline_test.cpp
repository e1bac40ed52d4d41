// The search ends its runs and clean-ups on time whatever one evaluation
// costs, and a stretch of time that is no cost of its work (the process
// descheduled) does not end them early. The tests of the step estimate run
// on a clock the test keeps, so their verdicts hold on any machine; the
// suite named *Timing checks the same on the steady clock, with evaluations
// that sleep (margins for a loaded machine; checking the clock every 100
// trials overran by up to 100 evaluations).
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "ZORBELIB/clock.h"
#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "support/default_models.h"
#include "support/function_eval.h"

namespace {

using Corrobane::LocalSearch;
using Corrobane::Variable;
using Corrobane::steadyClockSeconds;

// An evaluator whose every evaluation of an assignment or a move takes `cost` seconds.
class SlowEval : public TestSupport::FunctionEval {
public:
    SlowEval(std::vector<Variable> records, std::vector<double> start, Function objective, double cost)
        : FunctionEval(std::move(records), std::move(start), std::move(objective)), cost(cost) {}
    double evaluateMove(int i, double x, int j, double y, bool sampled, bool check) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(cost));
        return FunctionEval::evaluateMove(i, x, j, y, sampled, check);
    }
    double evaluateSolution(const double x[], bool sampled, bool check) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(cost));
        return FunctionEval::evaluateSolution(x, sampled, check);
    }

private:
    double cost;
};

// The model of these tests: n variables of mixed kinds, starting at 0, and
// the sum of their squared distances from 0, 0.5, 1, ...
std::vector<Variable> mixedRecords(int n) {
    std::vector<Variable> out;
    for (int i = 0; i < n; ++i) out.push_back(i % 2 ? Variable(1, -20, 20) : Variable(0, -10, 10));
    return out;
}
std::vector<double> zeros(int n) { return std::vector<double>(static_cast<std::size_t>(n), 0.0); }
double squaredDistances(const std::vector<double>& x) {
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - 0.5 * i) * (x[i] - 0.5 * i);
    return sum;
}

// The model searched through a SlowEval.
struct SlowModel {
    SlowModel(int n, double cost, bool stochastic)
        : eval(mixedRecords(n), zeros(n), squaredDistances, cost) {
        eval.stochastic = stochastic;
        search = std::make_unique<LocalSearch>(eval.size(), eval.variables(), &eval, models.models, 1e9,
                                               std::vector<std::string>{}, -1.0, 5.0, 1, -1, 0, false);
    }
    TestSupport::DefaultModels models;
    SlowEval eval;
    std::unique_ptr<LocalSearch> search;
};

TEST(SearchDeadlineTiming, RunsAndCleanUpsEndWithinAFewEvaluationsOfTheirLimit) {
    boost::random::mt19937 engine(4242);
    boost::random::uniform_real_distribution<double> costs(0.002, 0.02);
    boost::random::uniform_real_distribution<double> limits(0.0, 0.25);
    boost::random::uniform_int_distribution<int> sizes(1, 30);
    for (int round = 0; round < 16; ++round) {
        const double cost = costs(engine);
        const double limit = limits(engine);
        const int n = sizes(engine);
        Corrobane::seedRandom(round + 3);
        SlowModel model(n, cost, round % 3 == 0);
        const bool cleanUp = round % 4 == 1;
        const double start = steadyClockSeconds();
        if (cleanUp) {
            model.search->cleanUpUntil = start + limit;
            model.search->cleanSolution(1000, 10000, 2.0);
        } else {
            model.search->run(limit, -1.0, round % 2 == 1);
        }
        const double took = steadyClockSeconds() - start;
        // A resumed run's opening full and sampled scores (before its clock
        // starts), a step past the limit, the closing scores, and a margin.
        EXPECT_LE(took, limit + 6 * cost + 0.1)
                << "round " << round << ": " << n << " variables, " << cost << " s per evaluation, limit " << limit
                << (cleanUp ? " (clean-up)" : "");
    }
}

// An evaluator on a clock the test keeps: every evaluation advances it by
// `cost` seconds (over all futures of a stochastic model by `fullCost`), as
// one that takes that long does, except a score of what the environment
// holds evaluated already (the assignment it holds; over all futures, the
// one it scored so last), which costs it nothing; the first evaluation that
// ends at or after `jumpFrom` advances it by `jump` more, as a process
// descheduled once.
class ClockedEval : public TestSupport::FunctionEval {
public:
    ClockedEval(int n, bool stochastic, double cost, double fullCost)
        : FunctionEval(mixedRecords(n), zeros(n), squaredDistances), cost(micros(cost)), fullCost(micros(fullCost)) {
        this->stochastic = stochastic;
    }
    double evaluateMove(int i, double x, int j, double y, bool sampled, bool check) override {
        advance(stochastic && !sampled ? fullCost : cost);
        return FunctionEval::evaluateMove(i, x, j, y, sampled, check);
    }
    double evaluateSolution(const double x[], bool sampled, bool check) override {
        const std::vector<double>& held = stochastic && !sampled ? scoredInFull : values;
        const bool kept = std::equal(held.begin(), held.end(), x, x + size());
        if (!kept) advance(stochastic && !sampled ? fullCost : cost);
        if (!sampled) scoredInFull.assign(x, x + size());
        return FunctionEval::evaluateSolution(x, sampled, check);
    }
    // The test's clock, in seconds from 0.
    Corrobane::WorkClock clock() const { return {&microseconds, 1e-6}; }
    double seconds() const { return static_cast<double>(microseconds) * 1e-6; }

    double jumpFrom = std::numeric_limits<double>::infinity();
    double jump = 0;

private:
    static std::int64_t micros(double seconds) { return static_cast<std::int64_t>(seconds * 1e6 + 0.5); }
    void advance(std::int64_t by) {
        microseconds += by;
        if (jumped || seconds() < jumpFrom) return;
        microseconds += micros(jump);
        jumped = true;
    }

    std::int64_t cost;
    std::int64_t fullCost;
    std::int64_t microseconds = 0;
    bool jumped = false;
    std::vector<double> scoredInFull;
};

// A search over a ClockedEval, measuring its time on the evaluator's clock.
struct ClockedSearch {
    ClockedSearch(int n, bool stochastic, double cost, double fullCost) : eval(n, stochastic, cost, fullCost) {
        search = std::make_unique<LocalSearch>(eval.size(), eval.variables(), &eval, models.models, 1e9,
                                               std::vector<std::string>{}, -1.0, 5.0, 1, -1, 0, false);
        search->clock = eval.clock();
    }
    // A fresh or resumed run (a resumed one after a fresh run of 0.05
    // seconds), or a clean-up, of `limit` seconds with a target out of
    // reach, its clock jumping `jumpFrom` seconds after its start; returns
    // the seconds it took on the evaluator's clock.
    double phase(int kind, double limit, double jumpFrom = std::numeric_limits<double>::infinity()) {
        if (kind == resumed) search->run(0.05, -1.0, false);
        const double start = eval.seconds();
        eval.jumpFrom = start + jumpFrom;
        if (kind == cleanUp) {
            search->cleanUpUntil = start + limit;
            search->cleanSolution(1000, 10000, 2.0);
        } else {
            search->run(limit, -1.0, kind == resumed);
        }
        return eval.seconds() - start;
    }
    static constexpr int fresh = 0, resumed = 1, cleanUp = 2;

    TestSupport::DefaultModels models;
    ClockedEval eval;
    std::unique_ptr<LocalSearch> search;
};

// The next step is budgeted from what steps typically cost: a clock that
// jumps once, anywhere in the run (in its opening full score too), is no
// cost of a step, and the run still searches until the limit.
TEST(StepEstimate, AClockThatJumpsOnceLeavesTheRunItsLimit) {
    const double limit = 0.2, cost = 1e-5;
    for (bool stochastic : {false, true})
        for (int kind : {ClockedSearch::fresh, ClockedSearch::resumed})
            for (double jumpFrom : {0.0, 0.01, 0.05, 0.1, 0.15, 0.17})
                for (double jump : {0.03, 0.08}) {
                    Corrobane::seedRandom(7);
                    ClockedSearch s(5, stochastic, cost, cost);
                    s.eval.jump = jump;
                    const double used = s.phase(kind, limit, jumpFrom);
                    EXPECT_GE(used, 0.9 * limit)
                            << "stochastic " << stochastic << ", kind " << kind << ", jump of " << jump << " at "
                            << jumpFrom;
                    EXPECT_LE(used, std::max(limit, jumpFrom + jump) + 3 * cost);
                }
}

// Steps that each take a tenth of the limit (over all futures, a full score
// one to three times that): a run or a clean-up stops where the next step
// would not fit, never later than its limit, the step that a walk stopped by
// the clock still takes, and the one full score that makes the returned
// values true.
TEST(StepEstimate, ExpensiveStepsEndWithinTheLimitAndOneFullScore) {
    const double limit = 0.2, cost = 0.02;
    for (double fullCost : {cost, 3 * cost})
        for (bool stochastic : {false, true})
            for (int kind : {ClockedSearch::fresh, ClockedSearch::resumed, ClockedSearch::cleanUp})
                for (int n : {1, 3, 10, 30})
                    for (int seed : {1, 2, 3}) {
                        Corrobane::seedRandom(seed);
                        ClockedSearch s(n, stochastic, cost, fullCost);
                        const double used = s.phase(kind, limit);
                        const double full = stochastic ? fullCost : cost;
                        EXPECT_LE(used, limit + cost + full + 1e-9)
                                << "stochastic " << stochastic << ", kind " << kind << ", " << n
                                << " variables, full score " << full;
                        if (kind != ClockedSearch::cleanUp) {
                            EXPECT_GE(used, limit - 2 * cost - full - 1e-9);
                        }
                    }
}

TEST(CoarseClock, NeverAheadOfTheSteadyClockByMoreThanItsRounding) {
    const double resolution = Corrobane::coarseClockResolution();
    EXPECT_GT(resolution, 0);
    EXPECT_LT(resolution, 0.05);
    for (int k = 0; k < 1000; ++k) {
        const double before = steadyClockSeconds();
        const double coarse = Corrobane::coarseClockSeconds();
        const double after = steadyClockSeconds();
        EXPECT_LE(coarse, after + 1e-6);
        EXPECT_GE(coarse, before - resolution - 0.01);
    }
}

}  // namespace
