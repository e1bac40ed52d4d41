#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/env.h"
#include "structures/partition.h"
#include "structures/permutation_wrapper.h"

// The search's trajectory for a given seed: a permutation-and-partition
// model searched for a fixed number of evaluations gives the scores and the
// final values it gave when they were recorded. A change to how variables
// keep their domains, draw or move must leave them exactly as they were.
// Recorded again when a run without futures stopped scoring its start a
// second time on the same model: one score fewer, the steps after it the same
// draws from a shifted point. And again when a new best without futures
// stopped being scored a second time as its sampled score: "small" and
// "medium" ask for fewer scores per new best and go on further in the same
// number of evaluations; "wide" asks for the same scores as before.

namespace {

using DataStructures::Value;
using Vekton_Impl::TermWrapper;

constexpr int absoluteDifferenceCode = 8;
constexpr int squaredDifferenceCode = 9;

// Thrown by the evaluator once the search has used its evaluations.
struct Exhausted {};

// An environment that logs every score the search asks for and ends the
// search after `limit` of them.
class LoggedEnv : public Vekton_Impl::Env {
public:
    explicit LoggedEnv(long limit) : Env(false), limit(limit) {}

    double evaluateMove(int variable, double value, int variable2, double value2, bool sampled,
                        bool checkUndefined) override {
        spend();
        return log(Env::evaluateMove(variable, value, variable2, value2, sampled, checkUndefined));
    }
    double evaluateSolution(const double values[], bool sampled, bool checkUndefined) override {
        spend();
        return log(Env::evaluateSolution(values, sampled, checkUndefined));
    }

    std::vector<double> scores;

private:
    void spend() const {
        if (static_cast<long>(scores.size()) >= limit) throw Exhausted{};
    }
    double log(double score) {
        scores.push_back(score);
        return score;
    }
    long limit;
};

// A permutation of `positions` pulled toward a scrambled order, a partition
// of `items` into three sets pulled toward a pattern, and a continuous
// variable: the sum of their distances is minimised.
void buildModel(LoggedEnv& env, int positions, int items) {
    std::vector<TermWrapper*> distances;
    Vekton_Impl::EfficientPermutationWrapper* order = env.permutation(positions, {});
    for (int i = 0; i < positions; ++i) {
        const auto target = static_cast<long long>((i * 7 + 3) % positions);
        distances.push_back(TermWrapper::makeBinaryConstRight(absoluteDifferenceCode, order->permutation[i],
                                                              Value(target * (1 + i % 3), 0)));
    }
    Vekton_Impl::PartitionWrapper* sets = env.partition(3, items);
    const std::vector<TermWrapper*> members = sets->getVariables();
    for (int j = 0; j < items; ++j)
        distances.push_back(TermWrapper::makeBinaryConstRight(squaredDifferenceCode, members[j],
                                                              Value(static_cast<long long>(j * j % 3), 0)));
    TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -5, 5, false, 0);
    distances.push_back(TermWrapper::makeBinaryConstRight(squaredDifferenceCode, x, Value(1.375, 0)));
    TermWrapper* total = env.aggregate(Vekton::Sum, distances);
    env.objective = total;
    env.totalViolation = env.infeasibilityTerm();
    env.searchTarget = env.aggregate(Vekton::Sum, {total, env.totalViolation});
    env.allocateChangeStacks();
}

// A 64-bit FNV-1a digest of the values' bit patterns, in order.
std::uint64_t digest(const std::vector<double>& values) {
    std::uint64_t h = 1469598103934665603ULL;
    for (double s : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            h ^= (bits >> (8 * b)) & 0xff;
            h *= 1099511628211ULL;
        }
    }
    return h;
}

struct TrajectoryCase {
    std::string name;
    int seed;
    int positions;
    int items;
    long evaluations;
    std::uint64_t scoreDigest;        // of every score, in order
    double lastScore;
    std::uint64_t finalDigest;  // of every variable's value after the last evaluation
};

void PrintTo(const TrajectoryCase& c, std::ostream* os) { *os << c.name; }

class SearchTrajectory : public testing::TestWithParam<TrajectoryCase> {};

TEST_P(SearchTrajectory, IsTheRecordedOne) {
    const TrajectoryCase& c = GetParam();
    LoggedEnv env(c.evaluations);
    buildModel(env, c.positions, c.items);
    env.createParameterModels();
    Corrobane::seedRandom(c.seed);
    std::vector<Corrobane::Variable*> records(env.searchVariables.begin(), env.searchVariables.end());
    {
        Corrobane::LocalSearch search(static_cast<int>(records.size()), records.data(), &env,
                                      env.parameterModels.data(), 1e9, {}, -1, 5, 1, -1, 0, false);
        EXPECT_THROW(search.run(1e9, -1e9, false), Exhausted);
    }
    env.deleteParameterModels();
    std::vector<double> finalValues;
    for (std::size_t i = 0; i < records.size(); ++i) finalValues.push_back(env.variableValue(static_cast<int>(i)));
    ASSERT_EQ(static_cast<long>(env.scores.size()), c.evaluations);
    EXPECT_EQ(digest(env.scores), c.scoreDigest);
    EXPECT_EQ(env.scores.back(), c.lastScore);
    EXPECT_EQ(digest(finalValues), c.finalDigest);
}

INSTANTIATE_TEST_SUITE_P(
    PermutationAndPartition, SearchTrajectory,
    testing::Values(TrajectoryCase{"small", 5, 6, 4, 400, 479612486020904186ULL, 0x1.30000001f330fp+4,
                                   11856997349168117469ULL},
                    TrajectoryCase{"medium", 17, 40, 25, 4000, 7859245876018477578ULL, 0x1.9c00000034cbcp+9,
                                   7016174242440436454ULL},
                    TrajectoryCase{"wide", 2024, 300, 10, 3000, 13953950169720863617ULL, 0x1.6e9b48p+15,
                                   1976223360695084215ULL}),
    [](const testing::TestParamInfo<TrajectoryCase>& info) { return info.param.name; });

}  // namespace
