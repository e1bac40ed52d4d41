// The switched members of a block of futures: each future's propagation
// replayed on the environment's own heap, where the switched members run
// their own evaluation and the others take their values from their columns.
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
    for (int m : switchedOrder) {
        const Member& member = members[static_cast<std::size_t>(m)];
        const auto inputCount = static_cast<int>(member.composite->inputs.size());
        const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
        for (int i = 0; i < inputCount; ++i)
            if (from[i] >= 0) members[static_cast<std::size_t>(from[i])].feedsSwitched = true;
        // A dependent that a condition switches registers with its inputs and frees them.
        const ConditionRows* rows = member.composite->switchedRows();
        if (rows == nullptr) continue;
        for (const DynamicCompositeTerm* dependent : rows->rowDependents) {
            const int d = memberOf(dependent);
            if (d < 0) continue;
            const Member& switchedOne = members[static_cast<std::size_t>(d)];
            const int* itsInputs = &sourceMembers[static_cast<std::size_t>(switchedOne.sourcesAt)];
            for (std::size_t i = 0; i < switchedOne.composite->inputs.size(); ++i)
                if (itsInputs[i] >= 0) members[static_cast<std::size_t>(itsInputs[i])].tellsAt = -2;
        }
    }
    for (Member& member : members) {
        const bool switchesChangeThem = member.tellsAt == -2;
        member.tellsAt = -1;
        const DependentList& consumers = member.term->dependents;
        if (switchesChangeThem || !consumers) continue;
        member.tellsAt = static_cast<int>(tells.size());
        for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
            const Registration& r = consumers.entry(s);
            const auto id = static_cast<std::size_t>(r.consumer->id);
            tells.push_back(Tell{r.consumer->id, r.inputIndex, env->compositeDepths[id], switchedById[id] != 0});
        }
        member.tellsCount = static_cast<int>(tells.size()) - member.tellsAt;
    }
}

void FutureColumns::evaluateSwitched(Env& e, int first, long width) {
    // The members evaluated by columns hold their values from before the
    // block again (a column form may have moved its own), as the switched
    // ones read them in the first future.
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (members[m].feedsSwitched && !members[m].switched)
            members[m].term->current = column(static_cast<int>(m))[-1];
    }
    for (int m : switchedOrder) column(m)[-1] = members[static_cast<std::size_t>(m)].term->current;
    for (long k = 0; k < width; ++k) {
        e.currentFuture = e.futureAt(first + static_cast<int>(k));
        for (int m : switchedOrder) stateOf(m)[k] = 0;
        // The data are loaded in order, each telling its consumers as it moves.
        for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d) {
            const auto m = static_cast<int>(d);
            if (members[d].feedsSwitched) {
                Term* data = members[d].term;
                data->previous = column(m)[k - 1];
                data->current = column(m)[k];
            }
            if ((stateOf(m)[k] & movedBit) != 0) tellFromColumn(e, m);
        }
        while (e.dirtyHeap.size > 0) {
            const int id = e.dirtyHeap.popMin();
            e.scheduledTerms->erase(id);
            const int m = memberOfComposite[static_cast<std::size_t>(id)];
            if (m >= 0 && !members[static_cast<std::size_t>(m)].switched) {
                // Evaluated in this future as its column says: it takes that value and tells where it moved.
                if (members[static_cast<std::size_t>(m)].feedsSwitched) {
                    Term* term = members[static_cast<std::size_t>(m)].term;
                    term->previous = column(m)[k - 1];
                    term->current = column(m)[k];
                }
                if ((stateOf(m)[k] & movedBit) != 0) tellFromColumn(e, m);
                continue;
            }
            try {
                e.composites[static_cast<std::size_t>(id)]->evaluate(false);
            } catch (...) {
                // As a propagation keeps a failed composite scheduled for the next one.
                e.scheduleTerm(id);
                throw;
            }
            if (m >= 0) stateOf(m)[k] = evaluatedBit;
        }
        for (int m : switchedOrder) {
            const Term& term = *members[static_cast<std::size_t>(m)].term;
            Value* col = column(m);
            col[k] = term.current;
            if ((stateOf(m)[k] & evaluatedBit) != 0 && Term::passesOn(col[k], col[k - 1])) stateOf(m)[k] |= movedBit;
        }
    }
}

void FutureColumns::tellFromColumn(Env& e, int m) {
    const Member& member = members[static_cast<std::size_t>(m)];
    if (member.tellsAt >= 0) {
        const Tell* told = &tells[static_cast<std::size_t>(member.tellsAt)];
        for (int c = 0; c < member.tellsCount; ++c) {
            if (told[c].switched) e.composites[static_cast<std::size_t>(told[c].id)]->inputChanged(told[c].input);
            else e.scheduleTerm(told[c].id, told[c].depth);
        }
        return;
    }
    const DependentList& consumers = member.term->dependents;
    if (!consumers) return;
    for (int s = consumers.next(0); s != 0; s = consumers.next(s)) {
        const Registration& r = consumers.entry(s);
        Composite* consumer = r.consumer;
        const auto id = static_cast<std::size_t>(consumer->id);
        if (switchedById[id] != 0) consumer->inputChanged(r.inputIndex);
        else e.scheduleTerm(consumer->id, e.compositeDepths[id]);
    }
}

}  // namespace Vekton_Impl
