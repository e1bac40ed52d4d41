#include "engine/build_scope.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/composite.h"
#include "core/env_object.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

namespace {
// Journal entries whose room the environment keeps between builds; a build
// that needed more gives its room back when it ends.
constexpr std::size_t keptJournalRoom = 64;
}  // namespace

BuildScope::BuildScope(Env& e) : env(e), mark(e.buildSteps.size()), arena(e.objectArena.get()) {
    // User code that a build runs (a first evaluation) may not build in the
    // same environment: what it made would join the running build's journal
    // and be deleted, under the handles it kept, if that build failed.
    if (env.openBuildScopes > 0 && env.userCalls > env.userCallsAtBuild)
        throw std::runtime_error("The model cannot be changed from a callback while one of its terms is being built!\n");
    if (env.openBuildScopes == 0) env.userCallsAtBuild = env.userCalls;
    // A variable's held move is told to the consumers it had when it moved.
    env.releaseHeldRoot();
    env.keepJournalRoom();
    ++env.openBuildScopes;
    ++env.epoch;
    env.objectArena->openBuildScope();
}

BuildScope::~BuildScope() {
    if (!committed) {
        // Each object is deleted after its step left the journal, so no
        // destructor needs to look for its step.
        const bool wasUndoing = env.undoing;
        env.undoing = true;
        while (env.buildSteps.size() > mark) {
            BuildJournal::BuildStep step = env.buildSteps.back();
            env.buildSteps.pop_back();
            if (step.registers) {
                if (!step.destroyed) step.undo();
                continue;
            }
            step.undo();
            if (step.owned != nullptr && !step.destroyed) delete step.owned;
        }
        env.undoing = wasUndoing;
    }
    env.objectArena->closeBuildScope(!committed);
    ++env.epoch;
    if (--env.openBuildScopes > 0) return;
    if (!committed) env.trimOutgrownRegistries();
    env.buildSteps.clear();
    if (env.buildSteps.capacity() > keptJournalRoom) std::vector<BuildJournal::BuildStep>().swap(env.buildSteps);
}

FactoryScope::FactoryScope(Env& env) : main(env) {
    if (env.scenarioEnv != nullptr) scenario.emplace(*env.scenarioEnv);
}

void FactoryScope::commit() {
    main.commit();
    if (scenario) scenario->commit();
}

void Env::recordRegistrations(Composite* c) {
    if (openBuildScopes == 0) return;
    // A composite is journalled before it registers, so the rollback frees
    // its slots before it deletes it; one step for all its inputs keeps the
    // journal of a long list short.
    journal({c, false, true, [c] { c->detachInputs(); }});
}

void Env::recordRegistration(Composite* c, int position) {
    if (openBuildScopes == 0 || c->dependentSlots[position] == 0) return;
    journal({c, false, true, [c, position] {
                 if (c->dependentSlots[position] != 0) c->leaveInput(position);
             }});
}

void Env::dropFailedComposite(Composite* c) {
    if (ending || undoing) return;
    c->detachInputs();
    // Within a scope the journal takes the composite out of the tables.
    if (openBuildScopes > 0) return;
    if (!composites.empty() && composites.back() == c) unlistLastComposite();
}

void Env::forgetBuilt(EnvObject* object) {
    if (openBuildScopes == 0 || undoing) return;
    // The steps freeing its registrations come after the one that owns it.
    for (auto it = buildSteps.rbegin(); it != buildSteps.rend(); ++it) {
        if (it->owned != object) continue;
        it->destroyed = true;
        if (!it->registers) return;
    }
}

}  // namespace Vekton_Impl
