#pragma once

#include <cstddef>
#include <vector>

namespace Corrobane {

// A search's record of the best plan it found, and of how sure it is of it.
//
// Invariant: the confirmed best always has a full score over all futures,
// and score(), objective(), violation() and report() are its full ones. The
// best plan, plan(), carries scores of the kind kind() names: full when it
// is the confirmed best itself; sampled when it beat the confirmed best on
// the sampled futures only, while it waits for its full score and the
// confirmed best is kept beside it. Its sampled score, objective and
// violation are always those on the current sample. Without futures a
// sampled score is a full one: the best never waits.
//
// Without futures every evaluated plan has a known full score, and the
// record keeps the best of them beside the best plan: the plan of the
// running pass it follows (the base the pass improves, or the point a walk
// or line search keeps, whose score, objective and violation the search
// keeps in the variables it names), and the best trial of a pass that beat
// every plan known by more than the tolerance (a change of the working plan,
// copied out before that plan changes without taking it). The plan a stop
// keeps, a failure restores and a progress line shows is the best of these
// three. Over futures the passes' plans have sampled scores only, which never
// displace the confirmed best: a pass's plan is offered as a new best when
// the pass ends, and a failure restores the confirmed best.
//
// What a progress line shows of a plan (objective, violation, reported
// values) is of that plan alone: full values for the confirmed best, sampled
// ones, read together while the evaluator held the plan, for the others.
class BestRecord {
public:
    enum class Kind { full, sampled };
    // Which plan a stop keeps: the best, the followed plan, or the noted trial.
    enum class Kept { best, followed, noted };
    // A plan's score, objective and violation.
    struct Scores {
        double score;
        double objective;
        double violation;
    };
    // What a progress line shows of a plan: its objective, violation and reported values.
    struct Shown {
        double objective;
        double violation;
        const std::vector<double>& report;
    };

    // Sizes the record for n variables; `futures`: scores are full only over
    // all futures; `maximizing`: the direction objectives are compared in.
    void prepare(std::size_t n, bool futures, bool maximizing);
    // Starts from plan x, confirmed, its scores set next; nothing is followed or noted.
    void start(const std::vector<double>& x);
    // True once a run or clean-up has read its start.
    bool holdsPlan() const { return started; }

    // The best plan, its sampled score, objective and violation, and their kind.
    const std::vector<double>& plan() const { return best; }
    double sampledScore() const { return bestSampledScore; }
    double sampledObjective() const { return bestSampledObjective; }
    double sampledViolation() const { return bestSampledViolation; }
    Kind kind() const { return bestKind; }
    bool confirmed() const { return bestKind == Kind::full; }
    // Full score, objective, violation and reported values of the confirmed best.
    double score() const { return bestScore; }
    double objective() const { return bestObjective; }
    double violation() const { return bestViolation; }
    const std::vector<double>& report() const { return bestReport; }
    // The confirmed best: plan(), or the plan kept beside a best that waits.
    const std::vector<double>& confirmedPlan() const { return confirmed() ? best : confirmedBest; }

    // Sets the full scores of the confirmed best, which must be plan().
    void setFull(double score, double objective, double violation, std::vector<double> report);
    // Sets the sampled scores of plan() (after a new sample, or with its full ones).
    void setSampled(double score, double objective, double violation);
    void setSampled(double score, double objective);

    // True when a full score and objective beat the confirmed best: a lower
    // score, and, where the confirmed best was feasible on the sample, an
    // objective no worse.
    bool beats(double score, double objective) const;
    // Makes x the confirmed best with its full and sampled scores.
    void takeConfirmed(const std::vector<double>& x, double score, double objective, double violation,
                       std::vector<double> report, double sampledScore, double sampledObjective,
                       double sampledViolation);
    // Makes x the best on its sampled scores; it waits for its full score beside the confirmed best.
    void takeWaiting(const std::vector<double>& x, double sampledScore, double sampledObjective,
                     double sampledViolation);
    // The best that waited is confirmed by its full score, objective, violation and reported values.
    void confirm(double score, double objective, double violation, std::vector<double> report);
    // The best that waited lost to the confirmed best, which is the best again; its sampled scores are set next.
    void dropWaiting();

