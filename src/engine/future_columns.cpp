#include "engine/future_columns.h"

#include <algorithm>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/future_values.h"
#include "core/term.h"
#include "engine/env.h"
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
#include "engine/fast_path_checks.h"
#endif

namespace Vekton_Impl {

using DataStructures::Value;

void FutureColumns::beginPattern() {
    patternFit = true;
    patternHeld = false;
    // The recorded future's evaluations may move registrations.
    heardStale = true;
    changed.clear();
    for (Member& m : members) {
        m.evaluated = m.composite == nullptr && !m.result;
        m.changedCount = 0;
        m.keptBefore = m.composite != nullptr ? static_cast<int>(m.composite->changedInputs.size()) : 0;
        // A leaf moves in the future where its member tells through it, from the value it holds now.
        if (m.result) m.before = m.term->current;
    }
}

void FutureColumns::noteEvaluation(const Composite& composite) {
    const auto id = static_cast<std::size_t>(composite.id);
    const int m = id < memberOfComposite.size() ? memberOfComposite[id] : -1;
    // The changes reported in this future follow those its composite kept
    // from the futures before, which each future's evaluation sees too.
    const int kept = m < 0 ? 0 : members[static_cast<std::size_t>(m)].keptBefore;
    const int count = static_cast<int>(composite.changedInputs.size()) - kept;
    if (m < 0 || members[static_cast<std::size_t>(m)].evaluated ||
        (count == 0 && !members[static_cast<std::size_t>(m)].switched)) {
        patternFit = false;
        return;
    }
    Member& member = members[static_cast<std::size_t>(m)];
    member.evaluated = true;
    for (int r = 0; r < member.resultCount; ++r)
        members[static_cast<std::size_t>(resultList[static_cast<std::size_t>(member.resultsAt + r)])].evaluated = true;
    member.changedAt = static_cast<int>(changed.size());
    member.changedCount = count;
    changed.insert(changed.end(), composite.changedInputs.begin() + kept, composite.changedInputs.end());
    // A switched member, which each future's replayed propagation evaluates,
    // may have no change noted: a mark of its own keeps its telling apart
    // from the last noted member's.
    if (member.switched) changed.push_back(-1);
}

bool FutureColumns::endPattern() {
    for (Member& m : members) {
        if (m.term->untold) patternFit = false;
        m.moves = m.evaluated && Term::passesOn(m.term->current, m.result ? m.before : m.term->previous);
    }
    patternHeld = patternFit;
    return patternFit;
}

long FutureColumns::evaluateBlock(Env& e, int first, int end) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // A checked block copies the process: one block of a run at most, within
    // the checks' time except in the first run; from run to run, whatever
    // the layer, the first, the last, the second, the last, and so on.
    FutureColumns& runs = *counting;
    if (carried == 0) {
        long count = 0;
        for (int at = first; at < end; at += static_cast<int>(widthFrom(at, end))) ++count;
        runs.checkedInRun = runs.runsSeen % 2 == 1 ? count - 1 : (runs.runsSeen / 2) % count;
        runs.blocksInRun = 0;
        ++runs.runsSeen;
    }
    if (runs.blocksInRun++ == runs.checkedInRun && (runs.runsSeen == 1 || FastPathChecks::blockCheckDue()))
        return checkedBlock(e, first, end);
#endif
    return runBlock(e, first, end);
}

long FutureColumns::widthFrom(int first, int end) const {
    // A block ends where a cache line of the stores' doubles does, unless
    // the run ends first: each block then writes, and the layer above
    // reads, whole lines, none of them split with the next block.
    constexpr long lineFutures = 64 / sizeof(double);
    static_assert(narrowest > lineFutures, "a block rounded down to a line keeps some futures");
    const long last = first + blockWidth;
    return std::min<long>(last - last % lineFutures, end) - first;
}

