// The switched members of a block of futures: each future's propagation
// replayed on a heap, where the conditions and the switched members without
// an update from the columns run their own evaluation, those with one run it
// from the columns, and the others take their values from their columns.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "engine/layer_message.h"
#include "engine/replay_tellings.h"

namespace Vekton_Impl {

using DataStructures::Value;

void FutureColumns::planFolds() {
    if (!replayAlone) {
        folds.forget();
        return;
    }
    folds.quietAt.clear();
    folds.quietCount.clear();
    folds.quiet.clear();
    // (member, a member whose quiet its pops need to fold).
    std::vector<std::pair<int, int>>& needs = foldScratch.needs;
    std::vector<unsigned char>& never = foldScratch.never;
    needs.clear();
    never.assign(members.size(), 0);
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Replayed& replay = replayed[m];
        // A member ranked among the joins of one future is popped one by one, which places it.
        const bool ranked = links.anyRanked && links.ranked[m] != 0;
        if (members[m].composite == nullptr || replay.role != passing || replay.tellsAt < 0 || ranked) {
            never[m] = 1;
            continue;
        }
        for (int t = replay.tellsAt; t < replay.tellsAt + replay.tellsCount; ++t) {
            const Tell& told = tells[static_cast<std::size_t>(t)];
            if (told.member < 0) {
                never[m] = 1;
                break;
            }
            const Role role = replayed[static_cast<std::size_t>(told.member)].role;
            if (!told.switched || !evaluatedThere(role)) continue;
            // An own evaluation reads every change told to it.
            if (role == ownEvaluation) {
                never[m] = 1;
                break;
            }
            needs.emplace_back(static_cast<int>(m), told.member);
        }
    }
    // A member updating from the columns reads where its inputs stand when it is switched.
    for (std::size_t d = 0; d < members.size(); ++d) {
        if (replayed[d].role != fromTheColumns) continue;
        const int* from = &sourceMembers[static_cast<std::size_t>(members[d].sourcesAt)];
        for (int i = 0; i < members[d].inputCount; ++i)
            if (from[i] >= 0) needs.emplace_back(from[i], static_cast<int>(d));
    }
    std::sort(needs.begin(), needs.end());
    needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
    folds.quietAt.assign(members.size(), -1);
    folds.quietCount.assign(members.size(), 0);
    std::size_t n = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const std::size_t first = n;
        while (n < needs.size() && needs[n].first == static_cast<int>(m)) ++n;
        if (never[m] != 0) continue;
        folds.quietAt[m] = static_cast<int>(folds.quiet.size());
        folds.quietCount[m] = static_cast<int>(n - first);
        for (std::size_t q = first; q < n; ++q) folds.quiet.push_back(needs[q].second);
    }
    // The tables hold while the members, what their pops need and what they
    // tell are as they were: their notes are places in `tells`, whose
    // entries move where the members' lists changed their order since.
    // The lists go to the tables, which hand back those of the plan before: their room serves the next plan.
    std::vector<const Term*>& terms = foldScratch.terms;
    terms.resize(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) terms[m] = members[m].term;
    std::vector<int>& told = foldScratch.told;
    told.clear();
    for (const Replayed& replay : replayed) {
        told.push_back(replay.tellsAt);
        told.push_back(replay.tellsCount);
    }
    for (const Tell& one : tells) {
        told.push_back(one.consumer->id);
        told.push_back(one.member);
        told.push_back(one.input);
        told.push_back(one.switched ? 1 : 0);
    }
    folds.plan(terms, told, replayHeap.runsKeptAtOnce());
}

