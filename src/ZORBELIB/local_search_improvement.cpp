// Coordinate improvement passes, weight transfers within convex combinations
// and the clean-up sweeps.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ZORBELIB/clock.h"
#include "ZORBELIB/golden_section.h"
#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/search_draws.h"
#include "core/value.h"

namespace Corrobane {

using DataStructures::valueTolerance;

// Clamps in place and also returns the result, so a caller can keep the clamped value even if it
// then overwrites the entry.
double LocalSearch::clampToDomain(int i, double values[]) const {
    values[i] = variables[i]->clamp(values[i]);
    return values[i];
}

// Draws a subset, tries its variables in order and takes the first change that lowers the score,
// then draws a new subset. The pass ends at the first subset that yields nothing, or when time
// runs out. The references let the same code work on either `candidate` or `current`.
void LocalSearch::improve(double sizeValue, double resolution, double stepScale, bool onCandidate) {
    if (pastDeadline()) return;
    std::vector<double>& base = onCandidate ? candidate : current;
    double& baseScore = onCandidate ? candidateScore : currentScore;
    double& baseObjective = onCandidate ? candidateObjective : currentObjective;
    double& baseViolation = onCandidate ? candidateViolation : currentViolation;
    // The base has to be scored before beginPass, which reads the base's violation from the
    // evaluator.
    baseScore = evaluator->evaluateSolution(base.data(), true, false);
    baseObjective = evaluator->objectiveValue(true);
    resetWork(base);
    workScore = baseScore;
    const int listLimit = drawRandomInt(10, 25);
    // partnerOf reads the permutation tables, so they must describe `work` before any position is
    // tried.
    syncPermutations(work.data());
    beginPass(&base, &baseScore, &baseObjective, &baseViolation);

    int lastChanged = -1;
    for (;;) {
        const std::vector<int>& subset = chooseSubset(sizeValue);
        if (subset.empty()) return;
        bool accepted = false;
        for (int v : subset) {
            // The variable just changed sits out until another one changes. A subset that holds
            // nothing else leaves `accepted` false and ends the pass.
            if (v == lastChanged) continue;
            accepted = improveVariable(v, resolution, stepScale, listLimit);
            if (passStopped) return;
            if (accepted) {
                lastChanged = v;
                break;
            }
        }
        if (!accepted) return;
        // A selection costs time linear in the variables: on a large model
        // the trials alone would read the clock too rarely.
        if (elapsed() >= timeLimit) return;
    }
}

// Four draws in five send a weight to a pairwise transfer; the fifth searches it alone, like any
// other interval variable.
bool LocalSearch::improveVariable(int v, double resolution, double stepScale, int listLimit) {
    const int type = variables[v]->type;
    if (type == weightType && drawRandomInt(0, 4) != 0) return transferWeight(v, resolution);
    double value = 0;
    const double score = type == listType || type == positionType
                             ? searchList(v, listLimit, value)
                             : searchInterval(v, resolution, stepScale, value);
    // Written as a negated comparison so that a NaN score also counts as no gain.
    if (passStopped || !(workScore - score > valueTolerance)) return false;
    acceptChange(v, value);
    return true;
}

// Golden section over a random window around the present value. With range 50, stepScale 0.1 and a
// normal draw of -0.4 the radius is 2; the window is then cut at the variable's bounds.
double LocalSearch::searchInterval(int v, double resolution, double stepScale, double& bestValue) {
    const Variable& var = *variables[v];
    const bool integral = var.type == integerType;
    const double w = work[v];
    double radius = std::fabs(drawStandardNormal() * stepScale) * var.range;
    if (integral) radius = std::max(radius, 2.0);
    const double lo = std::max(var.lower, w - radius);
    const double hi = std::min(var.upper, w + radius);
    // Rounding a probe may step outside the window. With lo = 4.3, a probe at 4.6 floors to 4 and
    // is raised to wholeLo = 5.
    const double wholeLo = std::ceil(lo);
    const double wholeHi = std::floor(hi);
    const Probe chosen = goldenSection(
        lo, hi - lo, integral ? 0.95 : 1.0 / resolution, passStopped,
        [&](double at, bool left, double& value) {
            value = at;
            if (integral) {
                // The left probe rounds down and the right one up, so 5.6 and 5.9 become 5 and 6
                // instead of the same number twice. Only the very first trial of a pass rounds to
                // the nearest, as firstTrial is cleared there.
                value = firstTrial ? std::round(at) : left ? std::floor(at) : std::ceil(at);
                value = std::min(std::max(value, wholeLo), wholeHi);
            }
            return trial(v, value);
        },
        [] {});
    // Returning workScore makes the caller's gain zero, so a stopped search is never accepted and
    // `bestValue` is not read.
    if (passStopped) return workScore;
    bestValue = chosen.value;
    // The last probe need not be the chosen one, so the chosen value is tried again and its fresh
    // score returned.
    return trial(v, chosen.value);
}

// A non-negative `listLimit` samples at most that many values; a negative one goes through the
// whole list. When nothing improves, the result is workScore and `bestValue` stays untouched, so
// callers must test the gain before using it.
double LocalSearch::searchList(int v, int listLimit, double& bestValue) {
    const ValueList& values = variables[v]->values;
    const auto count = static_cast<int>(values.size());
    const bool sampled = listLimit >= 0 && count > listLimit;
    const int tries = sampled ? listLimit : count;
    for (int k = 0; k < count; ++k) listPicks[k] = k;
    if (sampled) {
        // A partial shuffle: the first `listLimit` entries become distinct random indices. Sorting
        // them afterwards keeps the trials in list order.
        for (int k = 0; k < listLimit; ++k) std::swap(listPicks[k], listPicks[drawRandomInt(k, count - 1)]);
        std::sort(listPicks.begin(), listPicks.begin() + listLimit);
    }
    // Improvement passes take the first value that improves; clean-up (no
    // limit) tries every other value and keeps the best, the earlier on ties.
    const bool firstImprovement = listLimit >= 0;
    double bestScore_ = workScore;
    for (int k = 0; k < tries; ++k) {
        // A new best accepted during the pass may remove values from the list.
        if (listPicks[k] >= static_cast<int>(values.size())) continue;
        const auto value = static_cast<double>(values[listPicks[k]]);
        if (!firstImprovement && std::fabs(value - work[v]) < valueTolerance) continue;
        const double score = trial(v, value);
        if (passStopped) return workScore;
        if (firstImprovement) {
            if (workScore - score > valueTolerance) {
                bestValue = value;
                return score;
            }
        } else if (score < bestScore_) {
            bestScore_ = score;
            bestValue = value;
        }
    }
    return bestScore_;
}

// The base changes unscored: it is no longer followed until its next accepted change.
void LocalSearch::setWeight(int v, double value) {
    // The record settles before `work` changes, the same order as in resetWork.
    bestRecord.settle();
    work[v] = value;
    if (passBase) {
        passBase[v] = value;
        bestRecord.release();
    }
    evaluator->setVariable(v, value);
}

// Moves weight between `v` and one partner while their sum stays fixed. For a weight, `group` is
// the number of weights in its combination and `member` its place there; the weights lie next to
// each other from `first`.
bool LocalSearch::transferWeight(int v, double resolution) {
    const Variable& var = *variables[v];
    const int count = var.group;
    if (count < 2) return false;  // a lone weight has no partner
    const int first = v - var.member;
    int partner = first + drawRandomInt(0, count - 2);
    // Skips `v` without a second draw. With first = 10, count = 4 and v = 11, the draws 10, 11 and
    // 12 become 10, 12 and 13.
    if (partner >= v) ++partner;
    double pair = work[v] + work[partner];
    double total = -1;  // the combination's sum, once computed
    auto combinationSum = [&] {
        double sum = 0;
        for (int i = first; i < first + count; ++i) sum += work[i];
        return sum;
    };
    // A pair this small has nothing to share out. The partner is then redrawn from the weights
    // that do carry something, or, if the whole combination is near zero, every weight is set to
    // 1/count.
    if (pair < 1e-5) {
        int taken = 0;
        for (int i = first; i < first + count; ++i)
            if (i != v && work[i] >= 1e-5) weightPicks[taken++] = i;
        total = combinationSum();
        if (total < 1e-5) {
            for (int i = first; i < first + count; ++i) setWeight(i, 1.0 / count);
            pair = 2.0 / count;
            total = 1;
        } else {
            const int pick = drawRandomInt(0, taken - 1);
            if (taken > 0) partner = weightPicks[pick];
            pair = work[v] + work[partner];
        }
    }
    if (pair > 1) {
        // The sum is fixed before the loop, since setWeight changes the very entries it adds up.
        // Weights 0.9, 0.6 and 0.5 sum to 2 and become 0.45, 0.3 and 0.25, so a pair of 1.5
        // shrinks to 0.75.
        if (total < 0) total = combinationSum();
        for (int i = first; i < first + count; ++i) setWeight(i, work[i] / total);
        pair = work[v] + work[partner];
    }

    // Trials move two weights, so an earlier trial of another variable is undone first.
    if (lastTried >= 0 && lastTried != v && lastTried != partner) {
        if (variables[lastTried]->type == positionType)
            evaluator->evaluateMove(lastTried, work[lastTried], -1, 0.0, true, false);
        else
            evaluator->setVariable(lastTried, work[lastTried]);
        lastTried = -1;
    }
    // The search variable is the share of the pair that goes to `v`: for a pair of 0.5, a share of
    // 0.3 tries 0.15 and 0.35.
    auto tryShare = [&](double share, bool, double& value) {
        value = share;
        double score;
        if (firstTrial) {
            firstTrial = false;
            score = scoreWorkWith(v, share * pair, partner, (1 - share) * pair);
        } else {
            score = evaluator->evaluateMove(v, share * pair, partner, (1 - share) * pair, true, false);
        }
        lastTried = v;
        noteTrial(score, v, share * pair, partner, (1 - share) * pair);
        countTrial();
        return score;
    };
    const Probe chosen = goldenSection(0.0, 1.0, 1.0 / resolution, passStopped, tryShare, [] {});
    if (passStopped) return false;
    if (!(workScore - chosen.score > valueTolerance)) {
        // Only the partner is put back here. lastTried still names `v`, so the next trial or
        // commit restores it from `work`.
        evaluator->setVariable(partner, work[partner]);
        return false;
    }
    const double own = chosen.value * pair;
    const double other = (1 - chosen.value) * pair;
    const double score = evaluator->evaluateMove(v, own, partner, other, true, false);
    // The evaluator now holds the accepted split itself, so there is no trial left to undo.
    lastTried = -1;
    bestRecord.committed(score);
    for (auto [i, value] : {std::pair<int, double>{v, own}, {partner, other}}) {
        work[i] = value;
        passBase[i] = value;
    }
    workScore = *passBaseScore = score;
    *passBaseObjective = evaluator->objectiveValue(true);
    *passBaseViolation = evaluator->infeasibilityValue(true);
    followBase();
    countStep();
    return true;
}

// Loads the best plan into `current` and sweeps over all variables until a round changes nothing,
// the rounds are used up or time ends. Without time for a full score it returns before touching
// the plan.
double LocalSearch::cleanSolution(int rounds, double resolution, double stepScale) {
    startPhase(cleanUpUntil);
    if (!bestRecord.holdsPlan()) readStart();
    if (!fullScoreFits()) return currentScore;
    const std::vector<double>& best = bestRecord.plan();
    const double score = fullScore(best.data());
    const double objective = evaluator->objectiveValue(false);
    const double violation = evaluator->infeasibilityValue(false);
    // `current` is about to be overwritten, so the record must stop following it first.
    bestRecord.release(current);
    current = best;
    resetWork(current);
    // The trials use sampled scores, so the sweeps need a sampled base score; the full figures
    // read above go to the record only.
    currentScore = workScore = evaluator->evaluateSolution(best.data(), true, false);
    currentObjective = evaluator->objectiveValue(true);
    bestRecord.setFull(score, objective, violation, evaluator->reportValues());
    bestRecord.setSampled(currentScore, currentObjective);

    for (int c = 0; c < 2; ++c) {
        changed[c].clear();
        unchanged[c].clear();
        for (int i = 0; i < variableCount; ++i) unchanged[c].insert(i);
    }
    syncPermutations(work.data());
    // Without a wait for the full score, the clean-up takes no plan of a higher violation.
    const bool keepsViolation = !bestRecord.defers();
    // Set before beginPass, which already passes it on through followBase.
    baseKeepsViolation = keepsViolation;
    beginPass(&current, &currentScore, &currentObjective, &currentViolation);
    // With counting off, countTrial checks only the deadline, so the sweeps neither stop at the
    // target nor print progress.
    countingTrials = false;

    const double sweepsFrom = clock.seconds();
    bool timeUp = false;
    for (int r = 0; r < rounds && !timeUp; ++r) {
        // Two pairs of sets alternate: round r reads pair c and fills pair x for the next round.
        // If 3 of 10 variables change in round 0, round 1 visits the other 7 first and those 3
        // last.
        const int c = r % 2;
        const int x = 1 - c;
        changed[x].clear();
        unchanged[x].clear();
        shuffleMembers(*visitOrder, unchanged[c]);
        shuffleMembers(*secondOrder, changed[c]);
        for (ShuffleOrder* order : {visitOrder.get(), secondOrder.get()}) {
            for (int k = 0; k < order->count; ++k) {
                timeUp = timeUp || passStopped || clock.seconds() >= cleanUpUntil;
                if (timeUp) break;
                const int v = order->order[k];
                const int type = variables[v]->type;
                double value = 0;
                const double score = type == listType || type == positionType
                                         ? searchList(v, -1, value)
                                         : searchInterval(v, resolution, stepScale, value);
                if (workScore - score > valueTolerance) {
                    acceptChange(v, value);
                    changed[x].insert(v);
                } else {
                    unchanged[x].insert(v);
                }
            }
        }
        if (changed[x].count == 0) break;
    }
    moveSeconds += clock.seconds() - sweepsFrom;
    countingTrials = true;
    baseKeepsViolation = false;
    // A trial better than the sweeps' plan (one a stopped sweep did not take) is their result.
    if (bestRecord.kept() == BestRecord::Kept::noted) takeNotedTrial();
    bool holdsBest = false;
    // raisesViolation costs a full evaluation, so it runs last and only when the sampled score has
    // improved.
    if (currentScore < bestRecord.sampledScore() && (!keepsViolation || !raisesViolation(current))) {
        holdsBest = acceptCurrent();
        newBestEvent();
    }
    bestRecord.forget();
    closeWaiting();
    // The sweeps end on a trial that was not taken: unless `current` became
    // the best, the evaluator holds the best again, which is never worse than
    // the best before the sweeps. A best confirmed just now is held already.
    if (!holdsBest || bestRecord.defers()) {
        const double held = evaluator->evaluateSolution(best.data(), false, false);
        bestRecord.setFull(held, evaluator->objectiveValue(false), evaluator->infeasibilityValue(false),
                           evaluator->reportValues());
    }
    return currentScore;
}

// Leaves the evaluator holding `x`, so a caller that needs another plan there has to score that
// one again.
bool LocalSearch::raisesViolation(const std::vector<double>& x) {
    if (evaluator->numberOfConstraints() == 0) return false;
    evaluator->evaluateSolution(x.data(), false, false);
    return evaluator->infeasibilityValue(false) > bestRecord.violation() + valueTolerance;
}

}  // namespace Corrobane
