#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ZORBELIB/best_record.h"
#include "ZORBELIB/clock.h"
#include "ZORBELIB/coordination_paths.h"
#include "ZORBELIB/eval.h"
#include "ZORBELIB/external_program.h"
#include "ZORBELIB/grow_array.h"
#include "ZORBELIB/index_set.h"
#include "ZORBELIB/learned_parameters.h"
#include "ZORBELIB/shuffle_order.h"
#include "ZORBELIB/typical_duration.h"
#include "ZORBELIB/variable.h"

namespace Corrobane {

// Black-box local search over the decision variables of one evaluator. It
// minimises the evaluator's search target (the score): each iteration
// perturbs `current` into `candidate`, may walk or line-search from `current`
// toward it, and may restart from `best`; coordinate improvement passes
// follow successful moves. Fifteen learned parameters decide how likely each
// move is and how many variables it touches, from eleven statistics of the
// running search.
//
// Solutions are compared by sampled scores; without futures they are exact,
// and a better plan becomes the best at once. Over futures a new best is
// confirmed with a full evaluation; where one costs as much as many moves,
// those confirmations take at most a quarter of a run, and a new best beyond
// is taken on the sampled futures and confirmed when the run or the
// clean-up ends. `best()` keeps the best and follows the plan of the
// running pass, so that however a pass or run stops (its end, the deadline,
// a failure) nothing it found is lost. Inside a pass the evaluator holds
// `work` plus at most one tried change (`lastTried`), so each trial is one
// two-variable move that undoes the previous trial. All scratch space is allocated by prepare(),
// before the first move.
class LocalSearch {
public:
    static constexpr int modelCount = 15;

    // Builds the search over n variables; the records, the evaluator and the models stay owned by the caller.
    LocalSearch(int n, Variable* const variables[], Eval* evaluator, LP* const models[modelCount],
                double reportInterval, const std::vector<std::string>& reportNames,
                double initialCoordinationAfter, double coordinationInterval, int envID, int processID,
                int runID, bool pruneSeeds);
    LocalSearch(const LocalSearch&) = delete;
    LocalSearch& operator=(const LocalSearch&) = delete;

    // Sizes the scratch space and the solutions, once; the first run or clean-up does it when nobody did.
    void prepare();
    // Searches from the evaluator's current assignment until the time limit or until the score reaches target; returns bestScore.
    double run(double timeLimit, double target, bool resume);
    // Coordinate sweeps over every variable of `best` until a sweep changes nothing, rounds are done or the
    // steady clock reaches cleanUpUntil; returns currentScore. Before any run, `best` is the evaluator's current
    // assignment.
    double cleanSolution(int rounds, double resolution, double stepScale);
    // Rounds (integral kinds) and clamps values[i] to variable i's bounds, writes it back and returns it.
    double clampToDomain(int i, double values[]) const;

    // The best solution found, with its scores, and the plan of the running pass.
    const BestRecord& best() const { return bestRecord; }
    // Seconds added to the time in progress lines.
    double timeOffset = 0;
    // Seconds on `clock` at which a clean-up sweep stops.
    double cleanUpUntil = std::numeric_limits<double>::infinity();
    // Typical time one full score over all futures takes, in seconds: a
    // full score starts only when this fits. Until the search has timed one
    // of its own, the time of the start's.
    double fullScoreSeconds() const { return fullScores.empty() ? startScoreSeconds : fullScores.seconds(); }
    // Takes the time of the full score of the start, made before the search.
    void timedStartScore(double seconds) {
        startScoreSeconds = seconds;
        startScored = true;
    }
    // Seconds spent in moves: the passes of the runs and the clean-up's sweeps, less their full scores over futures.
    double moveSeconds = 0;
    // Typical time a run takes beside its passes: reading its start, and its closing full scores.
    double runFrameSeconds() const { return runFrames.seconds(); }
    // The clock the time limits and the statistics are measured with.
    WorkClock clock;

private:
    // Statistics the models read; each counter sits just before its rate.
    enum Counter : int {
        restartCount = 1,
        newBestCount = 3,
        stepCount = 5,
        passCount = 7,
        passesSinceRestart = 9,
        passesSinceProgress = 11,
        passesSinceNewBest = 13,
        stepsSinceNewBest = 15,
        stepsSinceRestart = 17,
        stepsSinceProgress = 19,
        statisticsSize = 21,
    };
    // One step of a walk: the variable, its new value and, for a swap, its partner (else -1).
    struct WalkStep {
        int variable;
        double value;
        int partner;
    };