void FutureColumns::markFolds(long k) {
    const DirtyHeap::Step* run = replayHeap.lastRunSteps();
    const std::vector<int>& ids = replayHeap.pushedIds();
    FoldTable& table = folds.toMark(replayHeap.lastRunNumber());
    table.run = 0;
    std::size_t n = 0;
    while (run[n].popped >= 0 || run[n].depth != INT_MIN) ++n;
    table.steps.resize(n + 1);
    if (runNotes.size() < n) runNotes.resize(n);
    int pushes = 0;
    for (std::size_t s = 0; s < n; ++s) {
        table.steps[s].pushesBefore = pushes;
        table.steps[s].popped = run[s].popped >= 0 ? ids[static_cast<std::size_t>(run[s].popped)] : -1;
        const std::pair<int, int> notes = notesOf(table.steps[s].popped);
        table.steps[s].note = notes.first;
        table.steps[s].secondNote = notes.second;
        if (run[s].popped < 0) ++pushes;
    }
    if (static_cast<std::size_t>(pushes) != ids.size()) return;
    const auto end = static_cast<int>(n);
    table.steps[n] = FoldStep{end, end, -1, pushes, end, 0, -1, -1, -1};
    table.ids.assign(ids.begin(), ids.end());
    table.regionsAt.clear();
    table.regions.clear();
    foldMarks.assign(members.size(), 0);
    // From the run's end back: where the stretch of folding pops from each pop ends.
    int quietEnd = end, staticEnd = end;
    bool regionOpen = false;
    for (std::size_t s = n; s-- > 0;) {
        FoldStep& f = table.steps[s];
        const auto step = static_cast<int>(s);
        f.quietEnd = f.staticEnd = step;
        f.region = -1;
        if (run[s].popped < 0) continue;
        const auto m = static_cast<std::size_t>(table.ids[static_cast<std::size_t>(run[s].popped)]);
        if (folds.quietAt[m] < 0) {
            quietEnd = staticEnd = step;
            regionOpen = false;
            continue;
        }
        if (!regionOpen) {
            table.regionsAt.push_back(static_cast<int>(table.regions.size()));
            regionOpen = true;
        }
        const auto region = static_cast<unsigned>(table.regionsAt.size());
        for (int q = folds.quietAt[m]; q < folds.quietAt[m] + folds.quietCount[m]; ++q) {
            const auto c = static_cast<std::size_t>(folds.quiet[static_cast<std::size_t>(q)]);
            if (foldMarks[c] == region) continue;
            foldMarks[c] = region;
            table.regions.push_back(static_cast<int>(c));
        }
        f.region = static_cast<int>(region) - 1;
        f.quietEnd = quietEnd;
        if (folds.quietCount[m] > 0) staticEnd = step;
        f.staticEnd = staticEnd;
    }
    table.regionsAt.push_back(static_cast<int>(table.regions.size()));
    // Where a stretch may start: a pop that folds as it is, or the first of a region.
    bool afterFolding = false;
    for (std::size_t s = 0; s < n; ++s) {
        FoldStep& f = table.steps[s];
        f.nextStart = 0;
        if (run[s].popped < 0) continue;
        const auto step = static_cast<int>(s);
        const bool folds = f.quietEnd > step;
        f.nextStart = folds && (f.staticEnd > step || !afterFolding) ? 1 : 0;
        afterFolding = folds;
    }
    int nextStart = end;
    for (std::size_t s = n; s-- > 0;) {
        FoldStep& f = table.steps[s];
        const bool starts = f.nextStart != 0;
        f.nextStart = nextStart;
        if (starts) nextStart = static_cast<int>(s);
    }
    // A pop that pushed folds only where its member moves again, one that did not move only where it stays.
    table.watch.clear();
    for (std::size_t s = 0; s < n; ++s) {
        table.steps[s].watchBefore = static_cast<int>(table.watch.size());
        if (run[s].popped < 0) continue;
        const int m = table.ids[static_cast<std::size_t>(run[s].popped)];
        if (folds.quietAt[static_cast<std::size_t>(m)] < 0) continue;
        const bool moved = (stateOf(m)[k] & movedBit) != 0;
        if (!moved || (s + 1 < n && run[s + 1].popped < 0))
            table.watch.push_back(FoldTable::Watched{m, static_cast<int>(s), moved});
    }
    table.steps[n].watchBefore = static_cast<int>(table.watch.size());
    table.dataPushes = dataTellingKnown && dataQueued.size() <= table.ids.size() &&
                       std::equal(dataQueued.begin(), dataQueued.end(), table.ids.begin(),
                                  [](const std::pair<int, int>& queued, int id) { return queued.first == id; });
    table.run = replayHeap.lastRunNumber();
    folds.noteMarked(n);
}

inline bool FutureColumns::quietNow(int c) const {
    const Role role = replayed[static_cast<std::size_t>(c)].role;
    if (!evaluatedThere(role)) return true;
    return role == fromTheColumns && queuedIn[static_cast<std::size_t>(c)] == replayedFutures &&
           quiet(c, *members[static_cast<std::size_t>(c)].composite);
}