long FutureColumns::runBlock(Env& e, int first, int end) {
    const long width = widthFrom(first, end);
    // Registrations that move push the futures' terms otherwise than the pattern did.
    std::fill(futureOffPattern.begin(), futureOffPattern.begin() + width, links.relinking ? 1 : 0);
    offPatternMembers = 0;
    replayedMoves.beginBlock();
    // A member whose registrations stay keeps those it has; the others
    // follow theirs when evaluated. The terms' registrations are settled when
    // the run ends: until then each block starts from those the block before left.
    blockFirst = first;
    // No result leaf has told in this block yet.
    if (!toldRanges.empty()) {
        std::fill(toldRanges.begin(), toldRanges.end(), std::pair<int, int>{0, 0});
        toldResults.clear();
    }
    for (int m : links.members) {
        LinkState* states = linksOf(m);
        const Member& member = members[static_cast<std::size_t>(m)];
        const LinkState start = carried > 0 ? states[carried] : LinkState{member.composite->links(), 0};
        // A follow fills the futures' entries itself.
        std::fill(states, states + (member.followed ? 1 : width + 1), start);
    }
    // The switched members this block evaluates by their columns tell from
    // them in its replays; the next block decides afresh, even after a failure.
    struct Restoring {
        FutureColumns& block;
        ~Restoring() {
            for (int m : block.switchedOrder) block.unsetColumnThisBlock(m);
        }
    } restoring{*this};
    auto start = [this](int m) { return startColumn(m); };
    loadData(e, first, width);
    std::fill(writtenAhead.begin(), writtenAhead.end(), 0);
    const bool streamed = streamsStores(end);
    for (std::size_t o = 0; o < order.size(); ++o) {
        // The terms lie apart in memory: the next ones are fetched while this one is evaluated.
        if (o + prefetchAhead < order.size() && order[o + prefetchAhead] >= 0) {
            const auto next = static_cast<std::size_t>(order[o + prefetchAhead]);
            const char* ahead = reinterpret_cast<const char*>(members[next].term);
            for (std::size_t line = 0; line < termLinesFetched; ++line) __builtin_prefetch(ahead + 64 * line);
            // So are the values of its first inputs that keep theirs through the block (the terms outside).
            const ColumnSource* in = &sources[static_cast<std::size_t>(members[next].sourcesAt)];
            const int inputs = std::min(members[next].inputCount, outsideInputsFetched);
            for (int i = 0; i < inputs; ++i)
                if (in[i].step == 0) __builtin_prefetch(in[i].at);
            // And where the store it feeds grows, which it writes once evaluated (unless past the caches).
            if (!streamed && members[next].writesAhead) fetchStoreEnd(e, static_cast<std::size_t>(feedOf[next]), width);
        }
        const int m = order[o];
        if (m < 0) {
            followLinks(~m, width);
            continue;
        }
        Member& member = members[static_cast<std::size_t>(m)];
        if (member.sendsOnly || (member.switched && !fullThroughout(m, width))) continue;
        Value* col = start(m);
        if (!member.columnThisBlock) gatherChanges(m, width);
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
        if (givenChanges != nullptr) noteGiven(m, width);
#endif
        const int* results = resultList.data() + std::max(member.resultsAt, 0);
        if (member.columnar) {
            member.composite->evaluateColumn(&sources[static_cast<std::size_t>(member.sourcesAt)], changes.data(),
                                             col, width);
        } else {
            for (int r = 0; r < member.resultCount; ++r) {
                start(results[r]);
                // The run starts from the previous value the leaf's term holds.
                Member& leaf = members[static_cast<std::size_t>(results[r])];
                if (carried == 0) leaf.before = leaf.term->previous;
            }
            evaluateAlone(e, m, first, width);
        }
        noteMoves(m, width, false);
        // Its result leaves were evaluated with it: the same changes.
        for (int r = 0; r < member.resultCount; ++r) noteMoves(results[r], width, false);
        if (member.writesAhead) writeAhead(e, m, width, streamed);
    }
    if (!senders.empty()) evaluateSenders(e, first, width);
    if (!switchedOrder.empty()) {
        evaluateSwitched(e, first, width);
        // A condition's switches register its dependents and free them.
        heardStale = true;
    }
    const bool runEnds = first + width == end;
    commit(e, first, width, runEnds, streamed);
    carried = runEnds ? 0 : width;
    return width;
}

