#include "engine/build_scope.h"

#include <cstddef>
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
    ++env.openBuildScopes;
}

BuildScope::~BuildScope() {
    if (!committed) {
        while (env.buildSteps.size() > mark) {
            Env::BuildStep step = std::move(env.buildSteps.back());
            env.buildSteps.pop_back();
            if (step.undo) step.undo();
            if (step.owned != nullptr && !step.destroyed) delete step.owned;
        }
    }
    if (--env.openBuildScopes > 0) return;
    env.buildSteps.clear();
    if (env.buildSteps.capacity() > keptJournalRoom) std::vector<Env::BuildStep>().swap(env.buildSteps);
}

FactoryScope::FactoryScope(Env& env) : main(env) {
    if (env.scenarioEnv != nullptr) scenario.emplace(*env.scenarioEnv);
}

void FactoryScope::commit() {
    main.commit();
    if (scenario) scenario->commit();
}

void Env::recordRegistration(Term* t, int s) {
    if (openBuildScopes == 0 || s == 0) return;
    buildSteps.push_back({nullptr, false, [t, s] { t->removeDependent(s); }});
}

void Env::recordUndo(std::function<void()> undo) {
    if (openBuildScopes == 0) return;
    buildSteps.push_back({nullptr, false, std::move(undo)});
}

void Env::dropFailedComposite(Composite* c) {
    if (ending || openBuildScopes > 0) return;
    c->detachInputs();
    if (!composites.empty() && composites.back() == c) {
        composites.pop_back();
        compositeDepths.pop_back();
        compositeLayers.pop_back();
    }
}

void Env::forgetBuilt(EnvObject* object) {
    if (openBuildScopes == 0) return;
    for (auto it = buildSteps.rbegin(); it != buildSteps.rend(); ++it) {
        if (it->owned == object) {
            it->destroyed = true;
            return;
        }
    }
}

}  // namespace Vekton_Impl