std::pair<int, int> FutureColumns::notesOf(int m) const {
    // A member that needs no quiet tells only queue places.
    if (m < 0 || folds.quietAt[static_cast<std::size_t>(m)] < 0 || folds.quietCount[static_cast<std::size_t>(m)] == 0)
        return {-1, -1};
    const Replayed& replay = replayed[static_cast<std::size_t>(m)];
    std::pair<int, int> notes{-1, -1};
    for (int t = replay.tellsAt; t < replay.tellsAt + replay.tellsCount; ++t) {
        const Tell& told = tells[static_cast<std::size_t>(t)];
        if (!told.switched || told.input < 0 || !members[static_cast<std::size_t>(told.member)].fromColumns) continue;
        if (notes.second >= 0) return {-2, -1};
        (notes.first < 0 ? notes.first : notes.second) = t;
    }
    return notes.first >= 0 ? notes : std::pair<int, int>{-2, -1};
}

int FutureColumns::noteStretch(const FoldTable& table, int first, int end, long k) {
    const unsigned replay = replayedFutures;
    // A note of a member not yet queued would queue it there: the stretch stops before it.
    auto noting = [this](const Tell& one) {
        return madeNow(one) && one.switched && one.input >= 0 &&
               evaluatedThere(replayed[static_cast<std::size_t>(one.member)].role);
    };
    // So would the pushes the run made after the pop at step t, where they
    // queue a member the pop's telling no longer reaches: the run was marked
    // while the registration was made, and a condition has freed it since.
    const auto last = static_cast<int>(table.steps.size()) - 1;
    auto queuesFreed = [&](int t, const Tell& one) {
        if (one.member < 0 || madeNow(one)) return false;
        const auto c = static_cast<std::size_t>(one.member);
        if (!evaluatedThere(replayed[c].role) || queuedIn[c] == replay) return false;
        int next = t + 1;
        while (next < last && table.steps[static_cast<std::size_t>(next)].popped < 0) ++next;
        const int* from = table.ids.data() + table.steps[static_cast<std::size_t>(t)].pushesBefore;
        const int* to = table.ids.data() + table.steps[static_cast<std::size_t>(next)].pushesBefore;
        return std::find(from, to, one.member) != to;
    };
    for (int t = first; t < end; ++t) {
        const FoldStep& step = table.steps[static_cast<std::size_t>(t)];
        if (step.note == -1) continue;
        if (step.note >= 0) {
            const int after = noteRun(table, t, end, k);
            if (after > t) {
                t = after - 1;
                continue;
            }
        }
        const int m = step.popped;
        if ((stateOf(m)[k] & movedBit) != 0) {
            if (step.note >= 0) {
                const Tell& one = tells[static_cast<std::size_t>(step.note)];
                const bool first = madeNow(one) && evaluatedThere(replayed[static_cast<std::size_t>(one.member)].role);
                if (first && queuedIn[static_cast<std::size_t>(one.member)] != replay) return t;
                const Tell* two = step.secondNote >= 0 ? &tells[static_cast<std::size_t>(step.secondNote)] : nullptr;
                if (queuesFreed(t, one) || (two != nullptr && queuesFreed(t, *two))) return t;
                const bool second =
                        two != nullptr && madeNow(*two) && evaluatedThere(replayed[static_cast<std::size_t>(two->member)].role);
                if (second && queuedIn[static_cast<std::size_t>(two->member)] != replay) return t;
                if (first) noteChange(*one.consumer, one.member, one.input);
                if (second) noteChange(*two->consumer, two->member, two->input);
            } else {
                const Replayed& told = replayed[static_cast<std::size_t>(m)];
                const Tell* list = &tells[static_cast<std::size_t>(told.tellsAt)];
                for (int c = 0; c < told.tellsCount; ++c)
                    if ((noting(list[c]) && queuedIn[static_cast<std::size_t>(list[c].member)] != replay) ||
                        queuesFreed(t, list[c]))
                        return t;
                for (int c = 0; c < told.tellsCount; ++c)
                    if (noting(list[c])) noteChange(*list[c].consumer, list[c].member, list[c].input);
            }
        }
        poppedIn[static_cast<std::size_t>(m)] = replay;
    }
    return end;
}

