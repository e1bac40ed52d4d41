// The switched members of a block of futures where none reads the order of
// its changes: each future's switched members are evaluated in depth order
// from the columns, each told by the inputs that moved there, instead of
// replaying the future's propagation on a heap.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/composite.h"
#include "core/composite_term.h"
#include "engine/future_columns.h"
// The dependents a condition switches change what the replays tell.
#include "structures/condition_rows.h"

namespace Vekton_Impl {

void FutureColumns::planOrderFree() {
    orderFree = false;
    feedingComposites.clear();
    if (!replayAlone || links.anyRanked) return;
    std::vector<std::pair<int, int>> switchedInputs;
    for (int m : switchedOrder) {
        const Member& member = members[static_cast<std::size_t>(m)];
        const Composite& composite = *member.composite;
        if (member.receives || member.fullByColumn || member.movingLinks != 0) return;
        const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
        const ConditionRows* rows = composite.switchedRows();
        // An own evaluation other than a condition's tells its consumers on the environment's heap.
        if (replayed[static_cast<std::size_t>(m)].role == ownEvaluation && rows == nullptr) return;
        if (replayed[static_cast<std::size_t>(m)].role == ownEvaluation) {
            // Its own evaluation reads the order of its changes where two of its inputs move.
            if (std::count_if(from, from + member.inputCount, [](int s) { return s >= 0; }) > 1) return;
        } else {
            for (int count = 2; count <= member.inputCount; ++count)
                if (composite.readsChangeOrder(count)) return;
        }
        if (rows == nullptr) continue;
        // A switched input moves only after its switches in a future: whether
        // it tells its dependent, and the value it is switched with, then
        // follow from the depths alone. One switched registration with it
        // joins its list the newest, whatever order the switches come in.
        for (int r = 0; r < rows->size(); ++r) {
            const int d = memberOf(rows->dependent(r));
            const int position = rows->position(r);
            if (d < 0 || position < 0) return;
            const int s = sourceMembers[static_cast<std::size_t>(members[static_cast<std::size_t>(d)].sourcesAt + position)];
            if (s < 0 || memberDepths[static_cast<std::size_t>(s)] <= memberDepths[static_cast<std::size_t>(m)]) return;
            const auto listed =
                    std::equal_range(switchedLinks.begin(), switchedLinks.end(), s, LinkOrder{});
            if (listed.second - listed.first != 1) return;
            switchedInputs.emplace_back(d, position);
        }
    }
    // An input that two rows switch ends as the later switch leaves it.
    std::sort(switchedInputs.begin(), switchedInputs.end());
    if (std::adjacent_find(switchedInputs.begin(), switchedInputs.end()) != switchedInputs.end()) return;
    for (std::size_t m = static_cast<std::size_t>(dataCount); m < members.size(); ++m)
        if (replayed[m].role == feeding) feedingComposites.push_back(static_cast<int>(m));
    orderFree = true;
}

void FutureColumns::evaluateOrderFree(Env& e, long k) {
    // The members that feed an own evaluation hold their values of the
    // futures they were evaluated in, as the replays' pops leave them.
    for (int m : feedingComposites) {
        if ((stateOf(m)[k] & evaluatedBit) == 0) continue;
        Term* term = members[static_cast<std::size_t>(m)].term;
        term->previous = column(m)[k - 1];
        term->current = column(m)[k];
    }
    for (int m : switchedOrder) {
        const bool told = takeChanges(m, k);
        if (!told && queuedIn[static_cast<std::size_t>(m)] != replayedFutures) continue;
        if (replayed[static_cast<std::size_t>(m)].role == fromTheColumns) evaluateFromColumns(e, m, k);
        else evaluateOwnAt(e, m, k);
    }
}

}  // namespace Vekton_Impl
