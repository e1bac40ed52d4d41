#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/record_files.h"
#include "support/default_models.h"
#include "support/function_eval.h"
#include "engine/solve_fixture.h"

namespace {

namespace fs = std::filesystem;
using Corrobane::LocalSearch;
using Corrobane::Variable;
using TestSupport::FunctionEval;
using Records = std::vector<std::vector<double>>;

const std::vector<double> key = {17, 401, 999, 3, 250, 777};

// Six integers in [0, 1000]; the objective is 0 at `key` only and grows with
// the sum elsewhere, so the search alone drifts to 0 and never meets the key.
FunctionEval needle() {
    return FunctionEval(std::vector<Variable>(6, Variable(1, 0, 1000)), std::vector<double>(6, 500),
                        [](const std::vector<double>& x) {
                            if (x == key) return 0.0;
                            double sum = 1;
                            for (double v : x) sum += v;
                            return sum;
                        });
}

// Points VektonPath at a private folder for the life of the object.
class CoordinationFolder : public solve_test::TempFolder {
public:
    CoordinationFolder() : TempFolder("zentrivox_coordination") { ::setenv("VektonPath", path.c_str(), 1); }
    ~CoordinationFolder() { ::unsetenv("VektonPath"); }

    // The search folders made in run runID so far.
    std::vector<fs::path> searchFolders(int runID) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path.string() + "/tmp/" + std::to_string(runID)))
            found.push_back(entry.path());
        return found;
    }
};

struct Search {
    Search(FunctionEval& eval, int processID, double coordinationInterval = 5)
        : search(eval.size(), eval.variables(), &eval, models.models, 1e9, {}, 0, coordinationInterval, 1,
                 processID, 3, false) {}
    TestSupport::DefaultModels models;
    LocalSearch search;
};

TEST(Coordination, ANegativeProcessIdTouchesNoFile) {
    CoordinationFolder folder;
    FunctionEval eval = needle();
    Search s(eval, -1, 0.01);
    s.search.run(0.05, -1, false);
    EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(Coordination, AMissingInstallPathIsAClearError) {
    ::unsetenv("VektonPath");
    FunctionEval eval = needle();
    try {
        Search s(eval, 0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("VektonPath is not set"), std::string::npos);
    }
}

TEST(Coordination, OtherProcessesReseedAndCreateNothing) {
    CoordinationFolder folder;
    FunctionEval eval = needle();
    Search s(eval, 2);
    const int drawn = Corrobane::drawRandomInt(0, 1000000000);
    Corrobane::seedRandom(13790);
    EXPECT_EQ(drawn, Corrobane::drawRandomInt(0, 1000000000));
    EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(Coordination, ProcessZeroPreparesTheSearchFolderAndPublishesItsBest) {
    CoordinationFolder folder;
    FunctionEval eval(std::vector<Variable>(2, Variable(0, -5, 5)), {1, 2},
                      [](const std::vector<double>&) { return 12.5; });
    eval.maximizing = true;
    Search s(eval, 0);
    const std::vector<fs::path> made = folder.searchFolders(3);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(fs::is_empty(made[0]));

    s.search.run(0.05, -1e9, false);
    Records published;
    ASSERT_TRUE(Corrobane::readDoubleRecords(published, 5, (made[0] / "out_0.file").string()));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0][0], 0);
    EXPECT_EQ(published[0][3], 0);
    EXPECT_EQ(published[0][4], -12.5);
}

TEST(Coordination, RecordsOfOtherProcessesAreCheckedAndAdopted) {
    CoordinationFolder folder;
    FunctionEval eval = needle();
    Search s(eval, 0, 0.01);
    const std::vector<fs::path> made = folder.searchFolders(3);
    ASSERT_FALSE(made.empty());
    // A record with an integer at 2.5 looks best and blocks the key in every
    // direct coordination; a coordination restart that skips it takes the key.
    std::vector<double> broken = {4, 1, 2.5, 3, 4, 5, 6, 0, -1};
    std::vector<double> good = {9, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(key.begin(), key.end(), good.begin() + 1);
    ASSERT_TRUE(Corrobane::replaceDoubleRecords({broken, good}, (made.back() / "in.file").string()));

    testing::internal::CaptureStdout();
    const double score = s.search.run(2, 0, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(score, 0);
    EXPECT_EQ(s.search.best().plan(), key);
    EXPECT_EQ(eval.values, key);
    EXPECT_NE(out.find("2: 1 1 2.5\n"), std::string::npos) << out;
}

// A model over futures whose full score costs as much as a thousand steps on the sample.
class CostlyFutures : public FunctionEval {
public:
    using FunctionEval::FunctionEval;
    double evaluateSolution(const double x[], bool sampled, bool check) override {
        if (!sampled) ++fullScores;
        return FunctionEval::evaluateSolution(x, sampled, check);
    }
    std::int64_t fullScores = 0;
};

TEST(Coordination, ABestFoundTooLateToBeConfirmedAtOnceIsConfirmedWhenTheRunEnds) {
    CoordinationFolder folder;
    CostlyFutures eval(std::vector<Variable>(1, Variable(0, 0, 10)), {10},
                       [](const std::vector<double>& x) { return x[0]; });
    eval.stochastic = true;
    Search s(eval, 0);
    s.search.clock = Corrobane::WorkClock{&eval.evaluations, 1e-5, &eval.fullScores, 1e-2};
    // The start's full score leaves 0.015 s: room for one more full score,
    // not for a confirmation beside the one that closes the run.
    const double score = s.search.run(0.025, -1e9, false);
    EXPECT_LT(score, 10);
    EXPECT_EQ(s.search.best().plan(), eval.values);
    EXPECT_EQ(score, eval.values[0]);
    // The others were offered the confirmed best only.
    Records published;
    const std::vector<fs::path> made = folder.searchFolders(3);
    ASSERT_TRUE(Corrobane::readDoubleRecords(published, 4, (made[0] / "out_0.file").string()));
    for (const std::vector<double>& record : published) EXPECT_EQ(record[1], record[3]) << record[0];
}

}  // namespace