int FutureColumns::noteRun(const FoldTable& table, int first, int end, long k) {
    const unsigned replay = replayedFutures;
    auto there = [this](int m) { return m >= 0 && evaluatedThere(replayed[static_cast<std::size_t>(m)].role); };
    // Of the first pop's one or two notes, one goes to the member noted, evaluated in this future; the other,
    // if any, to a member only popped there.
    const FoldStep& opening = table.steps[static_cast<std::size_t>(first)];
    const Tell& firstNote = tells[static_cast<std::size_t>(opening.note)];
    const Tell* secondNote = opening.secondNote >= 0 ? &tells[static_cast<std::size_t>(opening.secondNote)] : nullptr;
    const Tell& toNoted = there(firstNote.member) || secondNote == nullptr ? firstNote : *secondNote;
    const int c = toNoted.member;
    const int idle = &toNoted == &firstNote ? (secondNote != nullptr ? secondNote->member : -1) : firstNote.member;
    if (!there(c) || there(idle) || queuedIn[static_cast<std::size_t>(c)] != replay) return first;
    Composite& consumer = *toNoted.consumer;
    // An update from the columns takes notes until past a third of its inputs, then none.
    std::size_t room = SIZE_MAX;
    if (replayed[static_cast<std::size_t>(c)].role == fromTheColumns) {
        const std::size_t quietAt = consumer.inputs.size() / 3 + 1;
        room = consumer.changedInputs.size() < quietAt && !quiet(c, consumer) ? quietAt - consumer.changedInputs.size()
                                                                              : 0;
    }
    // Whether a pop notes (its member moved, its registration made) is
    // added, not branched on: the input is written either way. The tables
    // are read through locals, which the entries written cannot alias.
    int* noted = runNotes.data();
    unsigned* popped = poppedIn.data();
    const FoldStep* steps = table.steps.data();
    const Tell* told = tells.data();
    const unsigned char* movedNow = states.data() + k;
    const auto stride = static_cast<std::size_t>(blockWidth);
    std::size_t n = 0;
    int t = first;
    for (; t < end; ++t) {
        const int note = steps[t].note;
        const int secondNote = steps[t].secondNote;
        const auto m = static_cast<std::size_t>(steps[t].popped);
        if (note == -1) continue;
        if (note < 0) break;
        const Tell* one = &told[note];
        if (secondNote >= 0) {
            const Tell* two = &told[secondNote];
            if (two->member == c) std::swap(one, two);
            if (two->member != idle) break;
        }
        if (one->member != c) break;
        popped[m] = replay;
        if (n == room) continue;
        noted[n] = one->input;
        n += static_cast<std::size_t>(madeNow(*one)) & (movedNow[m * stride] & movedBit);
    }
    for (std::size_t i = 0; i < n; ++i) consumer.noteInputChanged(noted[i]);
    // Quiet from now on: the pops that tell it may fold.
    if (n > 0 && n == room) foldCheckAt = foldAtNextPop;
    return t;
}

bool FutureColumns::foldPops(long k) {
    const long long s = replayHeap.replayStep();
    if (s < 0) {
        folding = false;
        return false;
    }
    const unsigned long long run = replayHeap.replayedNumber();
    const FoldTable* marked = folds.marked(run);
    if (marked == nullptr) {
        foldCheckAt = foldNever;
        return false;
    }
    const FoldTable& table = *marked;
    const FoldStep& f = table.steps[static_cast<std::size_t>(s)];
    foldCheckAt = f.nextStart;
    if (f.quietEnd <= s) return false;
    // The run so far pushed what the table's did: it holds what that one held.
    if (&table != foldTable) {
        foldTable = &table;
        pushesChecked = dataPushedAsListed && table.dataPushes ? dataQueued.size() : 0;
    }
    const std::vector<int>& ids = replayHeap.pushedIds();
    for (; pushesChecked < ids.size(); ++pushesChecked) {
        if (ids[pushesChecked] != table.ids[pushesChecked]) {
            folding = false;
            return false;
        }
    }
    int end = f.staticEnd;
    bool noting = false;
    if (f.quietEnd > end) {
        // A member found loud stays so until a note makes it quiet: it alone is asked again.
        if (loud < 0 || quietNow(loud)) {
            loud = -1;
            const auto region = static_cast<std::size_t>(f.region);
            for (int r = table.regionsAt[region]; loud < 0 && r < table.regionsAt[region + 1]; ++r) {
                const int c = table.regions[static_cast<std::size_t>(r)];
                if (!quietNow(c)) loud = c;
            }
        }
        // While one is loud the stretch notes what its pops note.
        noting = loud >= 0;
        end = f.quietEnd;
    }
    if (end <= s) return false;
    // A watched pop that moves otherwise than when the run was marked ends
    // the stretch before it: the pops before it fold all the same, and it
    // is popped as the heap pops it, so no watched entry is read twice.
    const int watchEnd = table.steps[static_cast<std::size_t>(end)].watchBefore;
    for (int w = f.watchBefore; w < watchEnd; ++w) {
        const FoldTable::Watched& watched = table.watch[static_cast<std::size_t>(w)];
        if (((stateOf(watched.member)[k] & movedBit) != 0) == watched.moved) continue;
        end = watched.step;
        // The replay leaves the run at that pop, for a branch if one left
        // there: the pops after it may fold by the branch's table.
        if (end <= s) foldCheckAt = s + 1;
        break;
    }
    if (end <= s) return false;
    if (noting) end = noteStretch(table, static_cast<int>(s), end, k);
    if (end <= s) return false;
    const int from = f.pushesBefore;
    const int to = table.steps[static_cast<std::size_t>(end)].pushesBefore;
    const int* pushing = table.ids.data();
    for (int p = from; p < to; ++p) queuedIn[static_cast<std::size_t>(pushing[p])] = replayedFutures;
    folds.noteFolded(static_cast<std::size_t>(end - s));
    replayHeap.skipSteps(static_cast<std::size_t>(end - s), pushing + from, static_cast<std::size_t>(to - from));
    pushesChecked = static_cast<std::size_t>(to);
    foldCheckAt = foldAtNextPop;
    return true;
}

