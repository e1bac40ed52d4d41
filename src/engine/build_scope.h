#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "core/object_arena.h"

namespace Vekton_Impl {

class Env;

// Makes a model-building call all or nothing. While a scope is open the
// environment journals every registration it receives (objects entered in
// its lists, slots taken in dependents lists, and any change a builder
// notes with Env::recordUndo). If the scope ends without commit(), because
// a check, a first evaluation or an allocation threw, the journal is
// replayed backwards: slots are freed, list entries removed and the objects
// deleted (an object whose own constructor threw is already gone and is only
// unlisted), each step in constant time. The environment is then exactly as
// before the call; the outermost scope also gives back the arena chunks and
// the registries' room the build took. Journalling cannot fail (see
// BuildJournal::journal), so no registration escapes the journal, whatever
// runs out.
// Scopes nest: an inner commit keeps its steps for the outer scope to undo.
// Every model-building entry point opens one. Outside a scope only a
// composite whose own constructor throws withdraws itself; what the call
// made before it stays. While a scope is open, objects are made in the
// environment's arena.
//
//     BuildScope scope(*env);
//     auto* h = new TermWrapper(env);
//     h->main = new SomeTerm(env, inputs);  // may throw
//     scope.commit();
class BuildScope {
public:
    explicit BuildScope(Env& env);
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    // Undoes every step since the scope opened unless it was committed.
    ~BuildScope();
    // Keeps what was built.
    void commit() { committed = true; }

private:
    Env& env;
    std::size_t mark;
    bool committed = false;
    ArenaScope arena;  // the environment's arena made current
};

// Makes a factory call all or nothing in both environments: a build scope on
// the environment and, when it has one, on its scenario environment. The
// scenario scope closes first, so copies go before the terms they mirror.
class FactoryScope {
public:
    explicit FactoryScope(Env& env);
    // Keeps what was built in both environments.
    void commit();

private:
    BuildScope main;
    std::optional<BuildScope> scenario;
};

// Makes one object of class T over env (its constructor takes the
// environment first) all or nothing, in both environments: a constructor
// that throws leaves no registration behind.
template <typename T, typename... Args>
T* build(Env& env, Args&&... args) {
    FactoryScope scope(env);
    T* object = new T(&env, std::forward<Args>(args)...);
    scope.commit();
    return object;
}

}  // namespace Vekton_Impl
