#include "engine/fast_path_checks.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/column_inputs.h"
#include "core/composite.h"
#include "core/future_values.h"
#include "core/telling_hook.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "engine/propagation_traces.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace FastPathChecks {

std::string kindOf(const Term& term) {
    const char* name = typeid(term).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          std::free);
    return status == 0 && readable ? readable.get() : name;
}

void fail(const char* path, const Term* term, const std::string& what) {
    std::fprintf(stderr, "zentrivox: the %s parted from the propagation from the heap", path);
    if (term != nullptr) {
        const auto* composite = dynamic_cast<const Composite*>(term);
        std::fprintf(stderr, " at %s", kindOf(*term).c_str());
        if (composite != nullptr) std::fprintf(stderr, " (composite %d)", composite->id);
    }
    std::fprintf(stderr, ": %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace FastPathChecks

namespace {

// The same number, kind and flag, bit for bit.
bool sameBits(const Value& a, const Value& b) {
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0 &&
           a.content.kind == b.content.kind && a.undefined == b.undefined;
}

std::string text(const Value& v) {
    std::ostringstream out;
    out.precision(17);
    out << v.toDouble();
    if (v.undefined != 0) out << " (undefined)";
    return out.str();
}

std::string text(const int* list, int count) {
    std::ostringstream out;
    out << '[';
    for (int c = 0; c < count; ++c) out << (c > 0 ? " " : "") << (list != nullptr ? list[c] : -1);
    out << ']';
    return out.str();
}

// True when the `given.count` changes of a block are those the heap gave
// (`heap`): in the same order where the update reads it, else the same
// inputs; a block may give the count alone only where the order is not read.
bool sameChanges(const ColumnChanges& given, const int* heap, bool inOrder) {
    if (given.list == nullptr) return !inOrder;
    if (inOrder) return std::equal(heap, heap + given.count, given.list);
    std::vector<int> a(given.list, given.list + given.count);
    std::vector<int> b(heap, heap + given.count);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// While alive, `hook` is the environment's telling hook.
class HookScope {
public:
    HookScope(Env& env, TellingHook* hook) : env(env), before(env.tellingHook) { env.tellingHook = hook; }
    ~HookScope() { env.tellingHook = before; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    Env& env;
    TellingHook* before;
};

// Notes each telling of a future run from the heap by how many changes the
// pattern had noted then: the telling of a composite follows the noting of
// its changes, which ends at that count; a datum tells before any is noted.
class TellingsNoted final : public TellingHook {
public:
    explicit TellingsNoted(const std::vector<int>& noted) : noted(noted) {}
    bool beforeTelling() override {
        at.push_back(noted.size());
        return true;
    }
    // True when a telling came with `count` changes noted.
    bool toldAt(std::size_t count) const { return std::binary_search(at.begin(), at.end(), count); }

    std::vector<std::size_t> at;  // the count at each telling of the future, never falling

private:
    const std::vector<int>& noted;
};

}  // namespace

long FutureColumns::checkedBlock(Env& e, int first, int end) {
    const long width = std::min<long>(blockWidth, end - first);
    const std::size_t count = members.size();
    const auto futures = static_cast<std::size_t>(width);
    // The heap reads the terms: they take what the blocks before left in the columns.
    if (carried > 0) settleTerms(carried);
    for (std::size_t m = 0; m < count; ++m) {
        column(static_cast<int>(m))[-1] = members[m].term->current;
        members[m].evaluatedInRun = false;
    }
    std::vector<std::size_t> storedBefore(e.stochasticStores.size());
    for (std::size_t s = 0; s < storedBefore.size(); ++s) storedBefore[s] = e.stochasticStores[s].values.size();

    // The futures run from the heap as the pattern runs, which notes each
    // evaluation's changes; the pattern is kept aside meanwhile.
    struct HeapEvaluation {
        std::size_t at = 0;  // its changes in `heapChanges`, from here
        int count = 0;       // how many
        bool told = false;
        bool evaluated = false;
    };
    std::vector<HeapEvaluation> heap(count * futures);
    std::vector<int> heapChanges;
    std::vector<int> dataTellings(futures, 0);
    {
        const std::vector<Member> pattern = members;
        const std::vector<int> patternChanges = changed;
        const bool fit = patternFit;
        struct PatternKept {
            FutureColumns& columns;
            const std::vector<Member>& members;
            const std::vector<int>& changed;
            bool fit;
            ~PatternKept() {
                columns.members = members;
                columns.changed = changed;
                columns.patternFit = fit;
            }
        } kept{*this, pattern, patternChanges, fit};
        TellingsNoted tellings(changed);
        for (long k = 0; k < width; ++k) {
            tellings.at.clear();
            bool modelled = false;
            {
                const HookScope scope(e, &tellings);
                modelled = e.runFuture(first + static_cast<int>(k), this);
            }
            if (!modelled)
                FastPathChecks::fail("block of futures", nullptr,
                                     "future " + std::to_string(e.futureAt(first + static_cast<int>(k))) +
                                             " evaluated a composite twice, outside the block, or without changes");
            for (std::size_t m = 0; m < count; ++m) {
                const Member& member = members[m];
                column(static_cast<int>(m))[k] = member.term->current;
                if (member.composite == nullptr || !member.evaluated) continue;
                const auto from = static_cast<std::size_t>(member.changedAt);
                HeapEvaluation& h = heap[m * futures + static_cast<std::size_t>(k)];
                // A switched member's telling follows its mark.
                const auto noted = from + static_cast<std::size_t>(member.changedCount) + (member.switched ? 1 : 0);
                h = HeapEvaluation{heapChanges.size(), member.changedCount, tellings.toldAt(noted), true};
                heapChanges.insert(heapChanges.end(), changed.begin() + static_cast<long>(from),
                                   changed.begin() + static_cast<long>(from) + member.changedCount);
            }
            dataTellings[static_cast<std::size_t>(k)] = static_cast<int>(
                    std::upper_bound(tellings.at.begin(), tellings.at.end(), std::size_t{0}) - tellings.at.begin());
        }
    }

    // What the block would have taken from its model, over the values the heap gave.
    auto where = [&](long k) { return "future " + std::to_string(e.futureAt(first + static_cast<int>(k))); };
    std::fill(futureOffPattern.begin(), futureOffPattern.begin() + width, 0);
    offPatternMembers = 0;
    std::vector<int> dataMoves(futures, 0);
    for (std::size_t m = 0; m < count && members[m].composite == nullptr; ++m) {
        noteMoves(static_cast<int>(m), width, true);
        const unsigned char* state = stateOf(static_cast<int>(m));
        for (long k = 0; k < width; ++k) dataMoves[static_cast<std::size_t>(k)] += state[k] & movedBit;
    }
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        if (dataTellings[f] != dataMoves[f])
            FastPathChecks::fail("block of futures", nullptr,
                                 where(k) + ": " + std::to_string(dataTellings[f]) +
                                         " random data told their consumers, " + std::to_string(dataMoves[f]) +
                                         " moved by the columns");
    }
    for (int m : order) {
        const Member& member = members[static_cast<std::size_t>(m)];
        if (member.switched) {
            // It runs its own evaluation in the block too: as the heap evaluated it.
            for (long k = 0; k < width; ++k) {
                const HeapEvaluation& h = heap[static_cast<std::size_t>(m) * futures + static_cast<std::size_t>(k)];
                stateOf(m)[k] = static_cast<unsigned char>((h.evaluated ? evaluatedBit : 0) | (h.told ? movedBit : 0));
            }
            continue;
        }
        gatherChanges(m, width);
        for (long k = 0; k < width; ++k) {
            const ColumnChanges given = changes[static_cast<std::size_t>(k)];
            const HeapEvaluation& h = heap[static_cast<std::size_t>(m) * futures + static_cast<std::size_t>(k)];
            const int* heapList = heapChanges.data() + h.at;
            const bool same = given.count == h.count && sameChanges(given, heapList, readsOrder(member, given.count));
            if (!same)
                FastPathChecks::fail("block of futures", member.term,
                                     where(k) + ": the block gives the changes " + text(given.list, given.count) +
                                             ", the heap gave " + text(heapList, h.count));
        }
        noteMoves(m, width, false);
        for (long k = 0; k < width; ++k) {
            const bool moved = (stateOf(m)[k] & movedBit) != 0;
            const HeapEvaluation& h = heap[static_cast<std::size_t>(m) * futures + static_cast<std::size_t>(k)];
            if (moved != h.told)
                FastPathChecks::fail("block of futures", member.term,
                                     where(k) + ": " + (h.told ? "told" : "did not tell") +
                                             " its consumers from the heap, moving from " + text(column(m)[k - 1]) +
                                             " to " + text(column(m)[k]));
        }
    }

    // The block's commit, over the heap's values, leaves every term and
    // store as the heap left them; what it recorded a second time goes.
    std::vector<Value> heapLeft;
    for (const Member& member : members) heapLeft.insert(heapLeft.end(), {member.term->current, member.term->previous});
    for (const Term* data : steadyData) heapLeft.push_back(data->previous);
    std::vector<std::size_t> heapStored(e.stochasticStores.size());
    for (std::size_t s = 0; s < heapStored.size(); ++s) heapStored[s] = e.stochasticStores[s].values.size();
    const bool runEnds = first + width == end;
    commit(e, first, width, true);
    e.propagations -= width;
    auto expectLeft = [](const Term* term, const char* what, const Value& block, const Value& heap) {
        if (!sameBits(block, heap))
            FastPathChecks::fail("block of futures", term,
                                 std::string("the block leaves the ") + what + " value " + text(block) +
                                         ", the heap left " + text(heap));
    };
    for (std::size_t m = 0; m < count; ++m) {
        const Term* term = members[m].term;
        expectLeft(term, "current", term->current, heapLeft[2 * m]);
        expectLeft(term, "previous", term->previous, heapLeft[2 * m + 1]);
    }
    for (std::size_t d = 0; d < steadyData.size(); ++d)
        expectLeft(steadyData[d], "previous", steadyData[d]->previous, heapLeft[2 * count + d]);
    for (std::size_t s = 0; s < heapStored.size(); ++s) {
        std::vector<Value>& values = e.stochasticStores[s].values;
        const std::size_t recorded = values.size() - heapStored[s];
        if (recorded != heapStored[s] - storedBefore[s])
            FastPathChecks::fail("block of futures", nullptr,
                                 "the block records " + std::to_string(recorded) + " values in store " +
                                         std::to_string(s) + ", the heap recorded " +
                                         std::to_string(heapStored[s] - storedBefore[s]));
        for (std::size_t j = 0; j < recorded; ++j) {
            const Value& block = values[heapStored[s] + j];
            const Value& heap = values[storedBefore[s] + j];
            if (!sameBits(block, heap))
                FastPathChecks::fail("block of futures", nullptr,
                                     "the block records " + text(block) + " as value " + std::to_string(j) +
                                             " of the block in store " + std::to_string(s) + ", the heap recorded " +
                                             text(heap));
        }
        values.resize(heapStored[s]);
    }
    // The terms hold the futures' values now; the next block starts from this one's columns.
    for (Member& member : members) member.evaluatedInRun = false;
    carried = runEnds ? 0 : width;
    ++FastPathChecks::blocksChecked;
    return width;
}

void PropagationTraces::checkedReplay(Env& env, VariableTerm& root, const Trace& trace) {
    Trace heap;
    root.dependents.notifyAll(&env);
    record(env, heap);
    ++FastPathChecks::replaysChecked;
    // The trace's steps by composite.
    std::vector<std::pair<const Composite*, int>> stepOf;
    for (std::size_t j = 0; j < trace.steps.size(); ++j)
        stepOf.emplace_back(trace.steps[j].composite, static_cast<int>(j));
    std::sort(stepOf.begin(), stepOf.end());
    auto stepIn = [&stepOf](const Composite* composite) {
        const auto found = std::lower_bound(stepOf.begin(), stepOf.end(), std::make_pair(composite, -1));
        return found != stepOf.end() && found->first == composite ? found->second : -1;
    };
    // Until a composite tells otherwise than in the trace, the heap pops what
    // the trace holds, each with the trace's changes in the trace's order.
    for (std::size_t j = 0; j < heap.steps.size(); ++j) {
        const Step& h = heap.steps[j];
        const int t = stepIn(h.composite);
        if (t < 0)
            FastPathChecks::fail("replayed propagation", h.composite,
                                 "the heap evaluated it at its step " + std::to_string(j) +
                                         ", which the trace does not hold");
        const Step& s = trace.steps[static_cast<std::size_t>(t)];
        const int* traced = trace.changes.data() + s.changesAt;
        const int* popped = heap.changes.data() + h.changesAt;
        if (s.changeCount != h.changeCount || !std::equal(traced, traced + s.changeCount, popped))
            FastPathChecks::fail("replayed propagation", h.composite,
                                 "the trace gives the changes " + text(traced, s.changeCount) + ", the heap gave " +
                                         text(popped, h.changeCount));
        if (s.told != h.told) return;
    }
    if (heap.refused)
        FastPathChecks::fail("replayed propagation", nullptr,
                             "the heap evaluated a composite no trace holds, after its step " +
                                     std::to_string(heap.steps.size()));
    // Every step held the heap's composites: one more is one the heap did not evaluate.
    if (heap.steps.size() != trace.steps.size()) {
        std::vector<const Composite*> popped;
        for (const Step& h : heap.steps) popped.push_back(h.composite);
        std::sort(popped.begin(), popped.end());
        for (const Step& s : trace.steps)
            if (!std::binary_search(popped.begin(), popped.end(), s.composite))
                FastPathChecks::fail("replayed propagation", s.composite, "the trace evaluates it, the heap did not");
    }
}

}  // namespace Vekton_Impl