void FutureColumns::evaluateSwitched(Env& e, int first, long width) {
    // The members evaluated by columns hold their values from before the
    // block again (a column form may have moved its own), as the switched
    // ones read them in the first future: those that feed them, which the
    // lists of data and composites that feed hold where no future replays.
    const auto holdBefore = [this](int m) {
        if (replayed[static_cast<std::size_t>(m)].role == feeding)
            members[static_cast<std::size_t>(m)].term->current = column(m)[-1];
    };
    if (orderFree) {
        std::for_each(feedingData.begin(), feedingData.end(), holdBefore);
        std::for_each(feedingComposites.begin(), feedingComposites.end(), holdBefore);
    } else {
        for (int m = 0; m < static_cast<int>(members.size()); ++m) holdBefore(m);
    }
    for (int m : switchedOrder)
        if (!members[static_cast<std::size_t>(m)].columnThisBlock)
            column(m)[-1] = members[static_cast<std::size_t>(m)].term->current;
    // The conditions switch the members that update from the columns through
    // this block, which holds their registrations; a replay that fails
    // leaves its own heap empty and the registrations made.
    for (std::size_t h = 0; h < heldLinks.size(); ++h) {
        const Composite* dependent = members[static_cast<std::size_t>(heldLinks[h].member)].composite;
        heldStates[h] = dependent->dependentSlots[static_cast<std::size_t>(heldLinks[h].position)] != 0 ? heldMadeBit : 0;
    }
    struct Diverting {
        FutureColumns& block;
        SwitchingHook* before;
        ~Diverting() {
            block.env->switchingHook = before;
            // A replay that failed leaves switches waiting on values whose places the next block reuses.
            if (block.replayHeap.size > 0 || std::uncaught_exceptions() > 0) {
                for (std::size_t m = 0; m < block.members.size(); ++m) {
                    if (block.replayed[m].role != fromTheColumns) continue;
                    if (auto* dependent = dynamic_cast<DynamicCompositeTerm*>(block.members[m].composite))
                        dependent->settleSwitches();
                }
            }
            while (block.replayHeap.size > 0) block.replayHeap.popMin();
            block.settleHeldLinks();
        }
    } diverting{*this, e.switchingHook};
    e.switchingHook = this;
    switchingRows = nullptr;
    hearLinkedTellers();
    for (long k = 0; k < width; ++k) {
        e.currentFuture = e.futureAt(first + static_cast<int>(k));
        replayedFuture = k;
        if (++replayedFutures == 0) {
            std::fill(poppedIn.begin(), poppedIn.end(), 0);
            std::fill(queuedIn.begin(), queuedIn.end(), 0);
            std::fill(quietIn.begin(), quietIn.end(), 0);
            replayedFutures = 1;
        }
        // The future's messages come first, while the data hold their values of the future before.
        deliverMessages(e);
        // A switched member holds its value from the future before until it is evaluated.
        for (int m : switchedOrder) {
            if (members[static_cast<std::size_t>(m)].columnThisBlock) continue;
            stateOf(m)[k] = 0;
            column(m)[k] = column(m)[k - 1];
        }
        folding = folds.any();
        foldTable = nullptr;
        dataPushedAsListed = false;
        loud = -1;
        foldCheckAt = foldAtNextPop;
        links.popsInFuture = 0;
        // The data are loaded in order, each telling its consumers as it
        // moves: popped first in every future, which poppedIn leaves unsaid.
        for (int m : feedingData) {
            members[static_cast<std::size_t>(m)].term->previous = column(m)[k - 1];
            members[static_cast<std::size_t>(m)].term->current = column(m)[k];
        }
        if (orderFree) {
            evaluateOrderFree(e, k);
            continue;
        }
        if (everyDatumMoved[static_cast<std::size_t>(k)] != 0 && dataTellingKnown) {
            for (const Tell& note : dataNotes)
                if (evaluatedThere(replayed[static_cast<std::size_t>(note.member)].role))
                    noteChange(*note.consumer, note.member, note.input);
            for (int queued : dataHeard) queuedIn[static_cast<std::size_t>(queued)] = replayedFutures;
            // The messages' dependents, if any, wait before them.
            dataPushedAsListed = replayHeap.size == 0;
            replayHeap.pushEach(dataQueued.data(), dataQueued.size());
        } else {
            tellMovedData(e, k);
        }
        for (;;) {
            int m = -1;
            if (replayAlone) {
                if (replayHeap.size == 0) break;
                if (folding && replayHeap.replayStep() >= foldCheckAt && foldPops(k))
                    continue;
                m = replayHeap.popMin();
            } else {
                if (e.waiting.empty()) break;
                const int id = e.waiting.takeNext();
                m = memberOfComposite[static_cast<std::size_t>(id)];
                if (m < 0) {
                    evaluateOwn(e, *e.composites[static_cast<std::size_t>(id)]);
                    continue;
                }
            }
            poppedIn[static_cast<std::size_t>(m)] = replayedFutures;
            if (links.anyRanked) placePop(m, k);
            switch (replayed[static_cast<std::size_t>(m)].role) {
                case feeding: {
                    Term* term = members[static_cast<std::size_t>(m)].term;
                    term->previous = column(m)[k - 1];
                    term->current = column(m)[k];
                }
                    [[fallthrough]];
                case passing:
                    // Evaluated in this future as its column says: it tells where it moved.
                    if ((stateOf(m)[k] & movedBit) != 0) tellFromColumn(e, m);
                    break;
                case fromTheColumns:
                    evaluateFromColumns(e, m, k);
                    break;
                default:
                    evaluateOwnAt(e, m, k);
                    if (replayAlone && !e.waiting.empty()) queueTold(e, m);
            }
        }
        // A run kept, taken whole, marks what folds in it.
        const unsigned long long run = replayHeap.lastRunNumber();
        if (run != 0 && folds.any() && folds.marked(run) == nullptr && folds.marks()) markFolds(k);
    }
}

