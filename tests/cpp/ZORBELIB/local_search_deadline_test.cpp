// The search ends its runs and clean-ups on time whatever one evaluation
// costs: evaluations here sleep, and every phase must end within its limit
// and a few evaluations (generous margins for a loaded machine; checking
// the clock every 100 trials overran by up to 100 evaluations).
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <chrono>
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

// A sum of squared distances over n variables of mixed kinds, searched through a SlowEval.
struct SlowModel {
    SlowModel(int n, double cost, bool stochastic)
        : eval(records(n), std::vector<double>(static_cast<std::size_t>(n), 0.0),
               [](const std::vector<double>& x) {
                   double sum = 0;
                   for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - 0.5 * i) * (x[i] - 0.5 * i);
                   return sum;
               },
               cost) {
        eval.stochastic = stochastic;
        search = std::make_unique<LocalSearch>(eval.size(), eval.variables(), &eval, models.models, 1e9,
                                               std::vector<std::string>{}, -1.0, 5.0, 1, -1, 0, false);
    }
    static std::vector<Variable> records(int n) {
        std::vector<Variable> out;
        for (int i = 0; i < n; ++i) out.push_back(i % 2 ? Variable(1, -20, 20) : Variable(0, -10, 10));
        return out;
    }
    TestSupport::DefaultModels models;
    SlowEval eval;
    std::unique_ptr<LocalSearch> search;
};

TEST(SearchDeadline, RunsAndCleanUpsEndWithinAFewEvaluationsOfTheirLimit) {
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
