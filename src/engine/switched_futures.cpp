// The switched members of a block of futures: each future's propagation
// replayed on a heap, where the conditions and the switched members without
// an update from the columns run their own evaluation, those with one run it
// from the columns, and the others take their values from their columns.
#include <algorithm>
#include <cstddef>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
// The dependents a condition switches change the lists the replays tell.
#include "structures/condition_rows.h"

namespace Vekton_Impl {

using DataStructures::Value;

void FutureColumns::planTells() {
    tells.clear();
    switchedLinks.clear();
    replayed.assign(members.size(), Replayed{-1, 0, passing});
    heldLinks.clear();
    heldLinkAt.assign(sources.size(), -1);
    replayAlone = true;
    for (int m : switchedOrder) {
        const Member& member = members[static_cast<std::size_t>(m)];
        const auto inputCount = static_cast<int>(member.composite->inputs.size());
        const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
        for (int i = 0; i < inputCount && !member.fromColumns; ++i)
            if (from[i] >= 0) members[static_cast<std::size_t>(from[i])].feedsSwitched = true;
        // A dependent that a condition switches registers with its inputs and frees them.
        const ConditionRows* rows = member.composite->switchedRows();
        if (rows == nullptr) {
            replayAlone = replayAlone && member.fromColumns;
            continue;
        }
        for (int r = 0; r < rows->size(); ++r) {
            const int d = memberOf(rows->dependent(r));
            if (d < 0) continue;
            const Member& switchedOne = members[static_cast<std::size_t>(d)];
            const int position = rows->position(r);
            replayAlone = replayAlone && switchedOne.fromColumns && position >= 0;
            // The row switches one input, or (without a position) any.
            const int* itsInputs = &sourceMembers[static_cast<std::size_t>(switchedOne.sourcesAt)];
            const auto inputCount = static_cast<int>(switchedOne.composite->inputs.size());
            for (int i = position < 0 ? 0 : position; i < (position < 0 ? inputCount : position + 1); ++i) {
                if (itsInputs[i] < 0) continue;
                replayed[static_cast<std::size_t>(itsInputs[i])].tellsAt = -2;
                switchedLinks.push_back({itsInputs[i], {d, i}});
            }
        }
    }
    // A dependent switched by several rows (or conditions) is one registration.
    std::sort(switchedLinks.begin(), switchedLinks.end());
    switchedLinks.erase(std::unique(switchedLinks.begin(), switchedLinks.end()), switchedLinks.end());
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Member& member = members[m];
        Replayed& replay = replayed[m];
        if (member.switched) replay.role = member.fromColumns ? fromTheColumns : ownEvaluation;
        else if (member.feedsSwitched) replay.role = feeding;
        const bool switchesChangeThem = replay.tellsAt == -2;
        replay.tellsAt = -1;
        const DependentList& consumers = member.term->dependents;
        if (!consumers) continue;
        // One registration that switches make and free, the newest when
        // made, stays ahead of the others: it is told first while it is made.
        int switchedSlot = 0;
        if (switchesChangeThem) {
            const auto links = std::equal_range(switchedLinks.begin(), switchedLinks.end(), static_cast<int>(m),
                                                 LinkOrder{});
            if (links.second - links.first != 1) continue;
            const std::pair<int, int> link = links.first->second;
            const Member& switchedOne = members[static_cast<std::size_t>(link.first)];
            Composite* dependent = switchedOne.composite;
            switchedSlot = dependent->dependentSlots[static_cast<std::size_t>(link.second)];
            // Only a member that tells from its column tells from `tells`; its own evaluation tells its list.
            const bool ownTelling = member.switched && !member.fromColumns;
            if (ownTelling || !switchedOne.fromColumns || (switchedSlot != 0 && consumers.next(0) != switchedSlot))
                continue;
            replay.tellsAt = static_cast<int>(tells.size());
            const auto held = static_cast<int>(heldLinks.size());
            heldLinkAt[static_cast<std::size_t>(switchedOne.sourcesAt + link.second)] = held;
            heldLinks.push_back(HeldLink{link.first, link.second, static_cast<int>(tells.size())});
            tells.push_back(Tell{dependent, link.first, link.second,
                                 env->compositeDepths[static_cast<std::size_t>(dependent->id)], true, true});
        }
        if (replay.tellsAt < 0) replay.tellsAt = static_cast<int>(tells.size());
        for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
            if (s == switchedSlot) continue;
            const Registration& r = consumers.entry(s);
            const auto id = static_cast<std::size_t>(r.consumer->id);
            tells.push_back(Tell{r.consumer, memberOfComposite[id], r.inputIndex, env->compositeDepths[id],
                                 switchedById[id] != 0, true});
        }
        replay.tellsCount = static_cast<int>(tells.size()) - replay.tellsAt;
    }
    queuedIn.assign(members.size(), 0);
    planRowSwitches();
    planDataTelling();
}