void FutureColumns::loadData(const Env& e, int first, long width) {
    bool consecutive = true;
    for (long k = 0; k < width; ++k) {
        const int future = e.futureAt(first + static_cast<int>(k));
        blockFutures[static_cast<std::size_t>(k)] = future;
        consecutive = consecutive && future == first + static_cast<int>(k);
    }
    const auto data = static_cast<std::size_t>(dataCount);
    auto storeOf = [&](std::size_t m) -> const StoreValues& {
        return e.stochasticStores[static_cast<std::size_t>(members[m].store)].values;
    };
    std::uint32_t everyMoved = futuresMask(width);
    // Each datum's values of the block lie in a store of its own, far from
    // the others': those of the data a few members ahead are fetched while
    // this one's are copied, a line at a time.
    constexpr long lineBytes = 64;
    for (std::size_t m = 0; m < data; ++m) {
        if (m + prefetchStoresAhead < data) {
            const StoreValues& ahead = storeOf(m + prefetchStoresAhead);
            const auto* bytes = reinterpret_cast<const char*>(ahead.roomStart());
            const auto size = static_cast<long>(ahead.bytesPerValue());
            for (long k = 0; k < width; k += lineBytes / size)
                __builtin_prefetch(bytes + blockFutures[static_cast<std::size_t>(k)] * size);
            __builtin_prefetch(bytes + blockFutures[static_cast<std::size_t>(width - 1)] * size);
        }
        Value* col = startColumn(static_cast<int>(m));
        const StoreValues& store = storeOf(m);
        // The futures of a full evaluation lie side by side in each store: their values are copied whole.
        if (store.holdsDoubles()) {
            // The column is written from the doubles and their moves read from them in one pass.
            double gathered[widest];
            const double* loaded = store.doubles() + first;
            if (!consecutive) {
                for (long k = 0; k < width; ++k)
                    gathered[k] = store.doubles()[blockFutures[static_cast<std::size_t>(k)]];
                loaded = gathered;
            }
            everyMoved &= noteMoves(static_cast<int>(m), width, true, loaded);
            continue;
        }
        if (consecutive) {
            std::copy(store.wholeValues() + first, store.wholeValues() + first + width, col);
        } else {
            const Value* from = store.wholeValues();
            for (long k = 0; k < width; ++k) col[k] = from[blockFutures[static_cast<std::size_t>(k)]];
        }
        everyMoved &= noteMoves(static_cast<int>(m), width, true);
    }
    for (long k = 0; k < width; ++k) everyDatumMoved[static_cast<std::size_t>(k)] = everyMoved >> k & 1u;
}

Value* FutureColumns::startColumn(int m) {
    Member& member = members[static_cast<std::size_t>(m)];
    Value* col = column(m);
    if (carried > 0) {
        col[-1] = col[carried - 1];
    } else {
        col[-1] = member.term->current;
        member.evaluatedInRun = false;
    }
    return col;
}

bool FutureColumns::fullThroughout(int m, long width) {
    Member& member = members[static_cast<std::size_t>(m)];
    if (!member.fullByColumn || member.feedsSwitched) return false;
    gatherChanges(m, width);
    if (!member.composite->manyChangedThroughout(changes.data(), width)) return false;
    member.columnThisBlock = true;
    // Its term's own state is what the column form leaves: the run's end settles it from the column.
    Replayed& replay = replayed[static_cast<std::size_t>(m)];
    replay.role = passing;
    return true;
}

void FutureColumns::unsetColumnThisBlock(int m) {
    Member& member = members[static_cast<std::size_t>(m)];
    if (!member.columnThisBlock) return;
    member.columnThisBlock = false;
    replayed[static_cast<std::size_t>(m)].role = fromTheColumns;
}

