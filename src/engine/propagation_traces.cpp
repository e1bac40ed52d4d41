#include "engine/propagation_traces.h"

#include <algorithm>

#include "core/composite.h"
#include "core/dependent_list.h"
#include "core/variable_term.h"
#include "engine/env.h"
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif

namespace Vekton_Impl {

bool PropagationTraces::beforeTelling(const DependentList&) {
    if (TellWatch* noted = env.tellWatch) {
        noted->told = true;
        return !noted->stopsTelling;
    }
    env.releaseHeldRoot();
    return true;
}

namespace {

// While alive, a replay's watch, stopping the telling, is installed in
// `env`; however the replay ends, the environment is left without a watch
// and the watch lets the telling through, so that every later telling
// reaches its consumers.
class WatchScope {
public:
    WatchScope(Env& env, TellWatch& watch) : env(env), watch(watch) {
        watch.stopsTelling = true;
        env.setTellWatch(&watch);
    }
    ~WatchScope() {
        env.setTellWatch(nullptr);
        watch.stopsTelling = false;
    }
    WatchScope(const WatchScope&) = delete;
    WatchScope& operator=(const WatchScope&) = delete;

private:
    Env& env;
    TellWatch& watch;
};

}  // namespace

void PropagationTraces::propagateFrom(Env& env, VariableTerm& root) {
    forgetIfChanged();
    const auto at = static_cast<std::size_t>(root.position);
    if (at >= byVariable.size()) byVariable.resize(env.variableTerms.size());
    Trace& trace = byVariable[at];
    if (trace.replayable) {
        ++replays;
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
        if ((replays - 1) % FastPathChecks::every == 0) {
            checkedReplay(env, root, trace);
            return;
        }
#endif
        replay(env, root, trace);
        return;
    }
    root.dependents.notifyAll(&env);
    if (trace.refused || replayableSteps >= room() || idle > 0) {
        if (idle > 0) --idle;
        env.propagate();
        return;
    }
    ++recordings;
    made.push_back(root.position);
    trace.steps.clear();
    trace.changes.clear();
    record(env, trace);
    if (!trace.refused && replayableSteps + trace.steps.size() <= room()) {
        trace.replayable = true;
        replayableSteps += trace.steps.size();
        return;
    }
    // A trace refused, or without room, is tried again once the graph changes.
    trace.refused = true;
    std::vector<Step>().swap(trace.steps);
    std::vector<int>().swap(trace.changes);
}

void PropagationTraces::record(Env& env, Trace& trace) {
    recording = &trace;
    try {
        env.propagateTracing(*this);
    } catch (...) {
        // A failed evaluation ends the recording; the trace, incomplete, is not made replayable.
        recording = nullptr;
        env.setTellWatch(nullptr);
        throw;
    }
    recording = nullptr;
}

void PropagationTraces::beforeEvaluation(Env& env, Composite& composite) {
    if (recording->refused) return;
    if (!composite.updatesAlone()) {
        recording->refused = true;
        return;
    }
    recording->steps.push_back(Step{&composite, composite.inputs.data(), static_cast<int>(recording->changes.size()),
                                    static_cast<int>(composite.changedInputs.size()), false});
    for (int input : composite.changedInputs) recording->changes.push_back(input);
    watch = TellWatch{};
    env.setTellWatch(&watch);
}

void PropagationTraces::afterEvaluation(Env& env) {
    if (env.tellWatch == nullptr) return;
    recording->steps.back().told = watch.told;
    env.setTellWatch(nullptr);
}

void PropagationTraces::replay(Env& env, VariableTerm& root, Trace& trace) {
    ++env.propagations;
    env.evaluated = true;
    std::size_t k = 0;
    bool toldOtherwise = false;
    try {
        toldOtherwise = replaySteps(env, trace, k);
    } catch (...) {
        // Step k failed: what waits is rebuilt as the propagation from the
        // heap leaves it, the failed composite waiting again with the inputs
        // reported to it, and the failure goes on.
        trace.steps[k].composite->changedInputs.clear();
        rejoinHeap(env, root, trace, k, k > 0 && trace.steps[k - 1].told);
        env.evaluated = false;
        throw;
    }
    if (toldOtherwise) {
        rejoinHeap(env, root, trace, k + 1, watch.told);
        env.drainScheduled();
    }
}

bool PropagationTraces::replaySteps(Env& env, const Trace& trace, std::size_t& k) {
    const WatchScope scope(env, watch);
    const Step* steps = trace.steps.data();
    const int* changes = trace.changes.data();
    const std::size_t count = trace.steps.size();
    for (; k < count; ++k) {
        // The composite lookahead steps on is fetched, and the entries of the
        // inputs that changed for it.
        if (k + lookahead < count) {
            const Step& next = steps[k + lookahead];
            const char* ahead = reinterpret_cast<const char*>(next.composite);
            for (int line = 0; line < DependentList::consumerLines; ++line)
                __builtin_prefetch(ahead + DependentList::cacheLine * line);
            const int fetched = std::min(next.changeCount, fetchedChanges);
            for (int c = 0; c < fetched; ++c) __builtin_prefetch(&next.inputs[changes[next.changesAt + c]]);
        }
        const Step& step = steps[k];
        Composite* composite = step.composite;
        for (int c = 0; c < step.changeCount; ++c) composite->changedInputs.push_back(changes[step.changesAt + c]);
        watch.told = false;
        composite->evaluate(false);
        if (watch.told != step.told) return true;
    }
    return false;
}

void PropagationTraces::rejoinHeap(Env& env, VariableTerm& root, Trace& trace, std::size_t done, bool lastTold) {
    // Up to the last step done every composite told as in the trace: telling
    // again what they told pushes and pops the heap as the propagation did,
    // and leaves waiting what it left waiting.
    root.dependents.notifyAll(&env);
    for (std::size_t j = 0; j < done; ++j) {
        const int id = trace.steps[j].composite->id;
        if (!popTraced(env, id)) dropTrace(trace);
        Composite* composite = env.composites[static_cast<std::size_t>(id)];
        composite->changedInputs.clear();
        if (j + 1 < done ? trace.steps[j].told : lastTold) composite->dependents.notifyAll(&env);
    }
}

bool PropagationTraces::popTraced(Env& env, int id) {
    // Where the heap leaves the trace's order, the composites it gives before
    // this one wait again, and the propagation goes on from the heap.
    return env.waiting.takeAsNext(id, passed,
                                  [&env](int other) { return env.compositeDepths[static_cast<std::size_t>(other)]; });
}

void PropagationTraces::dropTrace(Trace& trace) {
    if (!trace.replayable) return;
    trace.replayable = false;
    trace.refused = true;
    replayableSteps -= trace.steps.size();
}

void PropagationTraces::release() {
    std::vector<Trace>().swap(byVariable);
    std::vector<int>().swap(made);
    replayableSteps = 0;
    recordings = 0;
    replays = 0;
}

std::size_t PropagationTraces::room() const {
    return std::min(stepRoom, stepsPerComposite * env.composites.size());
}

void PropagationTraces::forgetIfChanged() {
    const std::uint64_t now = DependentList::graphChanges.load(std::memory_order_relaxed);
    if (now == graphSeen) return;
    graphSeen = now;
    // Traces recorded more often than replayed cost more than they saved:
    // the next ones are recorded after a pause, twice as long each time.
    pause = replays >= recordings ? 0 : std::min(2 * pause + 1, longestPause);
    idle = pause;
    replays = 0;
    recordings = 0;
    for (int position : made) {
        Trace& trace = byVariable[static_cast<std::size_t>(position)];
        trace.steps.clear();
        trace.changes.clear();
        trace.replayable = false;
        trace.refused = false;
    }
    made.clear();
    replayableSteps = 0;
}

}  // namespace Vekton_Impl
