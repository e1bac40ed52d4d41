#pragma once

#include <cstddef>

namespace Vekton_Impl {

class Env;

// Base of every object an environment owns. A term, handle, record or
// structure is made unattached (env null) and is attached by setEnv, which
// also enters it in the environment's list for its kind. The environment
// deletes it, through this base, when it ends. Only graph nodes carry a depth
// and a layer (see GraphNode).
//
// Objects are made in the arena current on the thread (see ArenaScope: an
// environment's build scopes make its arena current) and on the heap when
// none is; a delete finds where the block came from. In the arena, terms and
// composites (through newGraphNode) lie apart from every other object.
class EnvObject {
public:
    // A block from the current arena's side stream, or from the heap when
    // no arena is current.
    static void* operator new(std::size_t size);
    // Gives the block back to the arena or the heap it came from.
    static void operator delete(void* block, std::size_t size) noexcept;

    EnvObject() = default;
    EnvObject(const EnvObject&) = delete;
    EnvObject& operator=(const EnvObject&) = delete;
    // Tells an open build scope of the environment that this object is gone.
    virtual ~EnvObject();
    // Attaches the object to env and registers it in env's list for its kind.
    virtual void setEnv(Env* env) = 0;

    Env* env = nullptr;  // owning environment; null until attached

protected:
    // A block from the current arena's graph stream, or from the heap: the
    // operator new of terms and composites.
    static void* newGraphNode(std::size_t size);
};

}  // namespace Vekton_Impl