void FutureColumns::settleHeldLinks() {
    for (std::size_t h = 0; h < heldLinks.size(); ++h) {
        if ((heldStates[h] & heldSwitchedBit) == 0) continue;
        const HeldLink& link = heldLinks[h];
        Composite* dependent = members[static_cast<std::size_t>(link.member)].composite;
        const bool was = dependent->dependentSlots[static_cast<std::size_t>(link.position)] != 0;
        const bool made = (heldStates[h] & heldMadeBit) != 0;
        // Made and freed in turn, the registration keeps one slot, the newest in its list while made.
        if (was && made) {
            DependentList::noteGraphChange();
            env->layerChanges.note(dependent->layer);
            continue;
        }
        if (was) {
            dependent->leaveInput(link.position);
            continue;
        }
        dependent->joinInput(link.position);
        if (!made) dependent->leaveInput(link.position);
    }
}

void FutureColumns::evaluateOwn(Env& e, Composite& composite) {
    try {
        composite.evaluate(false);
    } catch (...) {
        // As a propagation keeps a failed composite scheduled for the next one.
        e.scheduleTerm(composite.id);
        throw;
    }
}

void FutureColumns::evaluateOwnAt(Env& e, int m, long k) {
    const Member& member = members[static_cast<std::size_t>(m)];
    switchingTable = rowSwitches.tableOf(m);
    switchingRows = switchingTable.rows != nullptr ? member.composite->switchedRows() : nullptr;
    evaluateOwn(e, *member.composite);
    switchingRows = nullptr;
    Value* col = column(m);
    col[k] = member.term->current;
    stateOf(m)[k] = Term::passesOn(col[k], col[k - 1]) ? evaluatedBit | movedBit : evaluatedBit;
}

