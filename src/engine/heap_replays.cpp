/*
 * Stores replays by layer in shared pools that runs address by offset, and decides how long fold
 * tables hold and whether marking runs pays. The KeptReplays calls after select() work on the
 * layer it chose, and the layers draw on one budget, stepsAll. FoldTables compares what its tables
 * were marked under with what plan() is given, and weighs steps folded against steps marked.
 */
#include "engine/heap_replays.h"

#include <algorithm>

namespace Vekton_Impl {

void KeptReplays::select(int c, const std::vector<int>& depths) {
    const auto at = static_cast<std::size_t>(c);
    if (byLayer.size() <= at) byLayer.resize(at + 1);
    // Taken anew on each call, since the resize may have moved the layers.
    layer = &byLayer[at];
    // A kept replay pops as the heap would while the members pushed have the depths they had.
    if (depths != layer->depths) {
        // Gives the layer's share back before it is cleared: 5 steps and 3 told changes free 11.
        stepsAll -= layer->steps.size() + 2 * layer->told.size();
        *layer = Layer{};
        layer->depths = depths;
    }
}

const KeptReplays::Run* KeptReplays::runFor(std::size_t future, int m) const {
    if (future >= layer->runs.size() || layer->runs[future].member != m) return nullptr;
    return &layer->runs[future];
}

KeptReplays::Steps KeptReplays::openingOf(const Run& run) const {
    const Opening& opening = layer->openings[static_cast<std::size_t>(run.opening)];
    const Step* begin = layer->steps.data() + opening.at;
    return Steps{begin, begin + opening.length};
}

KeptReplays::Steps KeptReplays::stepsOf(const Run& run) const {
    const Step* begin = layer->steps.data() + run.at;
    return Steps{begin, begin + run.length};
}

KeptReplays::Told KeptReplays::toldOf(const Run& run) const {
    return Told{layer->told.data() + run.toldAt, run.toldLength};
}

void KeptReplays::keepTold(Run& run, const int* told, int count) {
    const auto room = static_cast<std::size_t>(count);
    if (run.toldRoom < count) {
        if (stepsAll + 2 * room > stepsMost) {
            run.toldLength = -1;
            return;
        }
        // The new list goes at the end; the run's former room stays counted until the layer is
        // forgotten.
        run.toldAt = layer->told.size();
        run.toldRoom = count;
        layer->told.insert(layer->told.end(), told, told + count);
        stepsAll += 2 * room;
    } else {
        std::copy(told, told + count, layer->told.begin() + static_cast<std::ptrdiff_t>(run.toldAt));
    }
    run.toldLength = count;
}

void KeptReplays::confirm(std::size_t future, const int* told, int count, long reading) {
    Run& run = layer->runs[future];
    const auto kept = layer->told.begin() + static_cast<std::ptrdiff_t>(run.toldAt);
    // A toldLength of -1 never equals count, so a list that found no room earlier is tried again
    // here.
    if (run.toldLength != count || !std::equal(told, told + count, kept)) keepTold(run, told, count);
    run.reading = reading;
}

int KeptReplays::openingFor(const std::vector<Step>& steps, int length) {
    const auto begin = steps.begin();
    std::vector<Opening>& openings = layer->openings;
    for (std::size_t o = 0; o < openings.size(); ++o) {
        if (openings[o].length == length &&
            std::equal(begin, begin + length, layer->steps.begin() + static_cast<std::ptrdiff_t>(openings[o].at)))
            return static_cast<int>(o);
    }
    if (openings.size() == openingsMost || stepsAll + static_cast<std::size_t>(length) > stepsMost) return -1;
    openings.push_back(Opening{layer->steps.size(), length});
    layer->steps.insert(layer->steps.end(), begin, begin + length);
    stepsAll += static_cast<std::size_t>(length);
    return static_cast<int>(openings.size()) - 1;
}

void KeptReplays::keep(std::size_t future, int m, const std::vector<Step>& replay, const int* told, int count,
                       long reading) {
    std::vector<Run>& runs = layer->runs;
    if (future < runs.size() && runs[future].member >= 0 && runs[future].member != m) return;
    // Pops are negative, so the first one ends the opening: 3, 5, ~3, 7 gives an opening of 2
    // steps and a run of 2.
    const auto opened = std::find_if(replay.begin(), replay.end(), [](Step s) { return s < 0; });
    const int opening = openingFor(replay, static_cast<int>(opened - replay.begin()));
    const auto length = static_cast<int>(replay.end() - opened);
    // Measured after openingFor, which may itself have used up some of the budget.
    const bool fits = opening >= 0 && stepsAll + static_cast<std::size_t>(length) <= stepsMost;
    if (future >= runs.size()) {
        if (!fits) return;
        runs.resize(future + 1);
    }
    Run& run = runs[future];
    // Steps that go into room the run already has need no budget. Otherwise the run is disowned,
    // so runFor returns null rather than stale steps, while its room remains for a later replay.
    if (opening < 0 || (run.room < length && !fits)) {
        run.member = -1;
        return;
    }
    std::vector<Step>& steps = layer->steps;
    if (run.room < length) {
        run.at = steps.size();
        run.room = length;
        steps.insert(steps.end(), opened, replay.end());
        stepsAll += static_cast<std::size_t>(length);
    } else {
        std::copy(opened, replay.end(), steps.begin() + static_cast<std::ptrdiff_t>(run.at));
    }
    run.member = m;
    run.opening = opening;
    run.length = length;
    keepTold(run, told, count);
    run.reading = reading;
}

void FoldTables::forget() {
    restartTrial();
    quietAt.clear();
    quietCount.clear();
    quiet.clear();
    tables.clear();
    terms.clear();
    quietAtBefore.clear();
    quietBefore.clear();
    toldBefore.clear();
}

void FoldTables::plan(std::vector<const Term*>& memberTerms, std::vector<int>& tells, std::size_t runs) {
    if (memberTerms != terms || quietAt != quietAtBefore || quiet != quietBefore || tells != toldBefore ||
        tables.size() != runs) {
        tables.assign(runs, FoldTable{});
        restartTrial();
    }
    // The swaps hand the caller the former lists; the needs are copied, as they stay in use.
    terms.swap(memberTerms);
    toldBefore.swap(tells);
    quietAtBefore = quietAt;
    quietBefore = quiet;
}

bool FoldTables::marks() {
    if (pauseLeft > 0) {
        --pauseLeft;
        return false;
    }
    if (markedRuns < trialMarks) return true;
    // With 1600 steps marked over 16 runs, 400 folded steps are enough.
    const bool pays = foldedSteps * stepsPerFold >= markedSteps;
    restartTrial();
    if (pays) return true;
    // Set after restartTrial, which zeroes it; this call is the first of the 240 refused, so 239
    // remain.
    pauseLeft = pausedMarks - 1;
    return false;
}

void FoldTables::restartTrial() {
    markedRuns = 0;
    markedSteps = 0;
    foldedSteps = 0;
    pauseLeft = 0;
}

}  // namespace Vekton_Impl
