// The fold tables mark the heap's kept runs while later replays fold enough
// of the steps marked, and pause marking where they do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/heap_replays.h"

namespace {

using Vekton_Impl::FoldTables;

// Runs `runs` runs of `steps` steps, each marked where the tables ask to
// and folding `folded` steps after its marking; returns how many were marked.
int markedOf(FoldTables& tables, int runs, std::size_t steps, std::size_t folded) {
    int marked = 0;
    for (int r = 0; r < runs; ++r) {
        if (!tables.marks()) continue;
        ++marked;
        tables.noteMarked(steps);
        tables.noteFolded(folded);
    }
    return marked;
}

TEST(FoldTables, MarkWhileReplaysFoldEnoughOfTheStepsMarkedAndTryAgainAfterAPause) {
    constexpr int trial = FoldTables::trialMarks;
    constexpr int pause = FoldTables::pausedMarks;
    constexpr std::size_t steps = 1000;
    constexpr std::size_t enough = steps / FoldTables::stepsPerFold;
    struct Case {
        std::string name;
        std::size_t folded;  // steps folded per run marked
        int runs;
        int marked;
    };
    const std::vector<Case> cases = {
        {"every run folds as much as marking reads", steps, 10 * trial, 10 * trial},
        {"a quarter of each run folds", enough, 10 * trial, 10 * trial},
        {"too little folds: one trial, then a pause", enough - 1, trial + pause, trial},
        {"after the pause a new trial starts", enough - 1, trial + pause + trial, 2 * trial},
        {"nothing folds", 0, 2 * (trial + pause) + 1, 2 * trial + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FoldTables tables;
        EXPECT_EQ(markedOf(tables, c.runs, steps, c.folded), c.marked);
    }
}

TEST(FoldTables, ForgettingTheTablesEndsAPause) {
    FoldTables tables;
    markedOf(tables, FoldTables::trialMarks + 1, 100, 0);
    EXPECT_FALSE(tables.marks());
    tables.forget();
    EXPECT_TRUE(tables.marks());
}

}  // namespace