    // New bests over futures wait while confirmations take more than their share of the run.
    bool defers() const { return deferring; }
    void setDefers(bool defer) { deferring = defer; }

    // Follows plan x of the running pass (without futures; over futures it
    // does nothing), whose score, objective and violation the search keeps at
    // the given places. With `noHigherViolation` it only beats a best whose
    // violation it does not exceed.
    void follow(const std::vector<double>& x, const double* score, const double* objective, const double* violation,
                bool noHigherViolation = false);
    // Stops following x (about to change without its scores), or whatever is followed.
    void release(const std::vector<double>& x);
    void release() { followed = nullptr; }
    // True when x is the followed plan.
    bool follows(const std::vector<double>& x) const { return followed == &x; }
    // True when an exact score and objective beat the best and the followed and noted plans that do.
    bool beatsKept(double score, double objective) const;

    // True when a trial's exact score may be noted: it beats every plan
    // known by more than the tolerance (without futures only).
    bool notes(double score) const;
    // Notes the trial `base` with variable i set to x and, when j >= 0, j set
    // to y, where notes(score) holds and the objective beats the best too;
    // true when it did.
    bool noteTrial(const std::vector<double>& base, int i, double x, int j, double y, double score, double objective,
                   double violation);
    // The working plan of the noted trial changes next: a change committed
    // to it with score `score` that the followed plan takes drops a noted
    // trial no better; otherwise settle().
    void committed(double score);
    // The working plan of a noted trial is about to change: the trial is
    // copied out where it still beats the best and the followed plan, else dropped.
    void settle();

    // Forgets the followed plan and the noted trial (the run that found them has ended).
    void forget();

    // Which plan a stop keeps now, and its scores (the full ones of the best).
    Kept kept() const;
    Scores keptScores() const;
    // The noted trial as a whole plan (only while kept() names it).
    std::vector<double> notedPlan() const;
    // The plan a failure restores: it has a known full score.
    std::vector<double> restorable() const;
    // What a progress line shows of the plan a stop would keep: the followed or noted plan where kept, else
    // the best, in full, or on the sample while it waits.
    Shown shown() const;
    // Where the search writes the reported values of a plan a line may show without its full ones, read
    // while the evaluator held the plan (on the sample, over futures): the best while it waits, the
    // followed plan and the noted trial.
    std::vector<double>& waitingReport() { return bestSampledReport; }
    std::vector<double>& followedReport() { return followedReported; }
    std::vector<double>& notedReport() { return noteReported; }

private:
    bool followedBeats() const;

    bool started = false;
    bool futures = false;
    bool maximizing = false;
    bool deferring = false;
    Kind bestKind = Kind::full;
    std::vector<double> best;
    double bestSampledScore = 0;
    double bestSampledObjective = 0;
    double bestSampledViolation = 0;
    double bestScore = 0;
    double bestObjective = 0;
    double bestViolation = 0;
    std::vector<double> bestReport;
    // The confirmed best and its sampled violation while the best waits, and
    // the waiting best's reported values on the current sample.
    std::vector<double> confirmedBest;
    double confirmedSampledViolation = 0;
    std::vector<double> bestSampledReport;
    // The running pass's plan and its scores, or null.
    const std::vector<double>* followed = nullptr;
    const double* followedScore = nullptr;
    const double* followedObjective = nullptr;
    const double* followedViolation = nullptr;
    bool followedNoHigherViolation = false;
    std::vector<double> followedReported;
    // The noted trial: a change of up to two variables of `noteBase` while
    // that is set, else, when `noted`, the plan copied into `notedCopy`.
    bool noted = false;
    const std::vector<double>* noteBase = nullptr;
    int noteVariables[2] = {-1, -1};
    double noteValues[2] = {0, 0};
    double noteScore = 0;
    double noteObjective = 0;
    double noteViolation = 0;
    std::vector<double> noteReported;
    std::vector<double> notedCopy;
};

}  // namespace Corrobane
