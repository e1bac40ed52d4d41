/*
 * Decides which plan of a search counts as its best, where a lower score wins and the objective
 * can veto. A run calls prepare, then start, then sets the scores, since start leaves the old ones
 * in place. Over futures a plan can enter through takeWaiting and leave that state through confirm
 * or dropWaiting. Without futures the followed plan and the noted trial compete with the best by
 * address, not by copy; kept picks among the three, and the scores, the restored plan and the
 * progress line all follow its choice.
 */
#include "ZORBELIB/best_record.h"

#include <utility>

#include "core/value.h"

namespace Corrobane {

using DataStructures::valueTolerance;

void BestRecord::prepare(std::size_t n, bool futures_, bool maximizing_) {
    futures = futures_;
    maximizing = maximizing_;
    best.resize(n);
    if (futures) confirmedBest.resize(n);
}

void BestRecord::start(const std::vector<double>& x) {
    started = true;
    bestKind = Kind::full;
    followed = nullptr;
    noted = false;
    noteBase = nullptr;
    best = x;
}

void BestRecord::setFull(double score, double objective, double violation, std::vector<double> report) {
    bestScore = score;
    bestObjective = objective;
    bestViolation = violation;
    bestReport = std::move(report);
}

void BestRecord::setSampled(double score, double objective, double violation) {
    setSampled(score, objective);
    bestSampledViolation = violation;
}

void BestRecord::setSampled(double score, double objective) {
    bestSampledScore = score;
    bestSampledObjective = objective;
}

bool BestRecord::beats(double score, double objective) const {
    if (score >= bestScore) return false;
    // While a best waits, bestSampledViolation belongs to that plan, so the confirmed best's own
    // value comes from the saved field.
    const double feasibleOnSample = confirmed() ? bestSampledViolation : confirmedSampledViolation;
    if (!(feasibleOnSample < 0.01)) return true;
    const double sense = maximizing ? -1 : 1;
    // With the confirmed best feasible, a lower score is not enough. When maximizing with a best
    // objective of 10, a plan at 9 gives -9 <= -10 and is refused.
    return sense * objective - valueTolerance <= sense * bestObjective;
}

void BestRecord::takeConfirmed(const std::vector<double>& x, double score, double objective, double violation,
                               std::vector<double> report, double sampledScore, double sampledObjective,
                               double sampledViolation) {
    best = x;
    bestKind = Kind::full;
    setFull(score, objective, violation, std::move(report));
    setSampled(sampledScore, sampledObjective, sampledViolation);
}

void BestRecord::takeWaiting(const std::vector<double>& x, double sampledScore, double sampledObjective,
                             double sampledViolation) {
    // Only a confirmed best is set aside. If one already waits, it is overwritten and
    // confirmedBest keeps the plan that has full scores.
    if (confirmed()) {
        std::swap(confirmedBest, best);
        confirmedSampledViolation = bestSampledViolation;
    }
    best = x;
    bestKind = Kind::sampled;
    setSampled(sampledScore, sampledObjective, sampledViolation);
}

void BestRecord::confirm(double score, double objective, double violation, std::vector<double> report) {
    bestKind = Kind::full;
    setFull(score, objective, violation, std::move(report));
}

void BestRecord::dropWaiting() {
    if (confirmed()) return;
    std::swap(best, confirmedBest);
    bestKind = Kind::full;
    // beats reads this violation once the best is confirmed again; the sampled score and objective
    // still belong to the dropped plan until setSampled runs.
    bestSampledViolation = confirmedSampledViolation;
}

void BestRecord::follow(const std::vector<double>& x, const double* score, const double* objective,
                        const double* violation, bool noHigherViolation) {
    if (futures) return;
    // Only addresses are stored, so the plan and its three values must outlive the following, and
    // later changes to them count at once.
    followed = &x;
    followedScore = score;
    followedObjective = objective;
    followedViolation = violation;
    followedNoHigherViolation = noHigherViolation;
}

void BestRecord::release(const std::vector<double>& x) {
    if (followed == &x) followed = nullptr;
}

bool BestRecord::followedBeats() const {
    if (followed == nullptr) return false;
    if (followedNoHigherViolation && *followedViolation > bestViolation + valueTolerance) return false;
    return beats(*followedScore, *followedObjective);
}

bool BestRecord::beatsKept(double score, double objective) const {
    if (!beats(score, objective)) return false;
    switch (kept()) {
        case Kept::followed:
            return score < *followedScore;
        case Kept::noted:
            return score < noteScore;
        default:
            return true;
    }
}

bool BestRecord::notes(double score) const {
    if (futures || !(score < bestScore - valueTolerance)) return false;
    return kept() == Kept::best || score < keptScores().score - valueTolerance;
}

bool BestRecord::noteTrial(const std::vector<double>& base, int i, double x, int j, double y, double score,
                           double objective, double violation) {
    if (!beats(score, objective)) return false;
    noted = true;
    // The trial is base plus at most two changes, so base must stay as it is until committed or
    // settle has run. An earlier note is replaced without comparison.
    noteBase = &base;
    noteVariables[0] = i;
    noteValues[0] = x;
    noteVariables[1] = j;
    noteValues[1] = y;
    noteScore = score;
    noteObjective = objective;
    noteViolation = violation;
    return true;
}

void BestRecord::committed(double score) {
    if (!noted || noteBase == nullptr) return;
    // With a note at 5, a commit at 4 drops it, while a commit at 6 has settle copy it out before
    // base changes.
    if (score <= noteScore)
        noted = false;
    else
        settle();
}

void BestRecord::settle() {
    if (!noted || noteBase == nullptr) return;
    if (kept() != Kept::noted) {
        noted = false;
        return;
    }
    // The copy must come before noteBase is cleared, because notedPlan builds from the base only
    // while that is set.
    notedCopy = notedPlan();
    noteBase = nullptr;
}

void BestRecord::forget() {
    followed = nullptr;
    noted = false;
    noteBase = nullptr;
}

BestRecord::Kept BestRecord::kept() const {
    Kept k = Kept::best;
    double score = bestScore;
    if (followedBeats() && *followedScore < score) {
        k = Kept::followed;
        score = *followedScore;
    }
    // Strict comparisons settle ties for the best first, then the followed plan. beats is asked
    // again because the best may have changed since the note.
    if (noted && noteScore < score && beats(noteScore, noteObjective)) k = Kept::noted;
    return k;
}

BestRecord::Scores BestRecord::keptScores() const {
    switch (kept()) {
        case Kept::followed:
            return {*followedScore, *followedObjective, *followedViolation};
        case Kept::noted:
            return {noteScore, noteObjective, noteViolation};
        default:
            return {bestScore, bestObjective, bestViolation};
    }
}

std::vector<double> BestRecord::notedPlan() const {
    if (noteBase == nullptr) return notedCopy;
    std::vector<double> x = *noteBase;
    for (int k = 0; k < 2; ++k)
        if (noteVariables[k] >= 0) x[noteVariables[k]] = noteValues[k];
    return x;
}

std::vector<double> BestRecord::restorable() const {
    switch (kept()) {
        case Kept::followed:
            return *followed;
        case Kept::noted:
            return notedPlan();
        default:
            // A waiting best is passed over here, as it has only sampled scores.
            return confirmedPlan();
    }
}

BestRecord::Shown BestRecord::shown() const {
    switch (kept()) {
        case Kept::followed:
            return {*followedObjective, *followedViolation, followedReported};
        case Kept::noted:
            return {noteObjective, noteViolation, noteReported};
        default:
            if (confirmed()) return {bestObjective, bestViolation, bestReport};
            return {bestSampledObjective, bestSampledViolation, bestSampledReport};
    }
}

}  // namespace Corrobane
