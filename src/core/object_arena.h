#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Vekton_Impl {

// Storage for the objects of one environment (and of its scenario
// environment, which shares it): blocks are cut in creation order from
// chunks the arena owns, so objects made one after another lie side by side,
// and every chunk is freed at once when the arena goes. Two streams are cut
// from separate chunks: the graph stream (terms and composites, what a
// propagation reads) and the side stream (handles, search records, structure
// wrappers), so that the terms of one part of a model lie together. A
// stream's chunks grow with what it holds (a small model stays in a few
// small chunks); chunks of 2 MiB or more are backed by huge pages where the
// system allows, which spares a move the page-table walks of its cold loads.
// The arena never runs a destructor: whoever owns the objects deletes them
// before the arena ends (release() then only takes the block back). Blocks
// are 8-byte aligned, as every class over EnvObject needs. When built with
// AddressSanitizer, each block is followed by a poisoned gap and a released
// block stays poisoned until its chunk is freed, so overruns and uses after
// delete are reported as on the heap.
class ObjectArena {
public:
    // The streams blocks are cut from.
    enum class Stream { graph, side };

    ObjectArena() = default;
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;
    // Frees every chunk; the objects in them must be gone already.
    ~ObjectArena();

    // A block of at least size bytes, after the blocks made before it in stream.
    void* allocate(std::size_t size, Stream stream = Stream::graph);
    // Frees block (of size bytes, as allocated) from whichever arena made
    // it: a block on top of its stream is given back for the next allocation,
    // another one stays unused until the arena ends; a block that no arena
    // made goes back to the heap.
    static void release(void* block, std::size_t size) noexcept;
    // True when block lies in one of this arena's chunks.
    bool holds(const void* block) const;
    // Bytes in the chunks of stream (used or not).
    std::size_t reserved(Stream stream) const { return streams[index(stream)].held; }

    // The arena objects are made in on this thread; null: the heap.
    static ObjectArena* current();

    // A build scope over the arena opens. The outermost one notes where the
    // streams stand.
    void openBuildScope();
    // A build scope closes, rolled back or not. When the outermost one was
    // rolled back and every block cut since it opened has been released,
    // the chunks added since are freed and the streams go back to where
    // they stood: a failed build gives its memory back.
    void closeBuildScope(bool rolledBack);

private:
    // Where a stream cuts its next block, and what it holds.
    struct Cursor {
        char* base = nullptr;   // start of the latest chunk
        char* top = nullptr;    // first free byte of the latest chunk
        char* limit = nullptr;  // end of the latest chunk
        std::size_t held = 0;   // bytes in the stream's chunks
    };

    static std::size_t index(Stream stream) { return stream == Stream::graph ? 0 : 1; }
    // Starts a new chunk of cursor's stream able to hold a block of size bytes.
    void addChunk(Cursor& cursor, std::size_t size);
    // Takes back one of its blocks; reused when it is the latest of its stream.
    void takeBack(char* block, std::size_t size);

    // Frees chunks[kept..] and takes them out of the process's registry.
    void freeChunksFrom(std::size_t kept);

    std::vector<std::pair<char*, std::size_t>> chunks;  // owned chunks and their sizes
    Cursor streams[2];                                   // the graph and the side stream
    int openBuildScopes = 0;                             // build scopes open over the arena
    std::size_t chunksAtOpen = 0;                        // chunks when the outermost one opened
    Cursor streamsAtOpen[2];                             // the streams then
    std::size_t cutSinceOpen = 0;                        // blocks cut since then
    std::size_t releasedSinceOpen = 0;                   // blocks released since then
};

// While alive, objects made on this thread come from `arena` (the heap when
// null); the arena in use before is restored at its end. Scopes nest.
class ArenaScope {
public:
    explicit ArenaScope(ObjectArena* arena);
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
    ~ArenaScope();

private:
    ObjectArena* previous;
};

}  // namespace Vekton_Impl
