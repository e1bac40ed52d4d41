#include "core/object_arena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZENTRIVOX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTRIVOX_ASAN 1
#endif
#endif

#ifdef ZENTRIVOX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Vekton_Impl {

namespace {

#ifdef ZENTRIVOX_ASAN
constexpr std::size_t gapBytes = 16;  // poisoned bytes after each block
#else
constexpr std::size_t gapBytes = 0;
#endif
constexpr std::size_t firstChunkSize = 4 * 1024;
constexpr std::size_t hugePageSize = 2 * 1024 * 1024;
constexpr std::size_t maxChunkSize = 32 * 1024 * 1024;
// A new chunk is this fraction of what its stream holds: the room a stream
// leaves unused stays below it.
constexpr std::size_t growthDivisor = 32;

// Bytes a block of `size` takes in its chunk: rounded up to 8, then the gap.
std::size_t footprint(std::size_t size) { return ((size + 7) & ~std::size_t{7}) + gapBytes; }

// Size of a stream's next chunk, for a block of `need` bytes when the
// stream holds `held`: from 4 KiB it grows with the stream up to 32 MiB, in
// whole huge pages from 2 MiB on.
std::size_t chunkSizeFor(std::size_t held, std::size_t need) {
    std::size_t size = std::min(std::max(held / growthDivisor, firstChunkSize), maxChunkSize);
    if (size >= hugePageSize) size = (size + hugePageSize - 1) & ~(hugePageSize - 1);
    return std::max(size, need);
}

// Asks for huge pages on the 2 MiB-aligned part of a chunk; only a hint.
void adviseHugePages(char* chunk, std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto begin = (reinterpret_cast<std::uintptr_t>(chunk) + hugePageSize - 1) & ~(hugePageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(chunk) + size) & ~(hugePageSize - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)chunk;
    (void)size;
#endif
}

void poison(const void* p, std::size_t size) {
#ifdef ZENTRIVOX_ASAN
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

void unpoison(const void* p, std::size_t size) {
#ifdef ZENTRIVOX_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// Every live chunk of every arena in the process, so that a block can be
// traced to its arena from its address alone. The generation moves on
// whenever a chunk is freed, which invalidates each thread's cached chunk.
struct ChunkRegistry {
    struct Chunk {
        std::uintptr_t end;
        ObjectArena* arena;
    };
    std::mutex mutex;
    std::map<std::uintptr_t, Chunk> chunks;  // by start address
    std::atomic<std::uint64_t> generation{0};
};

// Never destroyed: an environment may end during static destruction.
ChunkRegistry& registry() {
    static ChunkRegistry* chunks = new ChunkRegistry;
    return *chunks;
}

// The chunk this thread found last; deletions come in runs over one chunk.
struct CachedChunk {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    ObjectArena* arena = nullptr;
    std::uint64_t generation = ~std::uint64_t{0};
};

thread_local CachedChunk cachedChunk;
thread_local ObjectArena* currentArena = nullptr;

// The arena whose chunk holds address p; null when no arena's does.
ObjectArena* owningArena(std::uintptr_t p) {
    ChunkRegistry& r = registry();
    if (cachedChunk.generation == r.generation.load(std::memory_order_acquire) && p >= cachedChunk.begin &&
        p < cachedChunk.end)
        return cachedChunk.arena;
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.chunks.upper_bound(p);
    if (it == r.chunks.begin()) return nullptr;
    --it;
    if (p >= it->second.end) return nullptr;
    cachedChunk = {it->first, it->second.end, it->second.arena, r.generation.load(std::memory_order_relaxed)};
    return it->second.arena;
}

}  // namespace

ObjectArena::~ObjectArena() { freeChunksFrom(0); }

void ObjectArena::freeChunksFrom(std::size_t kept) {
    if (chunks.size() <= kept) return;
    {
        ChunkRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (std::size_t i = kept; i < chunks.size(); ++i)
            r.chunks.erase(reinterpret_cast<std::uintptr_t>(chunks[i].first));
        r.generation.fetch_add(1, std::memory_order_release);
    }
    for (std::size_t i = kept; i < chunks.size(); ++i) {
        unpoison(chunks[i].first, chunks[i].second);
        ::operator delete(chunks[i].first);
    }
    chunks.resize(kept);
}

void ObjectArena::openBuildScope() {
    if (openBuildScopes++ > 0) return;
    chunksAtOpen = chunks.size();
    streamsAtOpen[0] = streams[0];
    streamsAtOpen[1] = streams[1];
    cutSinceOpen = 0;
    releasedSinceOpen = 0;
}

void ObjectArena::closeBuildScope(bool rolledBack) {
    if (--openBuildScopes > 0 || !rolledBack || releasedSinceOpen < cutSinceOpen) return;
    // Every block cut since is gone (objects of a committed inner build
    // included): nothing lives in the room given back.
    freeChunksFrom(chunksAtOpen);
    streams[0] = streamsAtOpen[0];
    streams[1] = streamsAtOpen[1];
}

void* ObjectArena::allocate(std::size_t size, Stream stream) {
    Cursor& cursor = streams[index(stream)];
    const std::size_t need = footprint(size);
    if (static_cast<std::size_t>(cursor.limit - cursor.top) < need) addChunk(cursor, need);
    char* block = cursor.top;
    cursor.top += need;
    ++cutSinceOpen;
    unpoison(block, need - gapBytes);
    return block;
}

void ObjectArena::addChunk(Cursor& cursor, std::size_t size) {
    const std::size_t chunkSize = chunkSizeFor(cursor.held, size);
    // Room in the list first, so that a chunk is never made and then lost.
    if (chunks.size() == chunks.capacity()) chunks.reserve(2 * chunks.size() + 8);
    char* chunk = static_cast<char*>(::operator new(chunkSize));
    try {
        ChunkRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto begin = reinterpret_cast<std::uintptr_t>(chunk);
        r.chunks[begin] = {begin + chunkSize, this};
    } catch (...) {
        ::operator delete(chunk);
        throw;
    }
    chunks.emplace_back(chunk, chunkSize);
    if (chunkSize >= hugePageSize) adviseHugePages(chunk, chunkSize);
    poison(chunk, chunkSize);
    cursor = {chunk, chunk, chunk + chunkSize, cursor.held + chunkSize};
}

bool ObjectArena::holds(const void* block) const {
    const auto p = reinterpret_cast<std::uintptr_t>(block);
    return std::any_of(chunks.begin(), chunks.end(), [p](const auto& chunk) {
        const auto begin = reinterpret_cast<std::uintptr_t>(chunk.first);
        return p >= begin && p < begin + chunk.second;
    });
}

void ObjectArena::takeBack(char* block, std::size_t size) {
    ++releasedSinceOpen;
#ifdef ZENTRIVOX_ASAN
    // Keeping the block poisoned reports a later use of it.
    if (__asan_address_is_poisoned(block)) {
        std::fputs("ObjectArena: a block was released twice\n", stderr);
        std::abort();
    }
    poison(block, footprint(size));
#else
    // Only the latest block of a stream's latest chunk is cut again.
    for (Cursor& cursor : streams) {
        const auto p = reinterpret_cast<std::uintptr_t>(block);
        if (p >= reinterpret_cast<std::uintptr_t>(cursor.base) && block + footprint(size) == cursor.top)
            cursor.top = block;
    }
#endif
}

void ObjectArena::release(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (ObjectArena* arena = owningArena(reinterpret_cast<std::uintptr_t>(block)))
        arena->takeBack(static_cast<char*>(block), size);
    else
        ::operator delete(block);
}

ObjectArena* ObjectArena::current() { return currentArena; }

ArenaScope::ArenaScope(ObjectArena* arena) : previous(currentArena) { currentArena = arena; }

ArenaScope::~ArenaScope() { currentArena = previous; }

}  // namespace Vekton_Impl
