#include "ZORBELIB/local_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <utility>

#include "ZORBELIB/clock.h"
#include "ZORBELIB/fixed_text.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/search_draws.h"
#include "core/value.h"

namespace Corrobane {

namespace {

std::atomic<int> searchObjectCounter{1};

}  // namespace

LocalSearch::LocalSearch(int n, Variable* const variables_[], Eval* evaluator_, LP* const models_[modelCount],
                         double reportInterval_, const std::vector<std::string>& reportNames_,
                         double initialCoordinationAfter_, double coordinationInterval_, int envID_,
                         int processID_, int runID_, bool pruneSeeds_)
    : variableCount(n),
      variables(variables_),
      evaluator(evaluator_),
      reportInterval(reportInterval_),
      reportNames(reportNames_),
      initialCoordinationAfter(initialCoordinationAfter_),
      coordinationInterval(coordinationInterval_),
      restartSpacing(3.2 * coordinationInterval_),
      coordinationRestartDue(initialCoordinationAfter_),
      searchNumber(searchObjectCounter.fetch_add(1)),
      envID(envID_),
      processID(processID_),
      runID(runID_),
      pruneSeeds(pruneSeeds_) {
    std::copy(models_, models_ + modelCount, models);
    prepareCoordination();
    double* inputs[LP::inputCount];
    inputs[0] = &statistics[0];
    for (int k = 1; k < LP::inputCount; ++k) inputs[k] = &statistics[2 * k];
    for (LP* model : models) model->setInputs(inputs);
}

// Called when a run or a clean-up reads its start at the latest, so a large
// model whose limit leaves no time for either pays for no room it would not
// use.
void LocalSearch::prepare() {
    if (prepared) return;
    prepared = true;
    const int n = variableCount;
    const auto size = static_cast<std::size_t>(n);
    for (std::vector<double>* x : {&current, &candidate, &work, &passOrigin}) x->resize(size);
    bestRecord.prepare(size, evaluator->isStochastic(), evaluator->isMaximizing());
    if (evaluator->isStochastic()) lastFullyScored.resize(size);
    if (processID >= 0) record.resize(size + 3);
    differing = IndexSet(n, false);
    for (auto& set : changed) set = IndexSet(n, false);
    for (auto& set : unchanged) set = IndexSet(n, false);
    visitOrder = std::make_unique<ShuffleOrder>(n);
    secondOrder = std::make_unique<ShuffleOrder>(n);
    walkSteps.reset(new WalkStep[size]);
    direction.reset(new double[size]);
    lineSwaps.reset(new int[3 * size]);
    savedVariables.reset(new int[2 * size]);
    savedValues.reset(new double[2 * size]);

    permutationSizes = evaluator->permutationSizes();
    for (int permutationSize : permutationSizes) {
        elementPositions.emplace_back(permutationSize);
        positionElements.emplace_back(permutationSize);
    }
    std::size_t longestList = 0;
    int largestGroup = 0;
    for (int i = 0; i < n; ++i) {
        longestList = std::max(longestList, variables[i]->values.size());
        if (variables[i]->type == weightType) largestGroup = std::max(largestGroup, variables[i]->group);
    }
    listPicks.resize(longestList);
    weightPicks.resize(largestGroup);
}

double LocalSearch::elapsed() const { return clock.seconds() - runStart; }

// Read after every trial and before every pass: the coarse clock costs little
// beside even the cheapest evaluation. The next step is taken to cost what
// steps typically cost, at least a tick of that clock, so an expensive
// evaluation is not started when it would end past the deadline, while one
// step stretched by the machine is not taken for the cost of every step.
// The passes stop a full score and a step to spare before the deadline, so
// that the best they found can still be confirmed, unless that waits for the
// end of the phase, where it is the full score that makes the returned
// values true. Each check reads the clock afresh: a check that found no time
// left stops only the pass that made it.
bool LocalSearch::pastDeadline() {
    const double now = clock.coarseSeconds();
    steps.ended(now);
    const double next = std::max(steps.seconds(), clock.resolution());
    return deadlinePassed || now + 2 * next + closingRoom() >= deadline;
}

void LocalSearch::startPhase(double until) {
    deadline = until;
    deadlinePassed = false;
    steps.resume(clock.coarseSeconds());
}

bool LocalSearch::fullScoreFits() const { return clock.seconds() + fullScoreSeconds() <= deadline; }

// A best that waits for its full score is confirmed at the latest when the
// phase ends, and when it falls short, the best before it is scored again:
// the first of these fits before the deadline, the second is the one that
// comes on top.
double LocalSearch::closingRoom() const {
    return bestRecord.defers() && bestRecord.confirmed() ? 0 : fullScoreSeconds();
}

// Over futures, a full score of the assignment scored so last tells nothing
// of what the next one costs: the evaluator re-reads it. (Without futures a
// full score costs about what a step does, repeated or not.) The first full
// score of a search, that of its start, repeats the one made before the
// search when there was one.
double LocalSearch::fullScore(const double x[]) {
    const double before = clock.seconds();
    const double score = evaluator->evaluateSolution(x, false, false);
    const double took = clock.seconds() - before;
    const bool futures = evaluator->isStochastic();
    const bool repeat = !fullyScored ? startScored
                                     : futures && std::equal(lastFullyScored.begin(), lastFullyScored.end(), x);
    if (!repeat) fullScores.add(took);
    if (futures) std::copy(x, x + variableCount, lastFullyScored.begin());
    fullyScored = true;
    if (futures) futuresScoringSeconds += took;
    // A full score is budgeted on its own: it is no step of a pass.
    steps.resume(clock.coarseSeconds());
    return score;
}

bool LocalSearch::chance(int model) { return drawRandomInt(0, 10000) < 100 * modelValue(model); }

void LocalSearch::updateStatistics() {
    const double e = elapsed();
    statistics[0] = std::min(e / std::max(0.01, timeLimit), 1.0);
    if (e < 1e-4) {
        passNorm = restartNorm = stepNorm = 1;
        for (int counter : {restartCount, newBestCount, stepCount, passCount}) statistics[counter + 1] = 0;
        return;
    }
    const double fits = std::max(timeLimit / e, 1.0);
    passNorm = std::max(1.0, statistics[passCount] * fits);
    restartNorm = std::max(1.0, statistics[restartCount] * fits);
    stepNorm = std::max(1.0, statistics[stepCount] * fits);
    statistics[restartCount + 1] = statistics[restartCount] / restartNorm;
    statistics[newBestCount + 1] = statistics[newBestCount] / passNorm;
    statistics[stepCount + 1] = statistics[stepCount] / stepNorm;
    statistics[passCount + 1] = statistics[passCount] / passNorm;
}

void LocalSearch::countPass() {
    statistics[passCount] += 1;
    updateStatistics();
    for (int counter : {passesSinceRestart, passesSinceProgress, passesSinceNewBest}) {
        statistics[counter] += 1;
        statistics[counter + 1] = passNorm > 1 ? statistics[counter] / passNorm : 0;
    }
}

void LocalSearch::countStep() {
    statistics[stepCount] += 1;
    for (int counter : {stepsSinceRestart, stepsSinceProgress, stepsSinceNewBest}) {
        statistics[counter] += 1;
        statistics[counter + 1] = stepNorm > 1 ? statistics[counter] / stepNorm : 0;
    }
}

void LocalSearch::resetStatistics() { std::fill(std::begin(statistics), std::end(statistics), 0.0); }

void LocalSearch::newBestEvent() {
    bestShared = false;
    for (int counter : {passesSinceNewBest, stepsSinceNewBest}) statistics[counter] = statistics[counter + 1] = 0;
    statistics[newBestCount] += 1;
    updateStatistics();
}

void LocalSearch::progressEvent() {
    for (int counter : {passesSinceProgress, stepsSinceProgress}) statistics[counter] = statistics[counter + 1] = 0;
}

void LocalSearch::restartEvent() {
    for (int counter : {passesSinceRestart, stepsSinceRestart}) statistics[counter] = statistics[counter + 1] = 0;
    statistics[restartCount] += 1;
}

// Without futures a score is exact: a plan that beats the best becomes the
// best whatever the time, evaluated once more only to leave the evaluator
// at it and read its violation and reported values. Over futures a new best
// is confirmed at once where a confirmation is due; otherwise it is taken on
// the sampled futures and waits, beside the confirmed best, until one is
// due in the loop or the phase ends.
bool LocalSearch::accept(std::vector<double>& x, double& xScore, double& xObjective) {
    if (!evaluator->isStochastic()) {
        if (!bestRecord.beats(xScore, xObjective)) return false;
        const double score = fullScore(x.data());
        const double objective = evaluator->objectiveValue(false);
        if (!bestRecord.beats(score, objective)) return false;
        xScore = score;
        xObjective = objective;
        const double violation = evaluator->infeasibilityValue(false);
        bestRecord.takeConfirmed(x, score, objective, violation, evaluator->reportValues(), score, objective,
                                 violation);
        return true;
    }
    if (!confirmationDue()) {
        xScore = evaluator->evaluateSolution(x.data(), true, false);
        xObjective = evaluator->objectiveValue(true);
        if (!(xScore < bestRecord.sampledScore())) return false;
        bestRecord.takeWaiting(x, xScore, xObjective, evaluator->infeasibilityValue(true));
        readReport(bestRecord.waitingReport());
        return true;
    }
    const double before = clock.seconds();
    const double score = fullScore(x.data());
    confirmingSeconds += clock.seconds() - before;
    const double fullObjective = evaluator->objectiveValue(false);
    const double fullViolation = evaluator->infeasibilityValue(false);
    std::vector<double> report = evaluator->reportValues();
    xScore = evaluator->evaluateSolution(x.data(), true, false);
    xObjective = evaluator->objectiveValue(true);
    if (!bestRecord.beats(score, fullObjective) || xScore > bestRecord.sampledScore()) return false;
    bestRecord.takeConfirmed(x, score, fullObjective, fullViolation, std::move(report), xScore, xObjective,
                             evaluator->infeasibilityValue(true));
    return true;
}

// Scores a best that waited over all futures; it counts as confirmed only
// once that score has returned. When it holds, the evaluator is left at it;
// when it does not, the confirmed best is the best again.
bool LocalSearch::confirmBest() {
    if (bestRecord.confirmed()) return true;
    const double before = clock.seconds();
    const double score = fullScore(bestRecord.plan().data());
    confirmingSeconds += clock.seconds() - before;
    const double fullObjective = evaluator->objectiveValue(false);
    if (bestRecord.beats(score, fullObjective)) {
        bestRecord.confirm(score, fullObjective, evaluator->infeasibilityValue(false), evaluator->reportValues());
        if (!evaluator->inFeasibilityPhase()) evaluator->applyCategoricalRemovals();
        return true;
    }
    bestRecord.dropWaiting();
    const double sampled = evaluator->evaluateSolution(bestRecord.plan().data(), true, false);
    bestRecord.setSampled(sampled, evaluator->objectiveValue(true), evaluator->infeasibilityValue(true));
    return false;
}

// At the end of a phase a best that waits is scored only in the time left
// (which the passes keep for it); otherwise it is dropped, and the full
// score that comes on top is the confirmed best's, making the returned
// values true.
void LocalSearch::closeWaiting() {
    if (bestRecord.confirmed()) return;
    if (fullScoreFits())
        confirmBest();
    else
        bestRecord.dropWaiting();
}

// A full score that confirms a best is due while the confirmations, this
// one included, take at most a quarter of the run so far (with coordination,
// whatever their share), and the time left holds it beside the closing score
// the passes keep room for.
bool LocalSearch::confirmationDue() {
    const double full = fullScoreSeconds();
    if (bestRecord.defers() && confirmingSeconds + full > 0.25 * elapsed()) return false;
    return clock.seconds() + full + closingRoom() <= deadline;
}

bool LocalSearch::waitingBestLost() {
    return !bestRecord.confirmed() && confirmationDue() && !confirmBest();
}

void LocalSearch::scoreBestOnSample() {
    const double sampled = evaluator->evaluateSolution(bestRecord.plan().data(), true, false);
    if (bestRecord.confirmed()) {
        bestRecord.setSampled(sampled, evaluator->objectiveValue(true));
        return;
    }
    bestRecord.setSampled(sampled, evaluator->objectiveValue(true), evaluator->infeasibilityValue(true));
    readReport(bestRecord.waitingReport());
}

void LocalSearch::readReport(std::vector<double>& values) {
    if (!reportNames.empty()) evaluator->reportValues(true, values);
}

bool LocalSearch::acceptCurrent() {
    if (!accept(current, currentScore, currentObjective)) return false;
    if (bestRecord.confirmed() && !evaluator->inFeasibilityPhase()) evaluator->applyCategoricalRemovals();
    if (processID >= 0 && bestRecord.confirmed()) publishBest();
    return true;
}

bool LocalSearch::acceptCandidate() {
    if (!accept(candidate, candidateScore, candidateObjective)) return false;
    if (processID >= 0 && bestRecord.confirmed()) publishBest();
    return true;
}

bool LocalSearch::acceptCurrentIfBetter() {
    if (!(bestRecord.sampledScore() > currentScore)) return false;
    acceptCurrent();
    if (targetReached()) return true;
    newBestEvent();
    return false;
}

void LocalSearch::printProgress(double elapsedSeconds) {
    std::cout << "At time ";
    writeFixed(std::cout, elapsedSeconds + timeOffset);
    // The plan a stop would keep, every value its own.
    const BestRecord::Shown shown = bestRecord.shown();
    std::cout << ": Objective = ";
    writeFixed(std::cout, shown.objective);
    std::cout << "; Status = ";
    if (shown.violation > 0.001) {
        std::cout << "Infeasible (score = ";
        writeFixed(std::cout,
                   shown.violation * 100 / (3.0 * static_cast<double>(evaluator->numberOfConstraints())));
        std::cout << "%)\n";
    } else {
        std::cout << "Feasible\n";
    }
    evaluator->printReport(shown.report);
    std::cout.flush();
}

void LocalSearch::reportIfDue(double elapsedSeconds) {
    if (elapsedSeconds < lastReportTime + reportInterval) return;
    printProgress(elapsedSeconds);
    lastReportTime = elapsedSeconds;
}

// Without futures the sampled score is the full one, which is not taken twice.
void LocalSearch::readStart() {
    prepare();
    bestRecord.setDefers(evaluator->isStochastic() && processID < 0);
    confirmingSeconds = 0;
    for (int i = 0; i < variableCount; ++i) current[i] = evaluator->variableValue(i);
    bestRecord.start(current);
    candidate = current;
    work = current;
    const double score = fullScore(current.data());
    const double violation = evaluator->infeasibilityValue(false);
    const double objective = evaluator->objectiveValue(false);
    bestRecord.setFull(score, objective, violation, evaluator->reportValues());
    const bool futures = evaluator->isStochastic();
    const double sampled = futures ? evaluator->evaluateSolution(current.data(), true, false) : score;
    currentScore = workScore = candidateScore = sampled;
    currentObjective = candidateObjective = futures ? evaluator->objectiveValue(true) : objective;
    currentViolation = candidateViolation = futures ? evaluator->infeasibilityValue(true) : violation;
    bestRecord.setSampled(sampled, currentObjective, currentViolation);
}

double LocalSearch::run(double timeLimit_, double target_, bool resume) {
    runEntered = clock.seconds();
    bestShared = false;
    timeLimit = timeLimit_;
    target = target_;
    lastReportTime = 0;
    coordinationDue = initialCoordinationAfter;
    startExternalPrograms();

    runStart = clock.seconds();
    startPhase(runStart + timeLimit);
    if (!resume) {
        trialCount = 0;
        lastReportTime = 0;
        coordinationRestartDue = elapsed() + initialCoordinationAfter;
    }
    resetStatistics();
    readStart();
    passesFrom = clock.seconds();
    futuresScoringBeforePasses = futuresScoringSeconds;
    if (resume) {
        // The statistics count from here; the deadline stays where the run began.
        runStart = clock.seconds();
        startPhase(deadline);
        improvedSinceRestart = false;
        if (targetReached()) return finishRun(true);
    } else if (!improvedSinceRestart && chance(1)) {
        if (targetReached()) return finishRun(true);
        updateStatistics();
        improve(modelValue(0), 10000, 0.25, false);
        acceptCurrent();
        improvedSinceRestart = true;
    }
    // A best that waits for its full score when the loop stops takes it
    // there: the passes stopped early enough for it. A target reached on the
    // sampled futures is searched on for when the full score of the best
    // does not reach it, and so is the time that the clock, read afresh,
    // shows left once the full score took less than the passes kept room for.
    for (;;) {
        const bool reached = targetReached() || searchLoop();
        if (bestRecord.confirmed()) return finishRun(reached);
        closeWaiting();
        deadlinePassed = false;
        if (targetReached() || pastDeadline() || elapsed() > timeLimit) return finishRun(targetReached());
    }
}

bool LocalSearch::searchLoop() {
    int iteration = 0;
    bool resampled = false;
    iterations.resume(clock.coarseSeconds());
    for (;;) {
        // An iteration of a large model costs as much as a full score: the
        // next one starts only when one as long as they typically are still
        // ends before the deadline, with the closing score the passes keep
        // room for.
        const bool noTimeForAnother = clock.coarseSeconds() + iterations.seconds() + closingRoom() >= deadline;
        // A best that waited and lost over all futures was found on a sample
        // that misled the search: the search goes on with a new one.
        const bool misled = waitingBestLost();
        if (evaluator->isStochastic() && (iteration % 100 == 0 || misled)) {
            if (pastDeadline()) return false;
            if (!resampled || misled) evaluator->resampleFutures();
            resampled = false;
            scoreBestOnSample();
            currentScore = evaluator->evaluateSolution(current.data(), true, false);
            currentObjective = evaluator->objectiveValue(true);
        }
        if (elapsed() > timeLimit || noTimeForAnother || pastDeadline()) return false;
        if (targetReached()) return true;
        updateStatistics();

        const double now = elapsed();
        bool adopted = false;
        if (coordinateDirectly(now, adopted)) return true;
        perturb(modelValue(8), modelValue(9), !adopted && coordinationRestartIsDue(now), 0.25);
        if (targetReached()) return true;
        if (bestRecord.sampledScore() > candidateScore) {
            acceptCandidate();
            if (targetReached()) return true;
        }
        reportIfDue(now);

        if (chance(10)) {
            const int result = walkTowardCandidate();
            if (result != 0 && followUp(result)) return true;
        }
        if (chance(11)) {
            const int result = lineSearch();
            if (result != 0 && followUp(result)) return true;
        }
        updateStatistics();
        if (drawRandomInt(1, 10000) < 100 * modelValue(12)) {
            if (restart(resampled)) return true;
            iteration = 0;
        } else {
            ++iteration;
        }
        iterations.ended(clock.coarseSeconds());
    }
}

bool LocalSearch::followUp(int result) {
    improvedSinceRestart = false;
    if (result == 1) progressEvent();
    updateStatistics();
    if (chance(1)) {
        improve(modelValue(0), 10000, 0.25, false);
        improvedSinceRestart = true;
    }
    if (acceptCurrentIfBetter()) return true;
    updateStatistics();
    if (chance(5)) {
        adoptFromCandidate(modelValue(3));
        improvedSinceRestart = true;
    }
    return acceptCurrentIfBetter();
}

bool LocalSearch::restart(bool& resampled) {
    if (pastDeadline()) return false;
    updateStatistics();
    reportIfDue(elapsed());
    if (evaluator->isStochastic()) {
        evaluator->resampleFutures();
        scoreBestOnSample();
        resampled = true;
    }
    bestRecord.release(current);
    current = bestRecord.plan();
    if (drawRandomInt(0, 1) == 1) {
        randomiseCurrent();
    } else {
        currentScore = bestRecord.sampledScore();
        currentObjective = bestRecord.sampledObjective();
    }
    if (targetReached()) return true;
    evaluator->evaluateSolution(current.data(), true, false);
    restartEvent();
    updateStatistics();
    improvedSinceRestart = false;
    updateStatistics();
    if (chance(2)) {
        improve(modelValue(0), 10000, 0.25, false);
        improvedSinceRestart = true;
    }
    return acceptCurrentIfBetter();
}

void LocalSearch::randomiseCurrent() {
    const int m = std::min(variableCount, 1000);
    const double first = modelValue(13);
    const int lo = std::max(1, static_cast<int>(std::lround(m * first * 0.01)));
    const int hi = std::min(m, static_cast<int>(std::lround(m * std::max(first, modelValue(14)) * 0.01)));
    const int k = lo < hi ? drawRandomInt(lo, hi) : lo;
    const int guided = drawUniformReal(0, 1) >= 0.99 ? k : 0;
    const std::vector<int>& chosen = evaluator->selectMoveVariables(guided, k - guided, false);
    evaluator->evaluateSolution(current.data(), true, false);
    syncPermutations(current.data());
    for (int v : chosen) {
        const Variable& var = *variables[v];
        switch (var.type) {
            case integerType:
                current[v] = drawWholeNumber(std::ceil(var.lower), std::floor(var.upper));
                break;
            case listType:
            case positionType: {
                const auto count = static_cast<int>(var.values.size());
                if (count < 2) break;  // nothing to choose from
                const double value = static_cast<double>(var.values[drawRandomInt(0, count - 1)]);
                if (var.type == listType)
                    current[v] = value;
                else
                    swapPositions(v, static_cast<int>(value), current.data());
                break;
            }
            default:
                current[v] = var.lower + var.range * 1e-4 * drawRandomInt(0, 10000);
                clampToDomain(v, current.data());
        }
    }
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    followCurrent();
    if (synchronized) resetCoordinationSchedule(elapsed());
}

// However the run ends, the plan of the pass that ran last is kept where it
// beats the best.
double LocalSearch::finishRun(bool reachedTarget) {
    const double passesEnd = clock.seconds();
    moveSeconds += passesEnd - passesFrom - (futuresScoringSeconds - futuresScoringBeforePasses);
    keepStoppedPlan();
    bestRecord.forget();
    // The others are offered only a confirmed best.
    closeWaiting();
    if (!reachedTarget || processID >= 0) synchronize(current, currentScore, true, false);
    if (processID == 1) {
        std::cout << (reachedTarget ? "Terminating Aggregator\n" : "Please Terminate Aggregator!\n");
        stopCollector(reachedTarget);
    }
    // The full score that makes the returned values true is taken whatever
    // the time; the second one, over futures only, when it still fits. The
    // evaluator does not score again over all futures the assignment it
    // scored so last.
    const double* best = bestRecord.plan().data();
    const double score = fullScore(best);
    const double violation = evaluator->infeasibilityValue(false);
    const double objective = evaluator->objectiveValue(false);
    bestRecord.setFull(score, objective, violation, evaluator->reportValues());
    const double sampled = evaluator->isStochastic()
                                   ? evaluator->evaluateSolution(best, reachedTarget || !fullScoreFits(), false)
                                   : score;
    bestRecord.setSampled(sampled, evaluator->objectiveValue(false), evaluator->infeasibilityValue(true));
    runFrames.add(passesFrom - runEntered + clock.seconds() - passesEnd);
    return score;
}

void LocalSearch::keepStoppedPlan() {
    switch (bestRecord.kept()) {
        case BestRecord::Kept::followed:
            if (bestRecord.follows(current))
                acceptCurrent();
            else if (bestRecord.follows(candidate))
                acceptCandidate();
            break;
        case BestRecord::Kept::noted:
            takeNotedTrial();
            acceptCurrent();
            break;
        default:
            break;
    }
}

void LocalSearch::takeNotedTrial() {
    bestRecord.release(current);
    current = bestRecord.notedPlan();
    const BestRecord::Scores scores = bestRecord.keptScores();
    currentScore = scores.score;
    currentObjective = scores.objective;
}

}  // namespace Corrobane
