#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vekton_Impl {

class Term;

// What a block of futures keeps of the order in which the dirty heap pops,
// beside the runs the heap itself records (DirtyHeap).
//
// A future's propagation replayed up to one member's depth is kept for the
// next full evaluation of that future: the heap pops by the depths pushed
// and the places of the pops alone, so that evaluation takes the kept pops
// in turn instead of sifting, as long as each push is the kept one, and
// replays afresh on the heap where one is not. The pushes before a replay's
// first pop (the data's tellings, which many futures share) are kept once
// as one of the layer's openings.
//
// Beside its steps, a replay keeps the changes it told the member, in
// order, and the reading of the block's replayed moves (ReplayedMoves) it
// last replayed under: a later replay that reads all as there takes them.
//
// Call order: select(layer, depths) when a layer is planned, then for each
// replayed future runFor(...) and, where the kept run does not serve,
// keep(...) with the replay's steps; where it serves, confirm(...).
class KeptReplays {
public:
    // A step as kept: the push of member c as c, its pop as ~c. Members are
    // numbered in 15 bits, so plans of more members keep no replays.
    using Step = std::int16_t;
    static constexpr std::size_t membersMost = 32767;
    // The steps kept for all layers' futures at most (64 MiB): a replay beyond them is not kept.
    static constexpr std::size_t stepsMost = std::size_t{1} << 25;
    // The openings kept at most, by layer.
    static constexpr std::size_t openingsMost = 16;

    // A future's replay for one member: its opening, and its steps from the
    // first pop in the layer's steps from `at`, in room for `room` of them.
    struct Run {
        int member = -1;  // the member replayed for, or -1 for none
        int opening = -1;
        int length = 0;   // its steps from the first pop
        int room = 0;
        std::size_t at = 0;
        // The changes it told the member, in order: toldLength of them in the
        // layer's `told` from toldAt (-1: none kept), in room for toldRoom.
        std::size_t toldAt = 0;
        int toldLength = -1;
        int toldRoom = 0;
        long reading = -1;  // the reading of replayed moves it last replayed under, or -1
    };
    // A stretch of kept steps.
    struct Steps {
        const Step* begin;
        const Step* end;
    };
    // The changes a kept replay told.
    struct Told {
        const int* list;
        int count;
    };

    // Takes the replays kept for `layer`; forgets them unless its members had `depths` when they were kept.
    void select(int layer, const std::vector<int>& depths);
    // The replay kept for the future at `future` of the layer selected, if it was kept for member m; else null.
    const Run* runFor(std::size_t future, int m) const;
    // The pushes that open `run`.
    Steps openingOf(const Run& run) const;
    // The steps of `run` from its first pop.
    Steps stepsOf(const Run& run) const;
    // The changes `run` told, in order (count -1: none kept).
    Told toldOf(const Run& run) const;
    // Keeps `steps`, a replay of the future at `future` for member m, for
    // its next evaluation, with the `count` changes `told` it told, replayed
    // under `reading`, while the steps kept in all layers stay within
    // stepsMost (a change counting two). A future replayed for several
    // members keeps the first's.
    void keep(std::size_t future, int m, const std::vector<Step>& steps, const int* told, int count, long reading);
    // The replay kept for the future at `future` served again under
    // `reading`, telling the `count` changes `told`.
    void confirm(std::size_t future, const int* told, int count, long reading);
    // The replay kept for the future at `future` served again under `reading` as it is.
    void stamp(std::size_t future, long reading) { layer->runs[future].reading = reading; }

private:
    // Pushes that open kept replays: `length` steps of the layer's from `at`.
    struct Opening {
        std::size_t at;
        int length;
    };
    // The replays kept for the futures of one layer.
    struct Layer {
        std::vector<Run> runs;          // by position of the future in the run
        std::vector<Step> steps;        // the steps of the replays, one after another
        std::vector<Opening> openings;  // the openings of the replays
        std::vector<int> told;          // the changes the replays told, one list after another
        std::vector<int> depths;        // the members' depths as the replays found them
    };
    // The opening of the first `length` of `steps`, kept now if no opening
    // is those steps; -1 when none is and no more can be kept.
    int openingFor(const std::vector<Step>& steps, int length);
    // Keeps the `count` changes `told` as those `run` tells, where they fit.
    void keepTold(Run& run, const int* told, int count);

    std::vector<Layer> byLayer;
    Layer* layer = nullptr;        // the layer selected
    std::size_t stepsAll = 0;      // the steps kept in all layers: their steps, and two for each change told
};

