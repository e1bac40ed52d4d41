// The search's side of the coordination between processes. The schedule of
// direct coordinations and coordination restarts is kept for every search,
// since its random draws belong to every run. Publishing records, reading
// other processes' records and running the external programs attach to the
// hooks below; a search with a negative process id never goes further than
// the schedule.

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/search_draws.h"

namespace Corrobane {

void LocalSearch::prepareCoordination() {}

void LocalSearch::startExternalPrograms() {}

void LocalSearch::stopCollector() {}

void LocalSearch::publishBest() {}

bool LocalSearch::synchronize(std::vector<double>&, double&, bool, bool) {
    synchronized = true;
    coordinationRestartDue = elapsed() + drawUniformReal(0.5, 1.5) * coordinationInterval;
    return false;
}

bool LocalSearch::coordinateDirectly(double elapsedSeconds, bool& adopted) {
    adopted = false;
    if (processID < 0 || !(elapsedSeconds > coordinationDue)) return false;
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