void FutureColumns::planRowSwitches() {
    rowSwitches.clear();
    rowSwitchesAt.assign(members.size(), -1);
    rowSwitchCounts.assign(members.size(), 0);
    for (int m : switchedOrder) {
        const ConditionRows* rows = members[static_cast<std::size_t>(m)].composite->switchedRows();
        if (rows == nullptr) continue;
        rowSwitchesAt[static_cast<std::size_t>(m)] = static_cast<int>(rowSwitches.size());
        rowSwitchCounts[static_cast<std::size_t>(m)] = rows->size();
        if (inputSwitches.size() < static_cast<std::size_t>(rows->size()))
            inputSwitches.resize(static_cast<std::size_t>(rows->size()));
        for (int r = 0; r < rows->size(); ++r) {
            DynamicCompositeTerm* dependent = rows->dependent(r);
            const int position = rows->position(r);
            const int d = memberOf(dependent);
            const bool fromColumns = d >= 0 && position >= 0 && members[static_cast<std::size_t>(d)].fromColumns;
            rowSwitches.push_back(fromColumns ? rowSwitch(dependent, d, position)
                                              : RowSwitch{dependent, nullptr, -1, position, -1, -1, 0});
        }
    }
}

FutureColumns::RowSwitch FutureColumns::rowSwitch(DynamicCompositeTerm* dependent, int m, int position) const {
    const int source = members[static_cast<std::size_t>(m)].sourcesAt + position;
    const int held = heldLinkAt[static_cast<std::size_t>(source)];
    return RowSwitch{dependent,
                     sources[static_cast<std::size_t>(source)].at,
                     m,
                     position,
                     sourceMembers[static_cast<std::size_t>(source)],
                     held >= 0 ? heldLinks[static_cast<std::size_t>(held)].tell : -1,
                     memberDepths[static_cast<std::size_t>(m)]};
}

void FutureColumns::planDataTelling() {
    dataNotes.clear();
    dataQueued.clear();
    dataTellingKnown = false;
    if (!replayAlone) return;
    tellMarks.assign(tells.size(), 0);
    for (const HeldLink& link : heldLinks) tellMarks[static_cast<std::size_t>(link.tell)] = 1;
    memberMarks.assign(members.size(), 0);
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d) {
        const Replayed& replay = replayed[d];
        if (replay.tellsAt < 0) return;
        for (int t = replay.tellsAt; t < replay.tellsAt + replay.tellsCount; ++t) {
            const Tell& told = tells[static_cast<std::size_t>(t)];
            if (tellMarks[static_cast<std::size_t>(t)] != 0) return;
            if (told.switched && told.input >= 0) dataNotes.push_back(told);
            if (memberMarks[static_cast<std::size_t>(told.member)] != 0) continue;
            memberMarks[static_cast<std::size_t>(told.member)] = 1;
            dataQueued.emplace_back(told.member, told.depth);
        }
    }
    dataTellingKnown = true;
}