void FutureColumns::gatherChanges(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    if (member.linksAt >= 0) {
        hearLinks(m, width);
        return;
    }
    const ColumnChanges asRecorded{changed.data() + member.changedAt, member.changedCount};
    const int inputCount = member.inputCount;
    const int* tellers = &sourceTellers[static_cast<std::size_t>(member.sourcesAt)];
    // While no member is off the pattern in this block, none of the inputs is.
    bool regular = true;
    for (int i = 0; i < inputCount && regular && offPatternMembers > 0; ++i) {
        const int from = tellers[i];
        regular = from < 0 || !members[static_cast<std::size_t>(from)].offPattern;
    }
    if (regular) {
        // Every input moves as in the pattern, in every future.
        const ColumnChanges each = member.evaluated ? asRecorded : ColumnChanges{nullptr, 0};
        if (!readsOrder(member, each.count)) {
            std::fill(changes.begin(), changes.begin() + width, each);
            return;
        }
        std::fill(counts.begin(), counts.begin() + width, each.count);
        std::fill(inputsOffPattern.begin(), inputsOffPattern.begin() + width, 0);
    } else {
        // Counted in arrays of this frame, which the state bytes cannot
        // alias: the loop over the futures runs in registers and vectors.
        int moving[widest] = {};
        int movingOff[widest] = {};
        int last[widest] = {};
        for (int i = 0; i < inputCount; ++i) {
            const int from = tellers[i];
            if (from < 0) continue;
            const unsigned char* moves = stateOf(from);
            const int inPattern = members[static_cast<std::size_t>(from)].moves ? 1 : 0;
            for (long k = 0; k < width; ++k) {
                const int moved = moves[k] & movedBit;
                moving[k] += moved;
                movingOff[k] += moved ^ inPattern;
                last[k] = moved != 0 ? i : last[k];
            }
        }
        std::copy(moving, moving + width, counts.begin());
        std::copy(movingOff, movingOff + width, inputsOffPattern.begin());
        std::copy(last, last + width, lastMoved.begin());
    }
    ordered.clear();
    bool replayed = false;
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        const int count = counts[f];
        replayedAt[f] = -1;
        // Below an update that reads the order, some term moved otherwise
        // than in the pattern: the propagation popped in another order.
        if (count == 0) {
            changes[f] = ColumnChanges{nullptr, 0};
        } else if (futureOffPattern[f] != 0 && readsOrder(member, count)) {
            replayedAt[f] = replayOrder(m, k, width);
            replayed = true;
        } else if (inputsOffPattern[f] == 0) {
            changes[f] = asRecorded;
        } else if (count == 1) {
            changes[f] = ColumnChanges{&lastMoved[f], 1};
        } else {
            changes[f] = ColumnChanges{nullptr, count};
        }
    }
    // The lists replayed lie in `ordered` only now that it has stopped growing.
    for (long k = 0; k < width && replayed; ++k) {
        const auto f = static_cast<std::size_t>(k);
        if (replayedAt[f] >= 0) changes[f] = ColumnChanges{ordered.data() + replayedAt[f], counts[f]};
    }
}

bool FutureColumns::readsOrder(const Member& member, int count) {
    return count >= 2 && (!member.columnar || member.composite->readsChangeOrder(count));
}

namespace {

// While alive, the block is the environment's telling hook, noting the tellings of `member`'s result leaves.
class Muting {
public:
    Muting(Env& e, TellingHook* block, int& tellingMember, int member)
        : e(e), before(e.tellingHook), tellingMember(tellingMember) {
        e.tellingHook = block;
        tellingMember = member;
    }
    ~Muting() {
        e.tellingHook = before;
        tellingMember = -1;
    }
    Muting(const Muting&) = delete;
    Muting& operator=(const Muting&) = delete;

private:
    Env& e;
    TellingHook* before;
    int& tellingMember;
};

}  // namespace

void FutureColumns::evaluateAlone(Env& e, int m, int first, long width) {
    // Its telling reaches no consumer: they read its column (or its result
    // leaves' columns, whose tellings are noted). The layers hold no moves
    // back and keep no traces, so no other hook is set meanwhile.
    const Muting muting(e, this, tellingMember, members[static_cast<std::size_t>(m)].resultCount > 0 ? m : -1);
    for (long k = 0; k < width; ++k) evaluateAloneAt(e, m, first, k, changes[static_cast<std::size_t>(k)]);
}

