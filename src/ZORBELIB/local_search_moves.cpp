// Trials, subsets and time checks shared by the passes; perturbation, walk,
// line search and adoption from the candidate.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ZORBELIB/golden_section.h"
#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/search_draws.h"
#include "core/value.h"

namespace Corrobane {

using DataStructures::valueTolerance;

// Sets up the state shared by the trials of one pass. workScore must already be set. A null base
// marks a path pass, where the caller keeps its own best point; acceptChange writes through these
// pointers, so it may be used only with a base.
void LocalSearch::beginPass(std::vector<double>* base, double* baseScore, double* baseObjective,
                            double* baseViolation) {
    pathScored = base == nullptr;
    passBase = base != nullptr ? base->data() : nullptr;
    passBaseScore = baseScore;
    passBaseObjective = baseObjective;
    passBaseViolation = baseViolation;
    lastTried = -1;
    firstTrial = true;
    passStopped = false;
    passScore = workScore;
    if (base == nullptr) return;
    // The evaluator holds the base: it was scored just now.
    *baseViolation = evaluator->infeasibilityValue(true);
    followBase();
}

// The record has to settle before `work`, which its noted trials are built on, is overwritten.
void LocalSearch::resetWork(const std::vector<double>& x) {
    bestRecord.settle();
    work = x;
}

// Must run right after the trial is scored, because objective and violation are read from the
// evaluator. `work` still holds the base, so the record receives the base plus one or two changed
// values; a partner of -1 means one.
void LocalSearch::noteTrial(double score, int v, double value, int partner, double partnerValue) {
    // Filters by score first, so that most of the cost arises only for trials the record wants.
    if (!bestRecord.notes(score)) return;
    if (bestRecord.noteTrial(work, v, value, partner, partnerValue, score, evaluator->objectiveValue(true),
                             evaluator->infeasibilityValue(true)))
        readReport(bestRecord.notedReport());
}

void LocalSearch::followPlan(const std::vector<double>& x, const double* score, const double* objective,
                             const double* violation, bool noHigherViolation) {
    bestRecord.follow(x, score, objective, violation, noHigherViolation);
    if (bestRecord.follows(x)) readReport(bestRecord.followedReport());
}

void LocalSearch::followBase() {
    if (passBase == nullptr) return;
    // The base is recognised by its data pointer. `current` and `candidate` must therefore not be
    // reallocated during a pass, or both this test and the writes through passBase would fail.
    std::vector<double>& base = passBase == current.data() ? current : candidate;
    followPlan(base, passBaseScore, passBaseObjective, passBaseViolation, baseKeepsViolation);
}

// The evaluator must hold `current` at this moment, with currentScore and currentObjective already
// set; only the violation is read here.
void LocalSearch::followCurrent() {
    currentViolation = evaluator->infeasibilityValue(true);
    followPlan(current, &currentScore, &currentObjective, &currentViolation);
}

// Finds the variable whose element now sits at `position`. If the group starts at variable 20 and
// position 0 holds element 3, moving variable 22 there gives partner 23. The tables must match the
// plan in question.
int LocalSearch::partnerOf(int v, double position) const {
    const Variable& var = *variables[v];
    const int element = positionElements[var.group][static_cast<int>(position)];
    return v - var.member + element;
}

// Rebuilds two tables that are inverse to each other: the position of each element and the element
// at each position. They describe one plan at a time, so each pass calls this again for the plan
// it starts from.
void LocalSearch::syncPermutations(const double* x) {
    if (permutationSizes.empty()) return;
    for (int v = 0; v < variableCount; ++v) {
        const Variable& var = *variables[v];
        if (var.type != positionType) continue;
        const auto position = static_cast<int>(std::lround(x[v]));
        // An entry outside the permutation would index past the tables, so it is skipped and its
        // old table entry stays.
        if (position < 0 || position >= permutationSizes[var.group]) continue;
        elementPositions[var.group][var.member] = position;
        positionElements[var.group][position] = var.member;
    }
}

// Moves `v` to `position` and gives its old place to the element found there, so `x` stays a
// permutation. With elements 0, 1, 2 at positions 2, 0, 1, moving element 0 to position 1 sends
// element 2 to position 2. Calling it again with the old position undoes the swap. `x` and the
// tables must agree on entry.
void LocalSearch::swapPositions(int v, int position, double* x) {
    const Variable& var = *variables[v];
    std::vector<int>& positions = elementPositions[var.group];
    std::vector<int>& elements = positionElements[var.group];
    const int element = var.member;
    const int old = positions[element];
    const int other = elements[position];
    x[v] = position;
    x[v - element + other] = old;
    positions[element] = position;
    positions[other] = old;
    elements[position] = element;
    elements[old] = other;
}

// Writes the tried values into `work` just long enough to score the whole plan, and puts the old
// ones back even if scoring throws. Afterwards the evaluator still holds the tried values while
// `work` does not; lastTried keeps track of that gap. A negative `j` means a single change.
double LocalSearch::scoreWorkWith(int i, double x, int j, double y) {
    const double oldI = work[i];
    const double oldJ = j >= 0 ? work[j] : 0;
    work[i] = x;
    if (j >= 0) work[j] = y;
    const auto restore = [&] {
        work[i] = oldI;
        if (j >= 0) work[j] = oldJ;
    };
    double score;
    try {
        score = evaluator->evaluateSolution(work.data(), true, false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return score;
}

// Scores one change without altering `work` or workScore. After the first trial of a pass, a
// single move both sets `v` and takes back the previous trial: trying variable 7 after variable 3
// also sends work[3].
double LocalSearch::trial(int v, double value) {
    double score;
    const double old = work[v];
    // For a position, the partner moves into the old place of `v`. evaluateMove has its second
    // slot taken by the undo, so the partner is passed only to the full scoring and to the record.
    const int partner = variables[v]->type == positionType ? partnerOf(v, value) : -1;
    if (firstTrial) {
        firstTrial = false;
        score = scoreWorkWith(v, value, partner, old);
    } else {
        score = evaluator->evaluateMove(v, value, lastTried, lastTried >= 0 ? work[lastTried] : 0.0, true, false);
    }
    lastTried = v;
    noteTrial(score, v, value, partner, old);
    countTrial();
    return score;
}

// Makes the change the evaluator's new base and takes back the last trial in the same move. `work`
// is left to the caller, which updates it afterwards with applyValue, because the undo reads the
// old values from it.
double LocalSearch::commit(int v, double value) {
    const double score =
        evaluator->evaluateMove(v, value, lastTried, lastTried >= 0 ? work[lastTried] : 0.0, true, false);
    lastTried = -1;
    return score;
}

void LocalSearch::applyValue(int v, double value, double* base) {
    if (variables[v]->type != positionType) {
        work[v] = value;
        if (base) base[v] = value;
        return;
    }
    // Looked up before the swap, which changes the tables.
    const int partner = partnerOf(v, value);
    swapPositions(v, static_cast<int>(value), work.data());
    if (base) {
        // Copied from `work` instead of swapped a second time: the tables already show the new
        // order.
        base[v] = work[v];
        base[partner] = work[partner];
    }
}

// Order matters here: the evaluator takes the change first, then `work` and the base follow, and
// objective and violation are read while the evaluator still holds that plan. The caller decides
// whether the change is worth taking.
void LocalSearch::acceptChange(int v, double value) {
    const double score = commit(v, value);
    bestRecord.committed(score);
    applyValue(v, value, passBase);
    workScore = *passBaseScore = score;
    *passBaseObjective = evaluator->objectiveValue(true);
    *passBaseViolation = evaluator->infeasibilityValue(true);
    followBase();
    countStep();
}

// A due progress line only prints: what the passes find is the same with
// or without lines.
void LocalSearch::countTrial() {
    // The deadline is checked on every trial; the time limit, the target and the progress report
    // only on every hundredth counted one.
    if (pastDeadline()) {
        passStopped = true;
        return;
    }
    if (!countingTrials || ++trialCount % 100 != 0) return;
    const double now = elapsed();
    // On a path pass workScore may belong to a point that is not kept, so the target is compared
    // with the best kept score instead.
    if (now >= timeLimit || (pathScored ? passScore : workScore) <= target) {
        passStopped = true;
        return;
    }
    if (now < lastReportTime + reportInterval) return;
    printProgress(now);
    lastReportTime = now;
    trialCount = 0;
}

const std::vector<int>& LocalSearch::chooseSubset(double sizeValue) {
    const int k = std::min(variableCount, 100);
    // The size is a percentage of at most 100 variables, never below 1 when there are variables.
    // With sizeValue 5, a model of 250 variables gives 5 and one of 30 gives lround(1.5) = 2.
    const int size = std::min(k, std::max(1, static_cast<int>(std::lround(k * sizeValue * 0.01))));
    if (drawUniformReal(0, 1) < 0.6) return evaluator->selectMoveVariables(0, size, false);
    return evaluator->selectMoveVariables(size, 0, false);
}

// Builds a new candidate from `current` by changing a random number of variables, then sometimes
// improves it. With a coordination restart, synchronize is tried first, and the ordinary
// perturbation runs only if it returns false.
void LocalSearch::perturb(double a, double b, bool coordinationRestart, double stepScale) {
    if (coordinationRestart) {
        const double u = drawUniformReal(0, 1);
        if (synchronize(candidate, candidateScore, false, u < 0.5)) {
            candidateObjective = evaluator->objectiveValue(true);
            updateStatistics();
            return;
        }
    }
    const int m = std::min(variableCount, 100);
    // Taking the larger of `a` and `b` keeps the range valid. With 200 variables, a = 2 and b = 10
    // the size is drawn from 2 to 10; with a = 10 and b = 2 it is 10.
    const int hi = std::min(m, static_cast<int>(std::lround(m * std::max(a, b) * 0.01)));
    const int lo = std::max(1, static_cast<int>(std::lround(m * a * 0.01)));
    const int size = hi <= lo ? lo : drawRandomInt(lo, hi);
    const std::vector<int>& chosen = drawUniformReal(0, 1) < 0.6 ? evaluator->selectMoveVariables(0, size, false)
                                                                : evaluator->selectMoveVariables(size, 0, false);
    // The record lets go of `candidate` before its contents are replaced.
    bestRecord.release(candidate);
    candidate = current;
    // perturbVariable swaps positions inside `candidate`, so the tables have to describe that plan
    // and no longer the one in `work`.
    syncPermutations(candidate.data());
    for (int v : chosen) perturbVariable(v);
    candidateScore = evaluator->evaluateSolution(candidate.data(), true, false);
    candidateObjective = evaluator->objectiveValue(true);
    if (bestRecord.beatsKept(candidateScore, candidateObjective)) {
        candidateViolation = evaluator->infeasibilityValue(true);
        followPlan(candidate, &candidateScore, &candidateObjective, &candidateViolation);
    }
    updateStatistics();
    // modelValue(7) is a chance in percent with steps of 0.01: 25 improves a quarter of the
    // candidates, 0 none and 100 all.
    if (drawRandomInt(1, 10000) * 0.01 <= modelValue(7)) improve(modelValue(6), 100, stepScale, true);
}

void LocalSearch::perturbVariable(int v) {
    const Variable& var = *variables[v];
    const double w = work[v];
    switch (var.type) {
        case integerType: {
            candidate[v] = static_cast<double>(drawOtherWholeNumber(var.lower, var.upper, w));
            clampToDomain(v, candidate.data());
            break;
        }
        case listType:
        case positionType: {
            const auto count = static_cast<int>(var.values.size());
            if (count < 2) break;  // a list emptied by removals has nothing else to offer
            const int j = drawRandomInt(0, count - 2);
            // Picks a value other than `w` with one draw, given an ascending list. For 2, 5, 9 and
            // w = 5, index 0 gives 2, while index 1 meets 5 and moves on to 9.
            const std::int64_t value = var.values[j] >= w ? var.values[j + 1] : var.values[j];
            candidate[v] = static_cast<double>(value);
            const double position = clampToDomain(v, candidate.data());
            if (var.type == positionType) {
                // Clamping has written the new position into the entry, so the old one is put back
                // before the swap. It comes from the table because an earlier swap of this
                // perturbation may have moved `v` already.
                candidate[v] = elementPositions[var.group][var.member];
                swapPositions(v, static_cast<int>(position), candidate.data());
            }
            break;
        }
        default: {
            const double e = var.lower + var.range * drawRandomInt(0, 100000) / 100000.0;
            const double z = drawStandardNormal();
            // A uniform point plus normal noise of one percent of the range. The noise can cross a
            // bound, hence the clamp that follows.
            candidate[v] = e + z * var.range / 100;
            clampToDomain(v, candidate.data());
        }
    }
}

// Moves step by step from `current` to `candidate`, each time fixing the best of a few sampled
// differing variables at its candidate value, even if the score gets worse. `current` advances
// only to points at least as good as the best so far. Returns 1 for a real gain, -1 if points were
// kept without one, and 0 if none was kept.
int LocalSearch::walkTowardCandidate() {
    if (pastDeadline()) return 0;
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    resetWork(current);
    workScore = currentScore;
    syncPermutations(work.data());
    beginPass(nullptr, nullptr, nullptr, nullptr);
    followCurrent();

    differing.clear();
    for (int i = 0; i < variableCount; ++i)
        if (std::fabs(current[i] - candidate[i]) > valueTolerance) differing.insert(i);
    const double start = currentScore;
    double pathBest = currentScore;
    passScore = pathBest;
    const int sample = std::max(2, static_cast<int>(std::lround(modelValue(4) * std::min(variableCount, 100) * 0.01)));
    int steps = 0;
    int kept = 0;

    // Each step is a trial or more and a commit: the walk stops where the
    // next one no longer fits before the deadline.
    while (differing.count > 0 && elapsed() < timeLimit && !pastDeadline()) {
        shuffleMembers(*visitOrder, differing);
        const int tries = std::min(sample, differing.count);
        int choice = -1;
        double choiceGain = 0;
        // Cleared for each step, so a stop signal only cuts that step's trials short; the loop
        // condition ends the walk when time is up.
        passStopped = false;
        for (int t = 0; t < tries; ++t) {
            const int v = visitOrder->order[t];
            const double gain = workScore - trial(v, candidate[v]);
            // The first trial always sets `choice`, so there is a variable to commit even when
            // every gain is negative or the step is stopped early.
            if (choice < 0 || gain > choiceGain) {
                choice = v;
                choiceGain = gain;
                if (gain > 0 && drawRandomInt(1, 5) == 1) break;
            }
            if (passStopped) break;
        }
        countStep();
        // One variable leaves the set per step, which bounds the walk by the number of
        // differences.
        differing.erase(choice);
        const double value = candidate[choice];
        // Must be read before applyValue, after which the position belongs to `choice` itself.
        const int partner = variables[choice]->type == positionType ? partnerOf(choice, value) : -1;
        workScore = commit(choice, value);
        // A point not kept is no plan the walk holds.
        bestRecord.committed(workScore <= pathBest ? workScore : std::numeric_limits<double>::infinity());
        applyValue(choice, value, nullptr);
        walkSteps[steps++] = WalkStep{choice, value, partner};
        // Steps are replayed on `current` only once a point is kept. With a best of 10 and step
        // scores 12, 11 and 9, nothing is copied until the third step, which then applies all
        // three in order; swaps depend on that order.
        if (workScore <= pathBest) {
            // `current` follows the kept point, which the evaluator holds.
            for (; kept < steps; ++kept) {
                const WalkStep& step = walkSteps[kept];
                if (step.partner >= 0)
                    std::swap(current[step.variable], current[step.partner]);
                else
                    current[step.variable] = step.value;
            }
            pathBest = passScore = currentScore = workScore;
            currentObjective = evaluator->objectiveValue(true);
            followCurrent();
        }
    }
    countPass();
    if (kept == 0) return 0;
    // The evaluator may have walked on past the last kept point, so `current` is scored again to
    // bring it back.
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    return std::fabs(start - pathBest) >= valueTolerance ? 1 : -1;
}

// Sets `work` to the point at fraction `t` between the origin (0) and the candidate (1) and scores
// it as a whole. An integer going from 3 to 8 is 5 at t = 0.4; a list value cannot be blended and
// switches over at 0.5.
double LocalSearch::linePoint(double t) {
    // Undo the swaps of the previous point, newest first, then rebuild from the origin.
    for (int k = lineSwapCount - 1; k >= 0; --k)
        swapPositions(lineSwaps[3 * k], lineSwaps[3 * k + 1], work.data());
    lineSwapCount = 0;
    for (int k = 0; k < differing.count; ++k) {
        const int i = differing.items()[k];
        const Variable& var = *variables[i];
        const double x = passOrigin[i] + t * direction[i];
        switch (var.type) {
            case integerType:
                work[i] = std::round(x);
                break;
            case listType:
                work[i] = t * direction[i] >= 0.5 ? candidate[i] : passOrigin[i];
                break;
            case positionType: {
                const double position = t * direction[i] >= 0.5 ? candidate[i] : passOrigin[i];
                // An earlier swap may already have brought this element to its place, in which
                // case nothing is recorded to undo.
                if (position == work[i]) break;
                lineSwaps[3 * lineSwapCount] = i;
                // Each swap stores variable, old position and partner: the first two undo it, the
                // third tells saveLinePoint what else changed.
                lineSwaps[3 * lineSwapCount + 1] = static_cast<int>(work[i]);
                lineSwaps[3 * lineSwapCount + 2] = partnerOf(i, position);
                ++lineSwapCount;
                swapPositions(i, static_cast<int>(position), work.data());
                break;
            }
            default:
                work[i] = x;
        }
    }
    for (int k = 0; k < differing.count; ++k) {
        const int i = differing.items()[k];
        // Runs after all swaps are done. Continuous values need no clamp, since for t from 0 to 1
        // they stay between origin and candidate.
        if (variables[i]->integral()) clampToDomain(i, work.data());
    }
    const double score = evaluator->evaluateSolution(work.data(), true, false);
    countTrial();
    return score;
}

// A point better than the line's origin is the running plan: `current`
// holds it, and the origin again where a later point is kept instead.
void LocalSearch::saveLinePoint(double score) {
    // The previous point is taken out first, because the new one may have moved other swap
    // partners and would not overwrite every entry.
    if (lineInCurrent)
        for (int k = 0; k < savedCount; ++k) current[savedVariables[k]] = passOrigin[savedVariables[k]];
    lineInCurrent = false;
    lineBestScore = passScore = score;
    lineBestObjective = evaluator->objectiveValue(true);
    savedCount = 0;
    for (int k = 0; k < differing.count; ++k) {
        const int i = differing.items()[k];
        savedVariables[savedCount] = i;
        savedValues[savedCount++] = work[i];
    }
    // Swap partners have changed too. One that is also in `differing` is saved twice, with the
    // same value both times.
    for (int k = 0; k < lineSwapCount; ++k) {
        const int partner = lineSwaps[3 * k + 2];
        savedVariables[savedCount] = partner;
        savedValues[savedCount++] = work[partner];
    }
    // A point no better than the origin is remembered but not written to `current`. For a better
    // one, followCurrent needs the evaluator to hold it still, so this method must directly follow
    // linePoint.
    if (!(score < lineOriginScore)) return;
    for (int k = 0; k < savedCount; ++k) current[savedVariables[k]] = savedValues[k];
    lineInCurrent = true;
    currentScore = score;
    currentObjective = lineBestObjective;
    followCurrent();
}

// Golden section along the line from `current` to `candidate`. Returns 1 for a real gain, -1 for a
// point within the tolerance of the origin, and 0 for a worse one or no time, with `current` then
// left at the origin.
int LocalSearch::lineSearch() {
    if (pastDeadline()) return 0;
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    resetWork(current);
    workScore = currentScore;
    syncPermutations(work.data());
    beginPass(nullptr, nullptr, nullptr, nullptr);
    followCurrent();
    passOrigin = current;
    lineOriginScore = currentScore;
    lineInCurrent = false;
    savedCount = 0;
    lineSwapCount = 0;
    differing.clear();
    for (int i = 0; i < variableCount; ++i) {
        if (std::fabs(current[i] - candidate[i]) <= valueTolerance) continue;
        differing.insert(i);
        // List values need not be evenly spaced, so their direction is just 1 and `t` alone
        // decides when they switch.
        direction[i] = variables[i]->type == listType ? 1.0 : candidate[i] - current[i];
    }

    const double leftScore = linePoint(goldenLeft);
    // Saved whatever its score, so that lineBestScore has a value to compare with, and before the
    // right probe replaces it in the evaluator.
    saveLinePoint(leftScore);
    const double rightScore = linePoint(goldenRight);
    if (rightScore < leftScore) saveLinePoint(rightScore);

    goldenSectionFrom(
        0.0, 1.0, 1e-4, passStopped, Probe{goldenLeft, goldenLeft, leftScore},
        Probe{goldenRight, goldenRight, rightScore},
        [&](double t, bool, double& value) {
            value = t;
            const double score = linePoint(t);
            if (score < lineBestScore) saveLinePoint(score);
            return score;
        },
        [&] { countStep(); });
    countPass();

    // The negated test also returns 0 for a NaN score.
    if (!(lineBestScore < lineOriginScore + valueTolerance)) return 0;
    // A point that ties with the origin or is worse by less than the tolerance was not written by
    // saveLinePoint, so it is copied here.
    if (!lineInCurrent)
        for (int k = 0; k < savedCount; ++k) current[savedVariables[k]] = savedValues[k];
    if (lineBestScore >= lineOriginScore - valueTolerance) {
        // The evaluator holds the last probe, not necessarily the best, so `current` is scored
        // again before it is followed.
        currentScore = evaluator->evaluateSolution(current.data(), true, false);
        currentObjective = evaluator->objectiveValue(true);
        followCurrent();
        return -1;
    }
    return 1;
}

// Tries the candidate's values on `current` one variable at a time and keeps those that lower the
// score, drawing a new subset after each success. Returns 1 if anything was adopted.
int LocalSearch::adoptFromCandidate(double sizeValue) {
    if (pastDeadline()) return 0;
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    resetWork(current);
    workScore = currentScore;
    syncPermutations(work.data());
    passOrigin = current;
    beginPass(&current, &currentScore, &currentObjective, &currentViolation);

    int lastChanged = -1;
    bool adopted = false;
    bool firstOfPass = true;
    for (;;) {
        const std::vector<int>& subset = chooseSubset(sizeValue);
        if (subset.empty()) break;
        bool accepted = false;
        for (int v : subset) {
            if (v == lastChanged) continue;
            const bool agree = std::fabs(candidate[v] - work[v]) <= valueTolerance;
            // Where `work` already has the candidate's value, the original one is tried instead,
            // so an adoption can be reversed once others have changed: 4 replaced by 9 may go back
            // to 4.
            const double value = !firstOfPass && agree ? passOrigin[v] : candidate[v];
            firstOfPass = false;
            const double score = trial(v, value);
            // A stopped pass keeps what it adopted.
            if (passStopped) return adopted ? 1 : 0;
            // Unlike improveVariable, this asks for no minimum gain. currentScore is the pass's
            // base score, which acceptChange updates, so each adoption must beat the one before.
            if (score < currentScore) {
                acceptChange(v, value);
                lastChanged = v;
                accepted = adopted = true;
                break;
            }
        }
        if (!accepted) break;
    }
    return adopted ? 1 : 0;
}

}  // namespace Corrobane