void FutureColumns::evaluateSwitched(Env& e, int first, long width) {
    // The members evaluated by columns hold their values from before the
    // block again (a column form may have moved its own), as the switched
    // ones read them in the first future.
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (members[m].feedsSwitched && !members[m].switched)
            members[m].term->current = column(static_cast<int>(m))[-1];
    }
    for (int m : switchedOrder)
        if (!members[static_cast<std::size_t>(m)].columnThisBlock)
            column(m)[-1] = members[static_cast<std::size_t>(m)].term->current;
    // The conditions switch the members that update from the columns through
    // this block, which holds their registrations; a replay that fails
    // leaves its own heap empty and the registrations made.
    for (const HeldLink& link : heldLinks) {
        const Composite* dependent = members[static_cast<std::size_t>(link.member)].composite;
        Tell& told = tells[static_cast<std::size_t>(link.tell)];
        told.made = dependent->dependentSlots[static_cast<std::size_t>(link.position)] != 0;
        told.switchedInBlock = false;
    }
    struct Diverting {
        FutureColumns& block;
        SwitchingHook* before;
        ~Diverting() {
            block.env->switchingHook = before;
            while (block.replayHeap.size > 0) block.replayHeap.popMin();
            block.settleHeldLinks();
        }
    } diverting{*this, e.switchingHook};
    e.switchingHook = this;
    switchingRows = nullptr;
    for (long k = 0; k < width; ++k) {
        e.currentFuture = e.futureAt(first + static_cast<int>(k));
        replayedFuture = k;
        if (++replayedFutures == 0) {
            std::fill(poppedIn.begin(), poppedIn.end(), 0);
            std::fill(queuedIn.begin(), queuedIn.end(), 0);
            replayedFutures = 1;
        }
        // A switched member holds its value from the future before until it is evaluated.
        for (int m : switchedOrder) {
            if (members[static_cast<std::size_t>(m)].columnThisBlock) continue;
            stateOf(m)[k] = 0;
            column(m)[k] = column(m)[k - 1];
        }
        // The data are loaded in order, each telling its consumers as it moves.
        bool everyDatumMoved = true;
        for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d) {
            const auto m = static_cast<int>(d);
            poppedIn[d] = replayedFutures;
            if (members[d].feedsSwitched) {
                Term* data = members[d].term;
                data->previous = column(m)[k - 1];
                data->current = column(m)[k];
            }
            everyDatumMoved = everyDatumMoved && (stateOf(m)[k] & movedBit) != 0;
        }
        if (everyDatumMoved && dataTellingKnown) {
            for (const Tell& note : dataNotes)
                if (evaluatedThere(replayed[static_cast<std::size_t>(note.member)].role))
                    noteChange(*note.consumer, note.member, note.input);
            for (const std::pair<int, int>& queued : dataQueued)
                queuedIn[static_cast<std::size_t>(queued.first)] = replayedFutures;
            replayHeap.pushEach(dataQueued.data(), dataQueued.size());
        } else {
            for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d)
                if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellFromColumn(e, static_cast<int>(d));
        }
        for (;;) {
            int m = -1;
            if (replayAlone) {
                if (replayHeap.size == 0) break;
                m = replayHeap.popMin();
            } else {
                if (e.dirtyHeap.size == 0) break;
                const int id = e.dirtyHeap.popMin();
                e.scheduledTerms->erase(id);
                m = memberOfComposite[static_cast<std::size_t>(id)];
                if (m < 0) {
                    evaluateOwn(e, *e.composites[static_cast<std::size_t>(id)]);
                    continue;
                }
            }
            poppedIn[static_cast<std::size_t>(m)] = replayedFutures;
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
                default: {
                    const Member& member = members[static_cast<std::size_t>(m)];
                    const int rowsAt = rowSwitchesAt[static_cast<std::size_t>(m)];
                    switchingRows = rowsAt >= 0 ? member.composite->switchedRows() : nullptr;
                    switchingRowsAt = rowsAt;
                    switchingRowCount = rowsAt >= 0 ? rowSwitchCounts[static_cast<std::size_t>(m)] : 0;
                    evaluateOwn(e, *member.composite);
                    switchingRows = nullptr;
                    Value* col = column(m);
                    col[k] = member.term->current;
                    stateOf(m)[k] = Term::passesOn(col[k], col[k - 1]) ? evaluatedBit | movedBit : evaluatedBit;
                }
            }
        }
    }
}

