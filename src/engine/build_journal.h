#pragma once

#include <vector>

#include "engine/undo_action.h"

namespace Vekton_Impl {

class EnvObject;

// The environment's journal of the registrations and changes made while a
// build scope is open, which a scope that ends without commit replays
// backwards (see BuildScope). While a scope is open the journal has room for
// one more step, so journalling never fails; between builds it is empty and
// keeps at most a little room.
class BuildJournal {
public:
    // Changes whenever a build scope opens or closes: a change journalled
    // since the epoch last changed lies in the innermost open scope, whose
    // replay undoes it, so one step can take back a run of such changes.
    unsigned long long buildEpoch() const { return epoch; }

protected:
    friend class BuildScope;

    // One registration or change made while a build scope is open.
    struct BuildStep {
        EnvObject* owned;  // object to delete on rollback, or the composite whose registrations undo frees; null: none
        bool destroyed;    // the object died already (its constructor threw)
        bool registers;    // undo frees registrations of `owned`, which it does not own: skipped once owned died
        UndoAction undo;   // reverts the registration
    };

    // Journals a step when a build scope is open. The journal always has
    // room for one more step, so the step goes in without allocating: a
    // registration made just before is never left out. Room for the next
    // step is made afterwards; if that fails, the step is in and the
    // failure unwinds it with the rest.
    void journal(EnvObject* owned, UndoAction undo) { journal({owned, false, false, undo}); }
    // Journals `step` as above.
    void journal(const BuildStep& step) {
        if (openBuildScopes == 0) return;
        buildSteps.push_back(step);
        keepJournalRoom();
    }
    // Grows the journal when it has no room for one more step.
    void keepJournalRoom() {
        if (buildSteps.size() == buildSteps.capacity()) buildSteps.reserve(2 * buildSteps.size() + 8);
    }

    std::vector<BuildStep> buildSteps;  // journal of the open build scopes
    int openBuildScopes = 0;            // build scopes now open
    unsigned long long epoch = 0;       // counts the openings and closings of build scopes
    int userCallsAtBuild = 0;           // userCalls when the outermost open build scope opened
    bool undoing = false;               // a build scope is replaying the journal
};

}  // namespace Vekton_Impl