void FutureColumns::evaluateAloneAt(Env& e, int m, int first, long k, const ColumnChanges& given) {
    const Member& member = members[static_cast<std::size_t>(m)];
    Composite* composite = member.composite;
    Value* out = column(m);
    const int* results = resultList.data() + std::max(member.resultsAt, 0);
    if (given.count == 0) {
        out[k] = out[k - 1];
        for (int r = 0; r < member.resultCount; ++r) column(results[r])[k] = column(results[r])[k - 1];
        return;
    }
    // Each moving input holds its value of this future, and the value
    // before its last evaluation as previous.
    const int inputCount = static_cast<int>(composite->inputs.size());
    const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
    for (int i = 0; i < inputCount; ++i) {
        if (from[i] < 0) continue;
        Term* input = composite->inputs[i];
        const Value* values = column(from[i]);
        input->current = values[k];
        if ((stateOf(from[i])[k] & evaluatedBit) != 0) input->previous = values[k - 1];
    }
    // Its leaves hold their values before this future: a setting starts
    // from them, and a leaf it does not set keeps them.
    for (int r = 0; r < member.resultCount; ++r) {
        const Member& leaf = members[static_cast<std::size_t>(results[r])];
        leaf.term->current = column(results[r])[k - 1];
        leaf.term->previous = leaf.before;
    }
    e.currentFuture = e.futureAt(first + static_cast<int>(k));
    const auto toldFrom = static_cast<int>(toldResults.size());
    for (int c = 0; c < given.count; ++c) composite->inputChanged(given.list[c]);
    e.drainScheduled();
    out[k] = composite->current;
    // Each leaf's previous value is the one its last setting left: the run's end gives it back.
    for (int r = 0; r < member.resultCount; ++r) {
        Member& leaf = members[static_cast<std::size_t>(results[r])];
        column(results[r])[k] = leaf.term->current;
        leaf.before = leaf.term->previous;
    }
    if (member.resultCount > 0)
        toldRanges[static_cast<std::size_t>(member.toldAt + k)] = {toldFrom, static_cast<int>(toldResults.size())};
}

void FutureColumns::evaluateSenders(Env& e, int first, long width) {
    // Their changes, kept: `changes` serves one member at a time.
    const auto futures = static_cast<std::size_t>(width);
    senderChanges.resize(senders.size() * futures);
    senderInputs.clear();
    for (std::size_t s = 0; s < senders.size(); ++s) {
        const int m = senders[s];
        startColumn(m);
        gatherChanges(m, width);
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
        if (givenChanges != nullptr) noteGiven(m, width);
#endif
        // A member evaluated alone is given its changes listed (see readsOrder).
        for (std::size_t k = 0; k < futures; ++k) {
            senderChanges[s * futures + k] = ColumnChanges{nullptr, changes[k].count};
            senderInputs.insert(senderInputs.end(), changes[k].list, changes[k].list + changes[k].count);
        }
    }
    std::size_t listed = 0;
    for (ColumnChanges& given : senderChanges) {
        given.list = senderInputs.data() + listed;
        listed += static_cast<std::size_t>(given.count);
    }
    {
        const Muting muting(e, this, tellingMember, -1);
        for (long k = 0; k < width; ++k)
            for (std::size_t s = 0; s < senders.size(); ++s)
                evaluateAloneAt(e, senders[s], first, k, senderChanges[s * futures + static_cast<std::size_t>(k)]);
    }
    for (std::size_t s = 0; s < senders.size(); ++s) {
        std::copy(senderChanges.begin() + static_cast<long>(s * futures),
                  senderChanges.begin() + static_cast<long>((s + 1) * futures), changes.begin());
        noteMoves(senders[s], width, false);
    }
}

bool FutureColumns::beforeTelling(const DependentList& consumers) {
    if (tellingMember < 0) return false;
    const Member& member = members[static_cast<std::size_t>(tellingMember)];
    // A member with a value of its own tells its own consumers too.
    if (&member.term->dependents == &consumers) {
        toldResults.push_back(tellingMember);
        return false;
    }
    for (int r = 0; r < member.resultCount; ++r) {
        const int leaf = resultList[static_cast<std::size_t>(member.resultsAt + r)];
        if (&members[static_cast<std::size_t>(leaf)].term->dependents == &consumers) {
            toldResults.push_back(leaf);
            break;
        }
    }
    return false;
}

