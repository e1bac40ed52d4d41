// The search's side of the coordination between processes: the folders and
// files of a coordinated search, the publication of its best solution, the
// adoption of other processes' records and the two external programs that
// process 1 runs. The schedule of direct coordinations and coordination
// restarts is kept for every search, since its random draws belong to every
// run; a search with a negative process id touches no file and starts nothing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/record_files.h"
#include "ZORBELIB/search_draws.h"
#include "core/value.h"

namespace Corrobane {

using DataStructures::valueTolerance;

namespace {

// Objective and violation of "nothing adopted".
constexpr double noRecord = 1e20;

// The id of a record (its word 0, rounded); -1 when it is no int.
int recordId(double word) {
    const double rounded = std::round(word);
    if (!(rounded >= 0 && rounded <= 2147483647.0)) return -1;
    return static_cast<int>(rounded);
}

// Whole seconds of a run's time limit for the collector's command line.
long long wholeSeconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<long long>(std::ceil(std::min(seconds, 1e9)));
}

}  // namespace

void LocalSearch::prepareCoordination() {
    if (processID < 0) return;
    const std::string install = getEnvString("VektonPath");
    if (install.empty())
        throw std::runtime_error(
                "VektonPath is not set: a coordinated process (processID >= 0) keeps its files in "
                "VektonPath/tmp and starts the programs of VektonPath/bin\n");
    paths = CoordinationPaths(install, runID, envID, searchNumber, processID);
    if (processID != 0) {
        seedRandom(static_cast<int>(7LL * std::llabs(static_cast<long long>(processID)) % 100000 + 13776));
        return;
    }
    createDirectoryIfMissing(paths.tmpRoot);
    // The first search of the first environment starts the run afresh.
    if (envID == 1 && searchNumber == 1) removeDirectoryQuietly(paths.runFolder);
    createDirectoryIfMissing(paths.runFolder);
    createDirectoryIfMissing(paths.searchDirectory);
    clearDirectory(paths.searchDirectory);
}

void LocalSearch::startExternalPrograms() {
    if (processID != 1) return;
    const std::string n = intToString(variableCount);
    if (pruneSeeds) {
        std::cout << paths.pruningProgram << " " << "PRUNE IN-FILE: " << paths.inPath << "\n"
                  << "PRUNE IN-FILE: " << n << "\n"
                  << std::flush;
        ExternalProgram pruning(paths.pruningProgram, {paths.inPath, n});
        std::cout << "Waiting for pruning to finish!\n" << std::flush;
        pruning.wait();
        std::cout << "Pruning is finished!\n" << std::flush;
    }
    collector = std::make_unique<ExternalProgram>(
            paths.collectorProgram,
            std::vector<std::string>{paths.searchDirectory, paths.inPath, n, intToString(wholeSeconds(timeLimit))});
}

void LocalSearch::stopCollector(bool terminate) {
    if (!collector) return;
    if (terminate)
        collector->terminate();
    else
        collector->leaveRunning();
    collector.reset();
}

void LocalSearch::publishBest() {
    record[0] = static_cast<double>(publicationCount);
    const std::vector<double>& best = bestRecord.confirmedPlan();
    std::copy(best.begin(), best.end(), record.begin() + 1);
    record[variableCount + 1] = bestRecord.violation();
    record[variableCount + 2] = evaluator->isMaximizing() ? -bestRecord.objective() : bestRecord.objective();
    writeDoublesFile(record.data(), static_cast<long long>(record.size()), paths.outPath);
    ++publicationCount;
}

bool LocalSearch::checkSolution(const double values[]) {
    for (int i = 0; i < variableCount; ++i) {
        const Variable& var = *variables[i];
        const double value = values[i];
        // Written so that a value that is not a number fails too.
        if (!(value <= var.upper + valueTolerance && value >= var.lower - valueTolerance)) {
            std::cout << "1: " << i << " " << var.type << " " << var.lower << " " << var.upper << " " << value
                      << "\n";
            return false;
        }
        if (var.type != continuousType && var.type != weightType &&
            std::fabs(value - std::round(value)) > valueTolerance) {
            std::cout << "2: " << i << " " << var.type << " " << value << "\n";
            return false;
        }
        if (var.type == listType &&
            std::none_of(var.values.begin(), var.values.end(), [value](std::int64_t allowed) {
                return std::fabs(value - static_cast<double>(allowed)) <= valueTolerance;
            }))
            return false;
    }
    return evaluator->permutationsValid(values);
}

bool LocalSearch::wasSeen(int id) const {
    for (long long k = 0; k < seenRecordCount; ++k)
        if (seenRecordIds.data[k] == id) return true;
    return false;
}

