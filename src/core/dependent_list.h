#pragma once

#include <atomic>
#include <cstdint>

namespace Vekton_Impl {

class Composite;
class Env;

// One registration of a consumer with a term, linked to its neighbours by
// slot number.
struct Registration {
    Composite* consumer;  // reads the term as its input at inputIndex
    int inputIndex;
    int next;  // next slot towards the oldest; 0 ends the list
    int prev;  // previous slot (0: the head), or the next freed slot
};

// The consumers of a term: a doubly linked list of registrations indexed by
// slot. Slot 0 is the head: next(0) is the newest registration and prev(0)
// the oldest (the head keeps only the newest; prev(0) walks the list, for
// inspection). A freed slot is chained through prev from freeHead and is
// reused, most recently freed first, before any never-used slot. The first
// slot is kept inside the list; a never-used slot beyond the room moves every
// registration to one heap array with half as much room again (at least one
// more slot), kept for the list's life.
// Adding and freeing are constant time. A closed list (a constant's) has no
// registrations and takes none.
class DependentList {
public:
    // Registrations kept inside the list before it moves to the heap.
    static constexpr int inlineRoom = 1;
    // How many registrations ahead notifyAll fetches a consumer.
    static constexpr int lookahead = 8;
    // The cache lines of a consumer notifyAll fetches: those a notification and an evaluation read.
    static constexpr int consumerLines = 3;
    // Bytes in a cache line.
    static constexpr int cacheLine = 64;

    // Counts the registrations added and freed in every list, and the
    // composites' depth changes: what was learnt of the order in which a
    // propagation reaches its composites holds while this stays the same.
    static inline std::atomic<std::uint64_t> graphChanges{0};
    // Counts one change of the graph.
    static void noteGraphChange() { graphChanges.fetch_add(1, std::memory_order_relaxed); }

    DependentList() = default;
    ~DependentList();
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    // Registers consumer for input inputIndex; returns its slot (1 or more).
    int add(Composite* consumer, int inputIndex);
    // Unlinks the registration in slot s and puts s on the free chain.
    void remove(int s);
    // Calls inputChanged on every consumer, newest registration first.
    // `owner` is the environment of the term the list belongs to (or null);
    // its telling hook, while it has one, hears of the telling first and may
    // stop it (see TellingHook).
    void notifyAll(Env* owner);
    // Frees the room and takes no registrations from now on.
    void close();
    // False for a closed list.
    explicit operator bool() const { return capacity != 0; }
    // The registration in slot s (1 or more, added before).
    const Registration& entry(int s) const { return records()[s - 1]; }
    // The slot after s (s = 0: the newest); 0 ends the list.
    int next(int s) const { return s == 0 ? newest : entry(s).next; }
    // The slot before s (s = 0: the oldest), or the freed slot after s.
    int prev(int s) const;

    int count = 0;                // number of registrations
    int freeHead = 0;             // most recently freed slot; 0: none
    int capacity = inlineRoom;    // slots with room (from 1); 0 when closed

private:
    const Registration* records() const { return capacity > inlineRoom ? heap : inlined; }
    Registration* records() { return capacity > inlineRoom ? heap : inlined; }
    // Grows the room by half (at least one slot), keeping every slot.
    void grow();
    // The walk of notifyAll: a call that stops it early saves no registers.
    [[gnu::noinline]] void tellConsumers();

    int newest = 0;  // next of the head
    union {
        Registration inlined[inlineRoom];  // while capacity <= inlineRoom
        Registration* heap;                // slot s at heap[s - 1] beyond that
    };
};

}  // namespace Vekton_Impl