void FutureColumns::deliverMessages(Env& e) {
    if (!replayAlone) {
        e.deliverLayerMessages(layer, e.currentFuture);
        return;
    }
    std::vector<LayerMessage>* messages = e.layerMessagesFor(layer, e.currentFuture);
    if (messages == nullptr) return;
    for (const LayerMessage& message : *messages) {
        message.deliver();
        // It scheduled its dependent alone, a member (see planAfresh), or nothing.
        while (!e.waiting.empty()) {
            const int id = e.waiting.takeNext();
            tell(e, e.composites[static_cast<std::size_t>(id)], memberOfComposite[static_cast<std::size_t>(id)], -1,
                 e.compositeDepths[static_cast<std::size_t>(id)], true);
        }
    }
    messages->clear();
}

void FutureColumns::queueTold(Env& e, int m) {
    const DependentList& consumers = members[static_cast<std::size_t>(m)].term->dependents;
    // Told with its input noted: each waits once, where the first of its registrations reached it.
    for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
        const Registration& r = consumers.entry(s);
        const auto id = static_cast<std::size_t>(r.consumer->id);
        if (r.consumer->env != &e || !e.waiting.contains(static_cast<int>(id))) continue;
        tell(e, r.consumer, memberOfComposite[id], -1, e.compositeDepths[id], true);
    }
    while (!e.waiting.empty()) e.waiting.takeNext();
}

void FutureColumns::evaluateFromColumns(Env& e, int m, long k) {
    Member& member = members[static_cast<std::size_t>(m)];
    // Its term holds its state again: the run's end leaves it as it is.
    member.evaluatedInRun = false;
    const auto at = static_cast<std::size_t>(member.sourcesAt);
    member.composite->evaluateFromColumns(
            ColumnInputs(&sources[at], k, member.inColumns ? &sourceColumns[at] : nullptr));
    Value* col = column(m);
    col[k] = member.term->current;
    const bool moved = Term::passesOn(col[k], col[k - 1]);
    stateOf(m)[k] = moved ? evaluatedBit | movedBit : evaluatedBit;
    // Without replays, its consumers take its move from its column.
    if (moved && !orderFree) tellFromColumn(e, m);
}

bool FutureColumns::takeChanges(int m, long k) {
    const Member& member = members[static_cast<std::size_t>(m)];
    Composite& consumer = *member.composite;
    const auto at = static_cast<std::size_t>(member.sourcesAt);
    const int* from = &sourceMembers[at];
    const int* held = &heldLinkAt[at];
    const unsigned char* moves = states.data() + k;
    const auto stride = static_cast<std::size_t>(blockWidth);
    bool told = false;
    for (int i = 0; i < member.inputCount; ++i) {
        const int s = from[i];
        if (s < 0 || (moves[static_cast<std::size_t>(s) * stride] & movedBit) == 0) continue;
        // Registered now, as the input's pop would find it: the block holds the registration, or the list.
        const bool made = held[i] >= 0 ? (heldStates[static_cast<std::size_t>(held[i])] & heldMadeBit) != 0
                                       : consumer.dependentSlots[static_cast<std::size_t>(i)] != 0;
        if (!made) continue;
        told = true;
        noteChange(consumer, m, i);
        // An update from the columns past a third of its inputs notes no more.
        if (replayed[static_cast<std::size_t>(m)].role == fromTheColumns && quiet(m, consumer)) break;
    }
    return told;
}

void FutureColumns::tellFromList(Env& e, int m) {
    const DependentList& consumers = members[static_cast<std::size_t>(m)].term->dependents;
    if (!consumers) return;
    for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
        const Registration& r = consumers.entry(s);
        const auto id = static_cast<std::size_t>(r.consumer->id);
        tell(e, r.consumer, memberOfComposite[id], r.inputIndex, e.compositeDepths[id], switchedById[id] != 0);
    }
}

}  // namespace Vekton_Impl