    // main loop (local_search.cpp)
    double elapsed() const;
    bool chance(int model);
    double modelValue(int model) const { return models[model]->value(); }
    void updateStatistics();
    void countPass();
    void countStep();
    void resetStatistics();
    void newBestEvent();
    void progressEvent();
    void restartEvent();
    bool accept(std::vector<double>& x, double& xScore, double& xObjective);
    bool acceptCurrent();
    bool acceptCandidate();
    bool acceptCurrentIfBetter();
    void printProgress(double elapsedSeconds);
    void reportIfDue(double elapsedSeconds);
    void readStart();
    bool searchLoop();
    bool followUp(int result);
    bool restart(bool& resampled);
    void randomiseCurrent();
    double finishRun(bool reachedTarget);
    // Makes the plan a stop keeps (the running pass's, or its best trial) the best where it beats it.
    void keepStoppedPlan();
    // Makes the trial the record noted `current`, with its scores.
    void takeNotedTrial();
    // Scores a best that waits over all futures; true when it held (or did not wait).
    bool confirmBest();
    // Confirms a best that waits at the end of a phase where the time left holds it, else drops it.
    void closeWaiting();
    // True when the full score confirming a best may start now.
    bool confirmationDue();
    // Confirms a best that waits where a confirmation is due; true when it lost to the confirmed best.
    bool waitingBestLost();
    // Scores the best on a new sample.
    void scoreBestOnSample();
    // Reads the reported values of the plan the evaluator holds, on the sample, where there are any.
    void readReport(std::vector<double>& values);
    bool pastDeadline();
    void startPhase(double until);
    bool fullScoreFits() const;
    // Seconds the passes keep free for the run's closing full score (none
    // while it may come on top: over futures, with no best waiting for it).
    double closingRoom() const;
    double fullScore(const double x[]);
    bool targetReached() const {
        return target >= (bestRecord.confirmed() ? bestRecord.score() : bestRecord.sampledScore());
    }

    // trials, subsets, time checks and moves (local_search_moves.cpp)
    // Follows plan x of a pass with its scores, and reads its reported values: the evaluator holds it.
    void followPlan(const std::vector<double>& x, const double* score, const double* objective,
                    const double* violation, bool noHigherViolation = false);
    // Starts a pass on `base` (null for a walk or line search, which score their path) with its scores.
    void beginPass(std::vector<double>* base, double* baseScore, double* baseObjective, double* baseViolation);
    // Follows `current` as the running plan, its violation read from the evaluator.
    void followCurrent();
    // Makes `work` a copy of x, a noted trial on it settled first.
    void resetWork(const std::vector<double>& x);
    // Notes the trial the evaluator holds: `work` with v at value and, when partner >= 0, partner at its value.
    void noteTrial(double score, int v, double value, int partner, double partnerValue);
    // Follows `passBase` again after a change committed to it.
    void followBase();
    double trial(int v, double value);
    // Scores `work` with i at x and, when j >= 0, j at y; `work` is left as it was, also when that fails.
    double scoreWorkWith(int i, double x, int j, double y);
    double commit(int v, double value);
    void applyValue(int v, double value, double* base);
    void acceptChange(int v, double value);
    int partnerOf(int v, double position) const;
    void syncPermutations(const double* x);
    void swapPositions(int v, int position, double* x);
    void countTrial();
    const std::vector<int>& chooseSubset(double sizeValue);
    void perturb(double a, double b, bool coordinationRestart, double stepScale);
    void perturbVariable(int v);
    int walkTowardCandidate();
    int lineSearch();
    double linePoint(double t);
    void saveLinePoint(double score);
    int adoptFromCandidate(double sizeValue);

    // improvement and clean-up (local_search_improvement.cpp)
    void improve(double sizeValue, double resolution, double stepScale, bool onCandidate);
    bool improveVariable(int v, double resolution, double stepScale, int listLimit);
    double searchInterval(int v, double resolution, double stepScale, double& bestValue);
    double searchList(int v, int listLimit, double& bestValue);
    bool transferWeight(int v, double resolution);
    void setWeight(int v, double value);
    // True when x, evaluated in full, is more infeasible than `best`.
    bool raisesViolation(const std::vector<double>& x);

    // coordination with other processes (local_search_coordination.cpp)
    void prepareCoordination();
    void startExternalPrograms();
    void stopCollector(bool terminate);
    // Writes the confirmed best for the other processes.
    void publishBest();
    bool checkSolution(const double values[]);
    bool wasSeen(int id) const;
    bool synchronize(std::vector<double>& x, double& xScore, bool republish, bool skipSeen);
    bool coordinateDirectly(double elapsedSeconds, bool& adopted);
    bool coordinationRestartIsDue(double elapsedSeconds) const;
    void resetCoordinationSchedule(double elapsedSeconds);

