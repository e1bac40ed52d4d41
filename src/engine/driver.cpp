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

// The clock of one solve. The work after a search run (the run's closing
// evaluations, then the refresh of every kept value) is not held to the
// run's limit, and on a large model it costs as much as a full evaluation:
// each run is given the time left less that work as last measured, so that
// the solve returns about on time whatever the size of the model.
class SolveClock {
public:
    explicit SolveClock(double limit) : start(Corrobane::wallClockSeconds()), limit(limit) {}

    // Seconds since the solve started.
    double elapsed() const { return Corrobane::wallClockSeconds() - start; }
    // Seconds the next run may search.
    double runLimit() const { return limit - elapsed() - refreshSeconds - closingSeconds; }
    // True unless the limit is positive and too short for one more run and
    // the work after it (a limit of 0 or less still runs once).
    bool allowsRun() const { return limit <= 0 || runLimit() > 0; }
    // Wall-clock seconds at which a clean-up sweep must stop so that the
    // refresh after it ends within the limit plus a tenth.
    double cleanUpUntil() const { return start + 1.1 * limit - refreshSeconds; }

    // Runs the search with what is left and measures how far it overran.
    double run(Corrobane::LocalSearch& search, double target, bool resume) {
        const double given = runLimit();
        const double before = Corrobane::wallClockSeconds();
        const double score = search.run(given, target, resume);
        closingSeconds = std::max(closingSeconds, Corrobane::wallClockSeconds() - before - std::max(given, 0.0));
        return score;
    }
    // The objective after refreshing every value, timing the refresh. Before
    // any run, the closing work is taken to cost what the refresh cost.
    double freshObjective(Env& env) {
        const double before = Corrobane::wallClockSeconds();
        const double obj = env.freshObjective();
        refreshSeconds = Corrobane::wallClockSeconds() - before;
        if (!closingEstimated) closingSeconds = std::max(closingSeconds, refreshSeconds);
        closingEstimated = true;
        return obj;
    }

    const double start;  // wall-clock seconds at the start of the solve
    const double limit;  // the solve's time limit in seconds

private:
    double refreshSeconds = 0;      // duration of the last refresh
    double closingSeconds = 0;      // longest overrun of a run past its limit
    bool closingEstimated = false;  // the first refresh has estimated closingSeconds
};

TermWrapper* Env::infeasibilityTerm() { return aggregate(Vekton::Sum, constraints); }

std::vector<std::string> Env::infeasibleConstraintNames() const {
    std::vector<std::string> names;
    if (status != Vekton::infeasibleSolution) return names;
    for (std::size_t k = 0; k < constraints.size(); ++k)
        if (!constraints[k]->main->current.lessThanOne()) names.push_back(constraintName(k));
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
    objectiveBounds.push_back(score);
    boundHolders.push_back(holder);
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
    shared->scenarioTerms = objective->scenarioTerms;
    return shared;
}

void Env::moveBound(double value) {
    const DataStructures::Value bound(value, 0);
    TermWrapper* holder = boundHolders.back();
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
    // Marks the solve as running until it ends, however it ends.
    struct RunningSolve {
        explicit RunningSolve(Env& env) : env(env) { ++env.runningSolves; }
        ~RunningSolve() { --env.runningSolves; }
        Env& env;
    } running(*this);
    // What the solve makes outside build scopes (penalty weights, the shared
    // search target) is stored with the rest of the environment's objects.
    ArenaScope storage(objectArena.get());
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
    std::vector<Corrobane::Variable*> records(searchVariables.begin(), searchVariables.end());
    SolveClock clock(timeLimit);

    if (constrained) {
        totalViolation = searchTarget = infeasibilityTerm();
        solveTerms.push_back(totalViolation);
        feasibilityPhase = true;
    } else {
        searchTarget = boundTerm = unconstrainedSearchTarget(maximize);
        if (maximize) solveTerms.push_back(searchTarget);  // else it is the objective itself
    }
    allocateChangeStacks();

    Corrobane::LocalSearch search(static_cast<int>(variableTerms.size()), records.data(), this,
                                  parameterModels.data(), reportInterval, reportNames, firstCoordination,
                                  coordinationInterval, envID, processID, runID, pruneSeeds);

    const bool hasVariables = !variableTerms.empty();
    if (!noInitialSolution && initialSolution.size() == variableTerms.size()) {
        evaluateSolution(initialSolution.data(), false, true);
        if (hasVariables) noInitialSolution = true;
    } else {
        evaluateTarget(false, true);
    }
    double obj = clock.freshObjective(*this);
    const double userBound = bound.toDouble();

    if (!hasVariables) {
        status = !constrained || valueOf(searchTarget) < feasibleViolation ? Vekton::optimal
                                                                            : Vekton::infeasibleProblem;
    } else {
        bool feasible = true;
        if (!constrained) {
            if (clock.allowsRun()) {
                clock.run(search, maximize ? -userBound : userBound, false);
                obj = clock.freshObjective(*this);
            }
        } else {
            if (!(valueOf(searchTarget) < feasibleViolation)) {
                if (clock.allowsRun()) {
                    clock.run(search, feasibleViolation, false);
                    obj = clock.freshObjective(*this);
                }
                feasible = valueOf(searchTarget) < feasibleViolation;
                if (!feasible) status = Vekton::infeasibleSolution;
            }
            if (feasible) obj = tightenBound(search, clock, userBound, obj, maximize);
        }
        if (feasible) {
            if (cleanUp) {
                search.cleanUpUntil = clock.cleanUpUntil();
                search.cleanSolution(cleanUpRounds, 10000, 2.0);
                obj = freshObjective();
            }
            status = (maximize ? obj >= userBound : obj <= userBound) ? Vekton::bounded : Vekton::timeout;
        }
    }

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
    boundHolders.clear();
    boundTerm = objectiveBound(objective, DataStructures::Value(obj, 0), maximize);
    solveTerms.push_back(boundTerm);
    searchTarget = aggregate(Vekton::Sum, {boundTerm, searchTarget});
    solveTerms.push_back(searchTarget);
    allocateChangeStacks();
    for (;;) {
        if (clock.runLimit() <= 0) break;
        if (maximize ? !(userBound > obj + boundReached) : !(obj > userBound + boundReached)) break;
        const double gap = std::max(maximize ? userBound - obj : obj - userBound, 0.0);
        search.timeOffset = clock.elapsed();
        const double score = clock.run(search, boundPhaseGoal(gap), true);
        obj = clock.freshObjective(*this);
        if (score < 0) moveBound(obj);
    }
    return obj;
}

}  // namespace Vekton_Impl
