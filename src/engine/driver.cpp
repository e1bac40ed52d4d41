// The optimisation driver. A solve with constraints runs in two phases: the
// feasibility phase minimises the total violation until it falls below
// feasibleViolation; the bound phase then minimises the sum of a bound term
// and the total violation, where the bound term scores the objective against
// a mutable bound that follows every better objective the search finds.
// Without constraints one search minimises the objective (negated when
// maximising) with the user's bound as its target.
#include "engine/env.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/clock.h"
#include "ZORBELIB/local_search.h"
#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "core/binary.h"
#include "core/mutable_data.h"
#include "core/unary.h"
#include "core/violation.h"
#include "core/zorbe_variable.h"
#include "engine/future_columns.h"
#include "engine/propagation_traces.h"
#include "model/frame.h"

namespace Vekton_Impl {

namespace {

// A total violation below this counts as feasible.
constexpr double feasibleViolation = 0.001;
// The bound phase ends once the objective is this close to the user's bound.
constexpr double boundReached = 1e-7;
// Opcodes of the terms the driver builds.
constexpr int negationOpcode = 0;
constexpr int boundScoreOpcode = 19;

double valueOf(const TermWrapper* handle) { return handle->main->current.toDouble(); }

// The value the bound term takes once the objective is `gap` better than the
// bound it holds, as a target for the search, never below -0.5858.
double boundPhaseGoal(double gap) {
    if (gap < 1e-8) return 0;
    return std::max(-0.0005 * belowBoundScore(gap), -0.5858);
}

// Frees the parameter models of a solve however the solve ends.
class ParameterModelsGuard {
public:
    explicit ParameterModelsGuard(Env& env) : env(env) { env.createParameterModels(); }
    ~ParameterModelsGuard() { env.deleteParameterModels(); }
    ParameterModelsGuard(const ParameterModelsGuard&) = delete;
    ParameterModelsGuard& operator=(const ParameterModelsGuard&) = delete;

private:
    Env& env;
};

}  // namespace

// The clock of one solve. Its runs search until the limit; a run stops its
// passes early enough that the full score confirming its best can still
// start before the limit, and the last full score, which makes the returned
// values true, may come on top of it. The work of a run outside its own
// limit (reading its start, its closing scores) is measured, and a later run
// is given the time left less that work; it starts only when that time holds
// more than runs typically take to read their start and close (one run
// stretched by the machine does not end the phase). So the solve
// returns within the limit and one full evaluation whatever the size of the
// model or the number of futures. A limit of 0 or less, like one too short for anything
// but the start's evaluation, runs no search.
class SolveClock {
public:
    SolveClock(Corrobane::WorkClock clock, double limit) : clock(clock), start(clock.seconds()), limit(limit) {}

    // Seconds since the solve started.
    double elapsed() const { return clock.seconds() - start; }
    // Seconds the next run may search.
    double runLimit() const { return limit - elapsed() - overrunSeconds; }
    // True while the limit leaves time for a run: for the first, any; for a
    // later one, more than runs typically take to read their start and close.
    bool allowsRun(const Corrobane::LocalSearch& search) const {
        return limit > 0 && runLimit() > search.runFrameSeconds();
    }
    // Seconds on `clock` at which a clean-up sweep must stop.
    double cleanUpUntil() const { return start + std::max(limit, 0.0); }

    // Runs the search with what is left and measures how far it overran.
    double run(Corrobane::LocalSearch& search, double target, bool resume) {
        const double given = runLimit();
        const double before = clock.seconds();
        const double score = search.run(given, target, resume);
        overrunSeconds = std::max(overrunSeconds, clock.seconds() - before - std::max(given, 0.0));
        return score;
    }
    // Evaluates the start over all futures, timing it as the search's first full score.
    void evaluateStart(Corrobane::LocalSearch& search, const std::function<void()>& evaluate) {
        const double before = clock.seconds();
        evaluate();
        search.timedStartScore(clock.seconds() - before);
    }