    int variableCount;
    Variable* const* variables;
    std::vector<double> current;
    std::vector<double> candidate;
    bool bestShared = false;
    std::vector<double> work;
    std::vector<int> permutationSizes;
    std::vector<std::vector<int>> elementPositions;
    std::vector<std::vector<int>> positionElements;
    double currentScore = 0;
    double currentObjective = 0;
    double currentViolation = 0;
    double candidateScore = -999;
    double candidateObjective = 0;
    double candidateViolation = 0;
    BestRecord bestRecord;
    double workScore = 0;
    Eval* evaluator;
    LP* models[modelCount];
    double timeLimit = 0;
    double runStart = 0;
    // Seconds on `clock` at which the running phase (a run or a clean-up)
    // ends, and whether it was ended before (a new best the time left could
    // not confirm).
    double deadline = 0;
    bool deadlinePassed = false;
    // What the pieces of work the deadline is budgeted with typically take:
    // the steps between two deadline checks, the iterations of the main
    // loop, the full scores (over futures, those of an assignment other than
    // the one scored so last) and the frames of the runs.
    TypicalDuration steps;
    TypicalDuration iterations;
    TypicalDuration fullScores;
    TypicalDuration runFrames;
    // Over futures, the assignment of the last full score; whether the
    // search has made one.
    std::vector<double> lastFullyScored;
    bool fullyScored = false;
    // The start was scored in full before the search, taking these seconds.
    bool startScored = false;
    double startScoreSeconds = 0;
    double stepNorm = 1;
    double passNorm = 1;
    double restartNorm = 1;
    bool improvedSinceRestart = false;
    double statistics[statisticsSize] = {};
    std::int64_t trialCount = 0;
    double reportInterval;
    std::vector<std::string> reportNames;
    double target = 0;
    double initialCoordinationAfter;
    double lastReportTime = 0;
    // Seconds the full scores confirming new bests took since the run read its start.
    double confirmingSeconds = 0;
    // Seconds all full scores over futures took so far.
    double futuresScoringSeconds = 0;
    // Clock readings of the running run: when it began and when its passes
    // began, with the seconds of full scores over futures until then.
    double runEntered = 0;
    double passesFrom = 0;
    double futuresScoringBeforePasses = 0;
    // The scratch below and the solutions are sized.
    bool prepared = false;

    // coordination schedule
    double coordinationInterval;
    double restartSpacing;
    double coordinationRestartDue;
    double coordinationDue = 0;
    bool synchronized = false;
    std::int64_t publicationCount = 0;
    int searchNumber;
    int envID;
    int processID;
    int runID;
    bool pruneSeeds;
    // coordination files, records and programs (only with a process id that is not negative)
    CoordinationPaths paths;
    GrowArray<int> seenRecordIds{1000};
    long long seenRecordCount = 0;
    std::vector<double> record;                // the publication buffer: id, n values, violation, objective
    std::vector<std::vector<double>> records;  // the records last read from the in file
    std::unique_ptr<ExternalProgram> collector;

    // pass state: the solution the pass improves (if any) with its scores,
    // whether its time checks read the best score on its path instead, and
    // the one trial the evaluator holds beyond `work`
    double* passBase = nullptr;
    double* passBaseScore = nullptr;
    double* passBaseObjective = nullptr;
    double* passBaseViolation = nullptr;
    bool pathScored = false;
    // The base is kept only where its violation is no higher than the best's (a clean-up's).
    bool baseKeepsViolation = false;
    int lastTried = -1;
    bool firstTrial = true;
    bool passStopped = false;
    bool countingTrials = true;
    double passScore = 0;

    // scratch, sized by prepare(); the plain arrays are left uninitialised,
    // so the pages of a large model that no pass writes cost nothing
    IndexSet differing;
    IndexSet changed[2];
    IndexSet unchanged[2];
    std::unique_ptr<ShuffleOrder> visitOrder;
    std::unique_ptr<ShuffleOrder> secondOrder;
    std::unique_ptr<WalkStep[]> walkSteps;
    std::vector<double> passOrigin;
    std::unique_ptr<double[]> direction;
    std::unique_ptr<int[]> lineSwaps;  // per swap of a line point: variable, its old position, partner
    int lineSwapCount = 0;
    std::unique_ptr<int[]> savedVariables;
    std::unique_ptr<double[]> savedValues;
    int savedCount = 0;
    double lineBestScore = 0;
    double lineBestObjective = 0;
    // The score of the line's origin, and whether `current` holds the kept point instead.
    double lineOriginScore = 0;
    bool lineInCurrent = false;
    std::vector<int> listPicks;
    std::vector<int> weightPicks;
};

}  // namespace Corrobane
