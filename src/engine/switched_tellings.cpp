// What each member of a block tells where a future's propagation is
// replayed for the switched members: its consumers listed once from its
// list where that keeps its order, its list read at each telling where
// switches reorder it, and the registrations as each future holds them
// where some move with the futures (an `if_`'s branch).
#include <algorithm>
#include <utility>
#include <vector>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
// The dependents a condition switches change the lists the replays tell.
#include "structures/condition_rows.h"

namespace Vekton_Impl {

bool FutureColumns::planTells() {
    tells.clear();
    switchedLinks.clear();
    replayed.assign(members.size(), Replayed{-1, 0, passing, false});
    linkedTellersHeard = false;
    heldLinks.clear();
    heldLinkAt.assign(sources.size(), -1);
    replayAlone = true;
    for (int m : switchedOrder) {
        const Member& member = members[static_cast<std::size_t>(m)];
        const auto inputCount = static_cast<int>(member.composite->inputs.size());
        const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
        for (int i = 0; i < inputCount && !member.fromColumns; ++i)
            if (from[i] >= 0) members[static_cast<std::size_t>(from[i])].feedsSwitched = true;
        // A member given messages registers with any of its inputs and frees them.
        if (member.receives) {
            for (int i = 0; i < inputCount; ++i) {
                if (from[i] < 0) continue;
                replayed[static_cast<std::size_t>(from[i])].tellsAt = -2;
                switchedLinks.push_back({from[i], {m, i}});
            }
        }
        // A dependent that a condition switches registers with its inputs and frees them.
        const ConditionRows* rows = member.composite->switchedRows();
        if (rows == nullptr) continue;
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
        // Registrations that move with the futures: each future's replay tells them as the future holds them.
        if (!links.linkedAsAt.empty() && links.linkedAsAt[m] != links.linkedAsAt[m + 1]) {
            if (switchesChangeThem) return false;
            replay.followsLinks = true;
            continue;
        }
        // One registration that switches make and free, the newest when
        // made, stays ahead of the others: it is told first while it is made.
        int switchedSlot = 0;
        if (switchesChangeThem) {
            const auto listed = std::equal_range(switchedLinks.begin(), switchedLinks.end(), static_cast<int>(m),
                                                 LinkOrder{});
            if (listed.second - listed.first != 1) continue;
            const std::pair<int, int> link = listed.first->second;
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
                                 env->compositeDepths[static_cast<std::size_t>(dependent->id)], true, held});
        }
        if (replay.tellsAt < 0) replay.tellsAt = static_cast<int>(tells.size());
        for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
            if (s == switchedSlot) continue;
            const Registration& r = consumers.entry(s);
            const auto id = static_cast<std::size_t>(r.consumer->id);
            tells.push_back(Tell{r.consumer, memberOfComposite[id], r.inputIndex, env->compositeDepths[id],
                                 switchedById[id] != 0});
        }
        replay.tellsCount = static_cast<int>(tells.size()) - replay.tellsAt;
    }
    queuedIn.assign(members.size(), 0);
    quietIn.assign(members.size(), 0);
    dataTold.assign(tells.size(), nullptr);
    heldStates.assign(heldLinks.size(), heldMadeBit);
    planRowSwitches();
    planDataTelling();
    planDataRuns();
    planFolds();
    planOrderFree();
    return true;
}

}  // namespace Vekton_Impl