    const Corrobane::WorkClock clock;  // what the solve and its searches measure time with
    const double start;                // seconds on `clock` at the start of the solve
    const double limit;                // the solve's time limit in seconds

private:
    double overrunSeconds = 0;  // longest time a run took past the limit it was given
};

TermWrapper* Env::infeasibilityTerm() { return aggregate(Vekton::Sum, constraints); }

std::vector<std::string> Env::infeasibleConstraintNames() const {
    std::vector<std::string> names;
    if (status != Vekton::infeasibleSolution) return names;
    for (std::size_t k = 0; k < constraints.size(); ++k)
        if (!constraints[k]->main->current.lessThanOne()) names.push_back(constraintNames.of(k));
    return names;
}

TermWrapper* Env::objectiveBound(TermWrapper* target, const DataStructures::Value& bound, bool maximize) {
    if (!target->main->deterministic)
        throw std::runtime_error(
            "Optimizing a term that fluctuates over different futures. Please use an aggregated term as "
            "optimization target\n");
    FactoryScope scope(*this);
    TermWrapper* holder = buildMirrored(this, {}, 1, [&bound](Env* in, const std::vector<Term*>&) -> Term* {
        return new MutableData(in, 0, 0, bound);
    });
    const std::vector<TermWrapper*> sides =
        maximize ? std::vector<TermWrapper*>{holder, target} : std::vector<TermWrapper*>{target, holder};
    TermWrapper* score = buildMirrored(this, sides, 1, [](Env* in, const std::vector<Term*>& terms) -> Term* {
        return new Binary(in, boundScoreOpcode, terms[0], terms[1]);
    });
    scope.commit();
    objectiveBounds.push_back(ObjectiveBound{score, holder});
    return score;
}

TermWrapper* Env::setMinimizeTarget(TermWrapper* target, const DataStructures::Value& bound) {
    return objectiveBound(target, bound, false);
}

TermWrapper* Env::setMaximizeTarget(TermWrapper* target, const DataStructures::Value& bound) {
    return objectiveBound(target, bound, true);
}

TermWrapper* Env::unconstrainedSearchTarget(bool maximize) {
    if (maximize)
        return buildMirrored(this, {objective}, 1, [](Env* in, const std::vector<Term*>& terms) -> Term* {
            return new Unary(in, negationOpcode, terms[0]);
        });
    auto* shared = new TermWrapper(this);
    shared->main = objective->main;
    shared->shareScenario(*objective);
    return shared;
}

void Env::moveBound(double value) {
    const DataStructures::Value bound(value, 0);
    TermWrapper* holder = objectiveBounds.back().holder;
    static_cast<MutableData*>(holder->main)->setValue(bound);
    if (scenarioEnv != nullptr) static_cast<MutableData*>(holder->scenarioTerm(0))->setValue(bound);
}

void Env::reseedForSolve() {
    if (processID < 0) {
        seed(seedValue);
        return;
    }
    // Repeated solves keep raising the seed; it wraps around like a 32-bit
    // unsigned sum instead of overflowing.
    const std::uint32_t raised = static_cast<std::uint32_t>(seedValue) + 7u * static_cast<std::uint32_t>(processID);
    seed(static_cast<int>(raised));
}

double Env::optimize(double timeLimit, DataStructures::Value bound, bool maximize) {
    // Marks the solve as running until it ends, however it ends; then the
    // propagation traces and the futures' columns its moves kept are freed.
    struct RunningSolve {
        explicit RunningSolve(Env& env) : env(env) { ++env.runningSolves; }
        ~RunningSolve() {
            --env.runningSolves;
            // Columns turned off (to compare paths) hold nothing and stay off.
            if (env.futureColumns != nullptr && env.futureColumns->enabled) env.futureColumns.reset();
            if (env.scenarioEnv != nullptr) env.scenarioEnv->traces->release();
        }
        Env& env;
    } running(*this);
    // What the solve makes outside build scopes (penalty weights, the shared
    // search target) is stored with the rest of the environment's objects.
    ArenaScope storage(objectArena.get());
    failureNotes.clear();
    recomputeWhereFailed();
    reseedForSolve();
    const bool constrained = !constraints.empty();
    double firstCoordination = initialCoordinationAfter > 0
                                       ? initialCoordinationAfter
                                       : std::min(4 * coordinationInterval, std::round(timeLimit / 20));
    if (!constrained) firstCoordination = std::trunc(firstCoordination);

    // The terms this solve builds for its search are retired when it ends,
    // however it ends: later moves and solves then no longer evaluate them.
    struct SolveTermsRetirement {
        Env& env;
        ~SolveTermsRetirement() {
            for (TermWrapper* handle : env.solveTerms) env.retire(handle);
            env.solveTerms.clear();
        }
    } retirement{*this};
    boundTerm = nullptr;
    minimizing = !maximize;
    ParameterModelsGuard models(*this);
    searchRecords.assign(searchVariables.begin(), searchVariables.end());
    const Corrobane::WorkClock workClock{secondsPerEvaluation > 0 ? &evaluationCount : nullptr,
                                         secondsPerEvaluation, &fullEvaluationCount, secondsPerFullEvaluation};
    SolveClock clock(workClock, timeLimit);
    keptEvaluation.forget();  // the model may have changed since the last solve
    moveSeconds = 0;

    totalViolation = nullptr;  // no violation of an earlier solve reaches this one
    if (constrained) {
        totalViolation = searchTarget = infeasibilityTerm();
        solveTerms.push_back(totalViolation);
        feasibilityPhase = true;
    } else {
        searchTarget = boundTerm = unconstrainedSearchTarget(maximize);
        if (maximize) solveTerms.push_back(searchTarget);  // else it is the objective itself
    }
    allocateChangeStacks();

    Corrobane::LocalSearch search(static_cast<int>(variableTerms.size()), searchRecords.data(), this,
                                  parameterModels.data(), reportInterval, reportNames, firstCoordination,
                                  coordinationInterval, envID, processID, runID, pruneSeeds);
    search.clock = workClock;
    // A solve that fails leaves the best assignment it found with a known
    // full score (the start, before the search has read one), every term
    // recomputed at it; the first failure is the one reported.
    struct FailedStepUndo {
        Env& env;
        const Corrobane::LocalSearch& search;
        const int failures = std::uncaught_exceptions();
        ~FailedStepUndo() {
            if (std::uncaught_exceptions() == failures) return;
            const Corrobane::BestRecord& best = search.best();
            try {
                env.restoreAssignment(best.holdsPlan() ? best.restorable() : env.assignment());
            } catch (...) {
                // Only the copy of the start can fail (no memory); the values stay as they are.
            }
        }
    } undo{*this, search};

    const bool hasVariables = !variableTerms.empty();
    clock.evaluateStart(search, [&] {
        if (!noInitialSolution && initialSolution.size() == variableTerms.size()) {
            evaluateSolution(initialSolution.data(), false, true);
            if (hasVariables) noInitialSolution = true;
        } else {
            evaluateTarget(false, true);
        }
    });
    const double userBound = bound.toDouble();

    bool feasible = true;
    if (hasVariables) {
        if (!constrained) {
            if (clock.allowsRun(search)) clock.run(search, maximize ? -userBound : userBound, false);
        } else {
            if (!(valueOf(searchTarget) < feasibleViolation)) {
                if (clock.allowsRun(search)) clock.run(search, feasibleViolation, false);
                feasible = valueOf(searchTarget) < feasibleViolation;
            }
            if (feasible) tightenBound(search, clock, userBound, objectiveValue(false), maximize);
        }
        if (feasible && cleanUp) {
            search.cleanUpUntil = clock.cleanUpUntil();
            search.cleanSolution(cleanUpRounds, 10000, 2.0);
        }
    }
    moveSeconds = search.moveSeconds;
    // The kept values are made true once, at the end: the verdicts read them.
    const double obj = freshObjective();
    if (!hasVariables)
        status = !constrained || valueOf(searchTarget) < feasibleViolation ? Vekton::optimal
                                                                            : Vekton::infeasibleProblem;
    else if (!feasible)
        status = Vekton::infeasibleSolution;
    else
        status = (maximize ? obj >= userBound : obj <= userBound) ? Vekton::bounded : Vekton::timeout;

    // An objective left undefined by a linear program without solution is no result.
    if (objective->main->current.undefined) status = Vekton::infeasibleSolution;
    searchTarget = nullptr;
    const std::vector<std::string> names = infeasibleConstraintNames();
    if (!names.empty()) {
        std::cout << "The following constraints are infeasible:\n";
        for (const std::string& name : names) std::cout << name << "\n" << std::flush;
    }
    return obj;
}

double Env::freshObjective() {
    refreshValues();
    return objectiveValue(false);
}

double Env::tightenBound(Corrobane::LocalSearch& search, SolveClock& clock, double userBound, double obj,
                         bool maximize) {
    feasibilityPhase = false;
    objectiveBounds.clear();
    boundTerm = objectiveBound(objective, DataStructures::Value(obj, 0), maximize);
    solveTerms.push_back(boundTerm);
    searchTarget = aggregate(Vekton::Sum, {boundTerm, searchTarget});
    solveTerms.push_back(searchTarget);
    allocateChangeStacks();
    for (;;) {
        if (!clock.allowsRun(search)) break;
        if (maximize ? !(userBound > obj + boundReached) : !(obj > userBound + boundReached)) break;
        const double gap = std::max(maximize ? userBound - obj : obj - userBound, 0.0);
        search.timeOffset = clock.elapsed();
        const double score = clock.run(search, boundPhaseGoal(gap), true);
        obj = objectiveValue(false);
        if (score < 0) moveBound(obj);
    }
    return obj;
}

}  // namespace Vekton_Impl
