#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/telling_hook.h"

namespace Vekton_Impl {

class Composite;
class Env;
class Term;
class VariableTerm;

// What the telling of the composite a traced propagation evaluates does:
// it is noted in `told`, and does not reach the consumers while `stopsTelling`.
struct TellWatch {
    bool told = false;
    bool stopsTelling = false;
};

// The propagations that one variable's move starts, kept as traces and
// replayed.
//
// The scenario copies of a stochastic model are many small composites, and a
// search move of one variable reaches the same copies the same way move after
// move. The environment holds back the telling of the first variable that
// moves while nothing waits (Env::tellOrHold) until its next propagation,
// which then starts from that variable alone; anything else told, scheduled
// or built in between lets the variable tell first. From an empty heap
// such a propagation is decided by the variable alone:
// the heap pops them in the same order, each with the same changed inputs, as
// long as each tells its consumers as it did before. A trace keeps that
// sequence for one variable: the composites in order of evaluation, the
// changed inputs each was given and whether it told its consumers. Replaying
// it evaluates the same composites with the same changes in the same order,
// without notifications, scheduling or heap, so every value, previous value
// and held-back move is the propagation's.
//
// Where a composite tells otherwise than in the trace, the rest of the
// propagation differs: the waiting state is rebuilt as the propagation has it
// at that point (the variable's and every evaluated composite's consumers
// told, the evaluated composites popped in the trace's order), and the
// propagation goes on from the heap. A replay whose evaluation fails leaves
// what a failing propagation from the heap leaves: the composites before it
// evaluated, the failed one waiting with the inputs reported to it. Should
// the heap pop the replayed composites in another order than the trace's,
// each is taken out where it waits, the others wait on, and the trace is no
// longer replayed. Only composites whose update is pure
// (Composite::updatesAlone) enter a trace; a change of the graph anywhere
// (DependentList::graphChanges) drops every trace.
//
// The traces are the environment's telling hook while a variable's move is
// held or a traced propagation watches the telling of a composite.
class PropagationTraces final : public TellingHook {
public:
    // Traces of env's propagations.
    explicit PropagationTraces(Env& env) : env(env) {}
    // Releases a held move before anything else tells; notes a watched
    // telling, and stops it where the watch says so.
    bool beforeTelling(const DependentList& consumers) override;

    // Most steps all traces keep together, however large the model; a
    // variable without room propagates as usual.
    static constexpr std::size_t stepRoom = std::size_t{1} << 21;
    // Steps all traces keep together per composite of the environment: the
    // traces stay a small part of the model they replay.
    static constexpr std::size_t stepsPerComposite = 2;

    // Most propagations without recording after a change of the graph.
    static constexpr long longestPause = 4096;
    // How many steps ahead a replay fetches the composite it will evaluate.
    static constexpr std::size_t lookahead = 8;
    // Most changed inputs whose entries a replay fetches ahead for one step:
    // an update of many reads its input array in order, which the hardware fetches.
    static constexpr int fetchedChanges = 4;

    // False: every propagation runs from the heap, as the replays must equal.
    bool enabled = true;

    // Runs the propagation of `env` that starts from the held move of
    // `root`: replays its trace when it is replayable, else tells the root's
    // consumers and propagates, keeping the trace when it can.
    void propagateFrom(Env& env, VariableTerm& root);
    // Frees every trace and the room the traces took, when a solve ends:
    // later propagations record afresh.
    void release();
    // Before the evaluation of `composite` in a recorded propagation.
    void beforeEvaluation(Env& env, Composite& composite);
    // After it.
    void afterEvaluation(Env& env);

private:
    // One evaluation of a trace. The pointers hold while the graph does.
    struct Step {
        Composite* composite;
        Term* const* inputs;  // the composite's input array
        int changesAt;        // its changed inputs in `changes`, from here
        int changeCount;      // how many
        bool told;            // it told its consumers
    };
    // The propagation one variable's move starts.
    struct Trace {
        std::vector<Step> steps;
        std::vector<int> changes;  // the steps' changed inputs, step after step
        bool replayable = false;   // complete, and counted in replayableSteps
        bool refused = false;      // reaches a composite that cannot be replayed, or found no room
    };

    // Propagates from the heap, noting its evaluations in `trace` up to the
    // first composite the trace refuses.
    void record(Env& env, Trace& trace);
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // Runs from the heap the propagation that `trace` would replay for the
    // move of `root`, and stops the process where the trace's evaluations,
    // changes or tellings differ from the heap's before the two part.
    void checkedReplay(Env& env, VariableTerm& root, const Trace& trace);
#endif
    // Replays `trace` for the move of `root`; where the propagation departs
    // from it or an evaluation fails, goes on from the heap.
    void replay(Env& env, VariableTerm& root, Trace& trace);
    // Evaluates the steps of `trace` from step k on, their telling stopped; returns true when
    // step k told otherwise than in the trace (k is then that step).
    bool replaySteps(Env& env, const Trace& trace, std::size_t& k);
    // Rebuilds what waits after the first `done` steps of `trace`, the last
    // of which told `lastTold`: the heap holds what the propagation from the
    // heap would hold at that point.
    void rejoinHeap(Env& env, VariableTerm& root, Trace& trace, std::size_t done, bool lastTold);
    // Takes the composite `id` out of the heap, where the trace's order puts
    // it first; false when the heap's order differs (what it popped before
    // waits again) or the composite was not waiting.
    bool popTraced(Env& env, int id);
    // No longer replays `trace`, whose order the heap left.
    void dropTrace(Trace& trace);
    // Drops every trace when the graph changed since they were made.
    void forgetIfChanged();
    // Most steps all traces keep together in this environment as it is now.
    std::size_t room() const;

    Env& env;                         // the environment whose propagations are traced
    std::vector<Trace> byVariable;    // by the variable's position in its environment
    std::vector<int> made;            // the positions whose traces were recorded since the graph changed
    std::uint64_t graphSeen = 0;      // DependentList::graphChanges when the traces were made
    std::size_t replayableSteps = 0;  // steps in every replayable trace
    Trace* recording = nullptr;       // the trace of the propagation being recorded
    long recordings = 0;              // traces recorded since the graph last changed
    long replays = 0;                 // traces replayed since then
    long pause = 0;                   // propagations without recording after a change of the graph
    long idle = 0;                    // of which left now
    TellWatch watch;                  // the telling of the composite being evaluated
    std::vector<int> passed;          // composites the heap popped before a traced one, in order
};

}  // namespace Vekton_Impl
