#include "ZORBELIB/best_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Corrobane::BestRecord;

// A record started at {0, 0} with score 10, objective 10 and violation
// `violation`, minimising.
BestRecord startedRecord(bool futures, double violation = 0) {
    BestRecord r;
    r.prepare(2, futures, false);
    r.start({0, 0});
    r.setFull(10, 10, violation, {});
    r.setSampled(10, 10, violation);
    return r;
}

TEST(BestRecord, AWaitingBestNeverDisplacesTheConfirmedOneUntilItsFullScoreReturned) {
    BestRecord r = startedRecord(true);
    r.takeWaiting({1, 1}, 8, 8, 0);
    EXPECT_EQ(r.kind(), BestRecord::Kind::sampled);
    EXPECT_EQ(r.plan(), (std::vector<double>{1, 1}));
    EXPECT_EQ(r.restorable(), (std::vector<double>{0, 0})) << "a failure restores the confirmed best";
    EXPECT_EQ(r.score(), 10);
    EXPECT_EQ(r.shown().objective, 8) << "a waiting best shows its sampled objective";

    // A second waiting best keeps the same confirmed one beside it.
    r.takeWaiting({2, 2}, 7, 7, 0);
    EXPECT_EQ(r.restorable(), (std::vector<double>{0, 0}));
    r.confirm(9, 9, 0, {});
    EXPECT_TRUE(r.confirmed());
    EXPECT_EQ(r.restorable(), (std::vector<double>{2, 2}));

    // One that loses in full leaves the confirmed best as the best.
    r.takeWaiting({3, 3}, 6, 6, 0);
    r.dropWaiting();
    EXPECT_TRUE(r.confirmed());
    EXPECT_EQ(r.plan(), (std::vector<double>{2, 2}));

    // Over futures the passes' plans are not followed.
    const std::vector<double> pass = {4, 4};
    const double score = 1, objective = 1, violation = 0;
    r.follow(pass, &score, &objective, &violation);
    EXPECT_EQ(r.kept(), BestRecord::Kept::best);
    EXPECT_FALSE(r.notes(1));
}

TEST(BestRecord, WithoutFuturesTheBetterOfThePassPlanAndTheBestIsKept) {
    BestRecord r = startedRecord(false);
    std::vector<double> pass = {5, 5};
    double score = 12, objective = 12, violation = 0;
    r.follow(pass, &score, &objective, &violation);
    EXPECT_EQ(r.kept(), BestRecord::Kept::best);
    EXPECT_EQ(r.restorable(), (std::vector<double>{0, 0}));
    // The pass improves its plan in place; the record reads its scores.
    pass[0] = 6;
    score = objective = 9;
    EXPECT_EQ(r.kept(), BestRecord::Kept::followed);
    EXPECT_EQ(r.restorable(), (std::vector<double>{6, 5}));
    EXPECT_EQ(r.shown().objective, 9);
    r.release(pass);
    EXPECT_EQ(r.kept(), BestRecord::Kept::best);

    // A clean-up's plan counts only at a violation no higher than the best's.
    violation = 0.5;
    r.follow(pass, &score, &objective, &violation, true);
    EXPECT_EQ(r.kept(), BestRecord::Kept::best);
    violation = 0;
    EXPECT_EQ(r.kept(), BestRecord::Kept::followed);
}

TEST(BestRecord, AFeasibleBestIsBeatenOnlyByAnObjectiveNoWorse) {
    const BestRecord feasible = startedRecord(false, 0);
    EXPECT_TRUE(feasible.beats(9, 10));
    EXPECT_FALSE(feasible.beats(9, 10.5)) << "a lower score with a worse objective";
    EXPECT_FALSE(feasible.beats(10, 9)) << "an equal score";
    const BestRecord infeasible = startedRecord(false, 3);
    EXPECT_TRUE(infeasible.beats(9, 10.5));
}

TEST(BestRecord, TheBestTrialIsKeptUntilItsPlanIsHeldElsewhere) {
    BestRecord r = startedRecord(false);
    std::vector<double> work = {1, 2};
    std::vector<double> base = work;
    double score = 10, objective = 10, violation = 0;
    r.follow(base, &score, &objective, &violation);
    EXPECT_FALSE(r.notes(10 - 1e-9)) << "a trial must beat every plan by more than the tolerance";
    ASSERT_TRUE(r.notes(7));
    r.noteTrial(work, 1, 9, -1, 0, 7, 7, 0);
    EXPECT_EQ(r.kept(), BestRecord::Kept::noted);
    EXPECT_EQ(r.restorable(), (std::vector<double>{1, 9}));
    EXPECT_FALSE(r.notes(7.5)) << "no better than the noted trial";

    // Committed to the followed plan, the trial is held there.
    r.committed(7);
    base[1] = 9;
    score = objective = 7;
    EXPECT_EQ(r.kept(), BestRecord::Kept::followed);
    EXPECT_EQ(r.restorable(), (std::vector<double>{1, 9}));

    // A trial the pass leaves is copied out before its working plan changes.
    r.noteTrial(work, 0, 4, 1, 3, 5, 5, 0);
    r.settle();
    work = {8, 8};
    EXPECT_EQ(r.kept(), BestRecord::Kept::noted);
    EXPECT_EQ(r.restorable(), (std::vector<double>{4, 3}));
    EXPECT_EQ(r.keptScores().score, 5);
    // A change committed elsewhere leaves a copied trial alone.
    r.committed(6);
    EXPECT_EQ(r.restorable(), (std::vector<double>{4, 3}));

    r.forget();
    EXPECT_EQ(r.kept(), BestRecord::Kept::best);
    EXPECT_EQ(r.restorable(), (std::vector<double>{0, 0}));
}

// What a progress line shows: objective, violation and reported values of one plan.
void expectShown(const BestRecord& r, double objective, double violation, const std::vector<double>& report,
                 const char* plan) {
    const BestRecord::Shown shown = r.shown();
    EXPECT_EQ(shown.objective, objective) << plan;
    EXPECT_EQ(shown.violation, violation) << plan;
    EXPECT_EQ(shown.report, report) << plan;
}

TEST(BestRecord, ALineShowsTheValuesOfThePlanItShows) {
    BestRecord futures = startedRecord(true);
    futures.setFull(10, 10, 0, {10});
    futures.takeWaiting({1, 1}, 8, 8, 0.5);
    futures.waitingReport() = {8};
    expectShown(futures, 8, 0.5, {8}, "a waiting best, on the sample");
    futures.confirm(9, 9, 0, {9});
    expectShown(futures, 9, 0, {9}, "the same best, confirmed");
    futures.takeWaiting({2, 2}, 7, 7, 0);
    futures.dropWaiting();
    expectShown(futures, 9, 0, {9}, "the confirmed best after a waiting one lost");

    BestRecord exact = startedRecord(false);
    exact.setFull(10, 10, 0, {10});
    const std::vector<double> pass = {5, 5};
    const double score = 9, objective = 9, violation = 0;
    exact.follow(pass, &score, &objective, &violation);
    exact.followedReport() = {9};
    expectShown(exact, 9, 0, {9}, "the plan of a running pass");
    std::vector<double> work = pass;
    exact.noteTrial(work, 0, 6, -1, 0, 7, 7, 0);
    exact.notedReport() = {7};
    expectShown(exact, 7, 0, {7}, "a trial better than both");
    exact.forget();
    expectShown(exact, 10, 0, {10}, "the best once the run ended");
}

}  // namespace