void FutureColumns::settleHeldLinks() {
    for (const HeldLink& link : heldLinks) {
        if (!tells[static_cast<std::size_t>(link.tell)].switchedInBlock) continue;
        Composite* dependent = members[static_cast<std::size_t>(link.member)].composite;
        const bool was = dependent->dependentSlots[static_cast<std::size_t>(link.position)] != 0;
        const bool made = tells[static_cast<std::size_t>(link.tell)].made;
        // Made and freed in turn, the registration keeps one slot, the newest in its list while made.
        if (was && made) {
            DependentList::noteGraphChange();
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

void FutureColumns::evaluateFromColumns(Env& e, int m, long k) {
    Member& member = members[static_cast<std::size_t>(m)];
    // Its term holds its state again: the run's end leaves it as it is.
    member.evaluatedInRun = false;
    member.composite->evaluateFromColumns(ColumnInputs(&sources[static_cast<std::size_t>(member.sourcesAt)], k));
    Value* col = column(m);
    col[k] = member.term->current;
    const bool moved = Term::passesOn(col[k], col[k - 1]);
    stateOf(m)[k] = moved ? evaluatedBit | movedBit : evaluatedBit;
    if (moved) tellFromColumn(e, m);
}

int FutureColumns::beforeSwitches(const ConditionRows& rows, const int* list, int count, bool on) {
    // The rows of the member evaluated now, as the plan listed them.
    const RowSwitch* listed = &rows == switchingRows ? &rowSwitches[static_cast<std::size_t>(switchingRowsAt)] : nullptr;
    const int listedCount = listed != nullptr ? switchingRowCount : 0;
    int c = 0;
    while (c < count) {
        const int row = list[c];
        if (row < listedCount) {
            if (listed[row].member < 0) return c;
            c += switchFromColumns(listed, listedCount, list + c, count - c, on);
            continue;
        }
        DynamicCompositeTerm* dependent = rows.dependent(row);
        const int position = rows.position(row);
        const auto id = static_cast<std::size_t>(dependent->id);
        const int m = dependent->env == env && id < memberOfComposite.size() ? memberOfComposite[id] : -1;
        if (m < 0 || position < 0 || !members[static_cast<std::size_t>(m)].fromColumns) return c;
        const RowSwitch s = rowSwitch(dependent, m, position);
        const int first = 0;
        c += switchFromColumns(&s, 1, &first, 1, on);
    }
    return count;
}

int FutureColumns::switchFromColumns(const RowSwitch* table, int tableSize, const int* list, int count, bool on) {
    if (inputSwitches.size() < static_cast<std::size_t>(count)) inputSwitches.resize(static_cast<std::size_t>(count));
    InputSwitch* batch = inputSwitches.data();
    const RowSwitch& first = table[list[0]];
    // Read once: the entries written cannot change them.
    const unsigned* popped = poppedIn.data();
    const unsigned replay = replayedFutures;
    const long k = replayedFuture;
    int taken = 0;
    for (; taken < count && list[taken] < tableSize; ++taken) {
        const RowSwitch& s = table[list[taken]];
        if (s.member != first.member) break;
        // The input's value as the replayed future holds it now: a member's
        // in this future once popped, else in the one before; another's kept.
        const Value* seen = s.at;
        if (s.from >= 0) seen += popped[s.from] == replay ? k : k - 1;
        batch[taken] = InputSwitch{s.position, s.heldTell < 0, false, seen};
    }
    first.dependent->switchEachWith(batch, taken, on);
    bool told = false;
    Tell* held = tells.data();
    for (int c = 0; c < taken; ++c) {
        if (!batch[c].switched) continue;
        told = true;
        const int heldTell = table[list[c]].heldTell;
        if (heldTell < 0) continue;
        held[heldTell].made = on;
        held[heldTell].switchedInBlock = true;
    }
    if (told) tell(*env, first.dependent, first.member, -1, first.depth, false);
    return taken;
}

inline void FutureColumns::noteChange(Composite& consumer, int c, int input) {
    // An update from the columns past a third of its inputs recomputes in full and reads no more of them.
    if (replayed[static_cast<std::size_t>(c)].role != fromTheColumns || !consumer.manyChanged())
        consumer.noteInputChanged(input);
}

inline void FutureColumns::tell(Env& e, Composite* consumer, int c, int input, int depth, bool switched) {
    // A member evaluated by its column in this block reads no changes: it is only popped.
    const bool noted = switched && evaluatedThere(replayed[static_cast<std::size_t>(c)].role);
    if (!replayAlone) {
        if (noted) consumer->inputChanged(input);
        else e.scheduleTerm(consumer->id, depth);
        return;
    }
    if (noted && input >= 0) noteChange(*consumer, c, input);
    unsigned& queued = queuedIn[static_cast<std::size_t>(c)];
    if (queued == replayedFutures) return;
    queued = replayedFutures;
    replayHeap.push(c, depth);
}

inline void FutureColumns::tellFromColumn(Env& e, int m) {
    const Replayed& replay = replayed[static_cast<std::size_t>(m)];
    if (replay.tellsAt < 0) {
        tellFromList(e, m);
        return;
    }
    const Tell* told = &tells[static_cast<std::size_t>(replay.tellsAt)];
    for (int c = 0; c < replay.tellsCount; ++c) {
        if (!told[c].made) continue;
        tell(e, told[c].consumer, told[c].member, told[c].input, told[c].depth, told[c].switched);
    }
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
