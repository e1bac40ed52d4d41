#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vekton_Impl {

class TermWrapper;

// The settings a solve reads and the statistics it leaves: the identity and
// timing of the coordination with other processes, the progress reports,
// the seed, the clean-up pass, an initial solution read from a file, and
// the count of search-target evaluations.
struct SearchSettings {
    // The environment numbered envID in the process, coordinated as process
    // processID of run runID.
    SearchSettings(int envID, int processID, int runID) : envID(envID), processID(processID), runID(runID) {}

    int envID = 0;                          // number of this environment in the process
    int processID = -1;                     // coordinated process id; negative: no coordination
    int runID = 0;                          // coordinated run id
    double initialCoordinationAfter = -1;   // first synchronisation (s); not positive: derived
    double coordinationInterval = 5;        // time between synchronisations (s)
    bool pruneSeeds = false;                // process 1 of a coordinated run also runs the pruning program
    double reportInterval = 50;             // time between progress lines (s)
    std::vector<TermWrapper*> reportTerms;  // terms reported with each progress line
    std::vector<std::string> reportNames;   // their names, parallel to reportTerms
    int seedValue = 12177;                  // the environment's random seed
    bool cleanUp = false;                   // run the clean-up pass after a solve
    int cleanUpRounds = 0;                  // iterations of the clean-up pass
    bool noInitialSolution = true;          // no initial solution is waiting
    std::vector<double> initialSolution;    // one value per decision variable, from a file
    std::int64_t evaluationCount = 0;       // number of search-target evaluations
    std::int64_t fullEvaluationCount = 0;   // evaluations over every future, a repeat of the last one not counted
    double secondsPerEvaluation = 0;        // > 0: a solve's clock counts evaluations, each these seconds
    double secondsPerFullEvaluation = 0;    // and each evaluation over every future these more
    double moveSeconds = 0;                 // seconds the last solve's search spent in moves
};

}  // namespace Vekton_Impl