// The stretches of a run the dirty heap keeps that a replay may take at
// once: many pops of a replay change nothing but which members wait, those
// of a member that tells only members not evaluated in the replays, or
// members that update from the columns and will recompute in full whatever
// else they are told (quiet). A replay that follows the run, has pushed
// what it pushed and whose members in a stretch moved as they did there
// takes the stretch at once, its pushes included. Where a member the
// stretch tells is not quiet yet, the stretch makes the notes of its pops in
// their order, up to the pop that would queue that member.
//
// One step of such a run as marked.
struct FoldStep {
    int quietEnd;      // a pop: every pop up to this step folds while the members of `region` are quiet
    int staticEnd;     // a pop: every pop up to this step folds as it is
    int region;        // those members: in the table's `regions` from `regionsAt[region]`
    int pushesBefore;  // the run's pushes before this step
    int nextStart;     // the next pop after this step where a stretch may start: folding as it is, or a new region
    int watchBefore;   // the run's entries in the table's `watch` before this step
    int popped;        // the member a pop pops; -1 for a push
    // What the pop notes where its member moved: nothing (-1), the entries
    // of the block's tells that note, one or two (else -1), or (-2 in
    // `note`) as its tells say.
    int note;
    int secondNote;
};

// The stretches that fold in one run the heap keeps.
struct FoldTable {
    unsigned long long run = 0;   // the run's number; 0: none
    std::vector<FoldStep> steps;  // by step of the run
    std::vector<int> regionsAt;   // by region: its members in `regions` from here; then the end
    std::vector<int> regions;
    std::vector<int> ids;         // the ids the run pushed, by position
    // A pop whose move decides what folds with it: one that pushed when the
    // run was marked, or did not move then.
    struct Watched {
        int member;  // the member popped
        int step;    // the step of the pop
        bool moved;  // whether it moved then
    };
    std::vector<Watched> watch;
    bool dataPushes = false;      // the data's pushes start them
};

// The fold tables of the last runs the heap kept, with what each member's
// pops need to fold. The tables hold while the members and what their pops
// need stay as they were marked under (see plan); forget() drops both.
class FoldTables {
public:
    // By member: where the members whose quiet its pops need lie in `quiet`
    // (-1: its pops never fold), and how many. Empty: no pop folds.
    std::vector<int> quietAt;
    std::vector<int> quietCount;
    std::vector<int> quiet;

    // True when some member's pops may fold.
    bool any() const { return !quietAt.empty(); }
    // No pop folds: drops the needs and the tables.
    void forget();
    // Keeps the tables while `terms` (the members' terms), `tells` (where
    // each member's consumers lie in the block's list of tellings, and who
    // they are: the notes of the steps are places in that list) and the
    // needs just listed are those they were marked under; else starts them
    // afresh.
    // There is one table for each of the `runs` runs the heap keeps at
    // once, which it numbers one after another: no kept run's table evicts
    // another's.
    void plan(std::vector<const Term*>& terms, std::vector<int>& tells, std::size_t runs);
    // The table of run number `run` to mark.
    FoldTable& toMark(unsigned long long run) { return tables[run % tables.size()]; }
    // The table marked for run number `run`, or null.
    const FoldTable* marked(unsigned long long run) const {
        if (tables.empty()) return nullptr;
        const FoldTable& table = tables[run % tables.size()];
        return table.run == run ? &table : nullptr;
    }
    // Whether to mark the run the heap just kept: marking reads each of its
    // steps a few times, which pays only where later replays fold a good
    // part of the steps marked. After `trialMarks` marks under which fewer
    // than one step in `stepsPerFold` of those marked folded, the next
    // `pausedMarks` runs go unmarked; then marking is tried again.
    bool marks();
    // A run of `steps` steps marked.
    void noteMarked(std::size_t steps) {
        markedSteps += steps;
        ++markedRuns;
    }
    // `steps` steps of a replay folded.
    void noteFolded(std::size_t steps) { foldedSteps += steps; }

    static constexpr int trialMarks = 16;
    static constexpr std::size_t stepsPerFold = 4;
    static constexpr int pausedMarks = 240;

private:
    // Starts the trial of marking afresh.
    void restartTrial();

    std::vector<FoldTable> tables;
    // What the tables were marked under: the members' terms, their tellings, quietAt and quiet.
    std::vector<const Term*> terms;
    std::vector<int> quietAtBefore;
    std::vector<int> quietBefore;
    std::vector<int> toldBefore;  // the tellings, as plan took them
    // The trial of marking: runs and steps marked in it, steps folded since it began, runs left unmarked.
    int markedRuns = 0;
    std::size_t markedSteps = 0;
    std::size_t foldedSteps = 0;
    int pauseLeft = 0;
};

}  // namespace Vekton_Impl