bool LocalSearch::synchronize(std::vector<double>& x, double& xScore, bool republish, bool skipSeen) {
    synchronized = true;
    coordinationRestartDue = elapsed() + drawUniformReal(0.5, 1.5) * coordinationInterval;
    if (processID < 0) return false;

    const int n = variableCount;
    const double s = evaluator->isMaximizing() ? -1 : 1;
    const bool feasibility = evaluator->inFeasibilityPhase();
    const int compared = feasibility ? n + 1 : n + 2;
    const double bestViolation = bestRecord.violation();
    const double bestObjective = bestRecord.objective();
    const double own = feasibility ? bestViolation : s * bestObjective;

    records.clear();
    readDoubleRecords(records, n + 3, paths.inPath);

    double reference = own;
    for (const std::vector<double>& r : records)
        if (feasibility || r[n + 1] < valueTolerance) reference = std::min(reference, r[compared]);

    const std::vector<double>* kept = nullptr;
    for (const std::vector<double>& r : records) {
        if (!feasibility && !(r[n + 1] < valueTolerance)) continue;
        if (republish && r[compared] > reference + valueTolerance) continue;
        if (skipSeen && wasSeen(recordId(r[0]))) continue;
        if (kept == nullptr ? !std::isnan(r[compared]) : r[compared] < (*kept)[compared]) kept = &r;
    }

    bool adopted = false;
    double adoptedObjective = noRecord;
    double adoptedViolation = noRecord;
    std::vector<double> adoptedReport;
    if (kept != nullptr && !(republish && own <= (*kept)[compared])) {
        seenRecordIds.at(seenRecordCount++) = recordId((*kept)[0]);
        if (checkSolution(kept->data() + 1)) {
            bestRecord.release(x);
            std::copy(kept->begin() + 1, kept->begin() + 1 + n, x.begin());
            xScore = fullScore(x.data());
            adoptedObjective = evaluator->objectiveValue(false);
            adoptedViolation = evaluator->infeasibilityValue(false);
            adoptedReport = evaluator->reportValues();
            adopted = true;
        }
    }

    // The own best goes out again unless the others already know it or hold
    // something better. With nothing adopted, the adopted objective counts as
    // the worst in the search's direction.
    if (!bestShared && republish) {
        const bool ownAtLeastAsGood =
                feasibility ? bestViolation <= adoptedViolation + valueTolerance
                            : bestViolation < valueTolerance &&
                                      (!adopted || s * adoptedObjective + valueTolerance >= s * bestObjective);
        if (ownAtLeastAsGood) {
            publishBest();
            bestShared = true;
        }
    }

    if (adopted && (feasibility ? adoptedViolation < bestViolation
                                : s * bestObjective > s * adoptedObjective && adoptedViolation < valueTolerance)) {
        const double sampled = evaluator->evaluateSolution(x.data(), true, false);
        const double sampledObjective = evaluator->objectiveValue(true);
        bestRecord.takeConfirmed(x, xScore, adoptedObjective, adoptedViolation, std::move(adoptedReport), sampled,
                                 sampledObjective, evaluator->infeasibilityValue(true));
        newBestEvent();
        bestShared = true;
        updateStatistics();
    }
    return adopted;
}

bool LocalSearch::coordinateDirectly(double elapsedSeconds, bool& adopted) {
    adopted = false;
    // Without time for the full score of an adopted record, the
    // synchronisation that closes the run comes first.
    if (processID < 0 || !(elapsedSeconds > coordinationDue) || !fullScoreFits()) return false;
    coordinationDue = elapsedSeconds + drawUniformReal(0.5, 1.5) * restartSpacing;
    adopted = synchronize(current, currentScore, true, false);
    if (!adopted) return false;
    currentScore = evaluator->evaluateSolution(current.data(), true, false);
    for (int i = 0; i < variableCount; ++i)
        if (variables[i]->type == listType) variables[i]->valuesCopy = variables[i]->values;
    evaluator->applyCategoricalRemovals();
    if (targetReached()) return true;
    currentObjective = evaluator->objectiveValue(true);
    updateStatistics();
    return false;
}

bool LocalSearch::coordinationRestartIsDue(double elapsedSeconds) const {
    return processID >= 0 && elapsedSeconds >= coordinationRestartDue;
}

void LocalSearch::resetCoordinationSchedule(double elapsedSeconds) {
    coordinationRestartDue = elapsedSeconds + initialCoordinationAfter;
    coordinationDue = coordinationRestartDue + drawUniformReal(0.5, 1.5) * restartSpacing;
    synchronized = false;
}

}  // namespace Corrobane
