/*
 * Chooses where environment-owned objects get their memory and reports their end. Both allocators
 * go through allocateIn and differ only in the stream they name.
 */
#include "core/env_object.h"

#include "core/object_arena.h"
#include "engine/env.h"

namespace Vekton_Impl {

namespace {

void* allocateIn(ObjectArena::Stream stream, std::size_t size) {
    if (ObjectArena* arena = ObjectArena::current()) return arena->allocate(size, stream);
    return ::operator new(size);
}

}  // namespace

void* EnvObject::operator new(std::size_t size) { return allocateIn(ObjectArena::Stream::side, size); }

void* EnvObject::newGraphNode(std::size_t size) { return allocateIn(ObjectArena::Stream::graph, size); }

void EnvObject::operator delete(void* block, std::size_t size) noexcept { ObjectArena::release(block, size); }

EnvObject::~EnvObject() {
    // env is still null for an object that was never attached, so there is nobody to tell.
    if (env != nullptr) env->forgetBuilt(this);
}

}  // namespace Vekton_Impl