std::uint32_t FutureColumns::noteMoves(int m, long width, bool evaluatedAlways, const double* loaded) {
    Member& member = members[static_cast<std::size_t>(m)];
    Value* col = column(m);
    const unsigned char asPattern =
        static_cast<unsigned char>((member.moves ? movedBit : 0) | (member.evaluated ? evaluatedBit : 0));
    const bool givesReals = realsAt[static_cast<std::size_t>(m)] >= 0;
    double* reals = givesReals ? realsOf(m) : nullptr;
    const ColumnMoves notes =
            loaded != nullptr
                    ? loadColumnMoves(col, loaded, width, asPattern, stateOf(m), futureOffPattern.data(), reals)
                    : noteColumnMoves(col, width, changes.data(), evaluatedAlways, asPattern, stateOf(m),
                                      futureOffPattern.data(), reals);
    member.offPattern = notes.offPattern;
    offPatternMembers += member.offPattern ? 1 : 0;
    if (m < dataCount) dataMoves[static_cast<std::size_t>(m)] = notes.moved;
    if (givesReals) forms[static_cast<std::size_t>(m)] = notes.forms;
    if (notes.lastEvaluated >= 0) {
        // A result leaf's member notes what its term held before (see evaluateAlone).
        if (!member.result) member.before = col[notes.lastEvaluated - 1];
        member.evaluatedInRun = true;
    }
    return notes.moved;
}

void FutureColumns::settleTerms(long width) {
    for (std::size_t m = 0; m < members.size(); ++m) {
        // The terms lie apart in memory: the next ones are fetched while this one is written.
        if (m + prefetchValuesAhead < members.size())
            __builtin_prefetch(&members[m + prefetchValuesAhead].term->current, 1);
        const Member& member = members[m];
        if (!member.evaluatedInRun) continue;
        member.term->previous = member.before;
        member.term->current = column(static_cast<int>(m))[width - 1];
    }
}

void FutureColumns::fetchStoreEnd(const Env& e, std::size_t f, long width) const {
    const StoreValues& store = e.stochasticStores[static_cast<std::size_t>(feeds[f].first)].values;
    const auto* end = static_cast<const char*>(store.nextAt());
    const long bytes = width * static_cast<long>(store.bytesPerValue());
    for (long b = 0; b < bytes; b += 64) __builtin_prefetch(end + b, 1);
}

bool FutureColumns::streamsStores(int futures) const {
    return feeds.size() * static_cast<std::size_t>(futures) * sizeof(double) >= streamedStoreBytes;
}

void FutureColumns::writeAhead(Env& e, int m, long width, bool streamed) {
    const int f = feedOf[static_cast<std::size_t>(m)];
    FutureValues& store = e.stochasticStores[static_cast<std::size_t>(feeds[static_cast<std::size_t>(f)].first)];
    writtenAhead[static_cast<std::size_t>(f)] =
            store.stochastic && store.values.writeAhead(column(m), static_cast<std::size_t>(width), streamed);
}

void FutureColumns::commit(Env& e, int first, long width, bool runEnds, bool streamed) {
    if (runEnds) settleTerms(width);
    if (links.any()) {
        // The switched replays placed the pops of their futures as they went.
        if (links.anyRanked && switchedOrder.empty()) rankJoins(width, runEnds);
        if (runEnds) settleLinks(width);
        else noteJoins(width);
    }
    // A data term loaded with the same value every future keeps it.
    for (Term* data : steadyData) data->previous = data->current;
    // Store by store: each store has one feed, so its values keep their future order.
    for (std::size_t f = 0; f < feeds.size(); ++f) {
        FutureValues& store = e.stochasticStores[static_cast<std::size_t>(feeds[f].first)];
        if (writtenAhead[f] != 0) {
            store.values.keepWritten(static_cast<std::size_t>(width));
            continue;
        }
        // The stores lie apart in memory: where those a few feeds ahead grow is fetched while this one grows.
        if (f + prefetchStoresAhead < feeds.size() && writtenAhead[f + prefetchStoresAhead] == 0)
            fetchStoreEnd(e, f + prefetchStoresAhead, width);
        const int m = feeds[f].second;
        if (m >= 0) {
            store.addEach(column(m), width);
        } else {
            for (long k = 0; k < width; ++k) store.add(feedTerms[f]->current);
        }
    }
    if (streamed) StoreValues::settleStreamed();
    e.propagations += width;
    ++counting->blocks;
    e.currentFuture = e.futureAt(first + static_cast<int>(width) - 1);
}

}  // namespace Vekton_Impl
