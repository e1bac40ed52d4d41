#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vekton_Impl {

// What the replays of one member's order read in a block of futures, kept
// from one evaluation of the layer to the next, so that a future which
// reads all of it as before takes the order its kept replay found then
// (KeptReplays) without following it step by step.
//
// A replay of future k up to a member's depth reads, beside the lists of
// consumers and the moving registrations' table: which data and members
// below that depth moved in k, and which moving registrations k holds,
// made before the run or afresh in it. Each of these is a word of the
// block's futures (bit k: future k). A replay reads nothing else where no
// member has result leaves and no term holds more than one moving
// registration (the order of several remade ones reads earlier futures):
// the block reads no words otherwise, and no future counts as before. The
// tables it reads are compared with those the last reading found (keepRead).
//
// Call order, block by block: beginBlock(), then start(...) before the
// first replay of the block, the words written, then finish(differing
// bits); asBefore(...) for each replay of the block.
class ReplayedMoves {
public:
    // A block starts: its words are not read yet.
    void beginBlock() {
        read = false;
        same = 0;
    }
    // Readies `count` words of the block, its first future at `first` and
    // `width` wide, read for the replays of member `target` among `members`
    // members of which `data` are data; returns where they go, holding the
    // words read at the same place before.
    std::uint32_t* start(long first, long width, int target, std::size_t members, int data, std::size_t count);
    // The words are written, `differ` holding the futures where some word differs from the one before.
    void finish(std::uint32_t differ);
    // True when the words of this block are read (for whichever member).
    bool readNow() const { return read; }
    // The reading that took this block's words, to stamp on the replays that follow it.
    long reading() const { return readingNow; }
    // True when member m's replay of future k of the block reads all as in
    // the reading `confirmed` (a kept replay's stamp), so replays as it did there.
    bool asBefore(int m, long k, long confirmed) const {
        return m == target && confirmed >= 0 && confirmed == readBefore && ((same >> k) & 1u) != 0;
    }
    // Something else the replays read has changed: no block reads as before.
    void forget() {
        ++version;
        same = 0;
    }
    // The tables a replay reads beside the words: the lists of consumers
    // (by member: where each starts, how many, the registrations) and the
    // moving registrations (by member: where they start, the registrations).
    enum Read { listsAt, listCounts, lists, linkedAt, linked, readsKept };
    // Forgets unless the table `which` holds the `bytes` at `data` as
    // when last kept, and keeps them (the table's type is trivially copied).
    void keepRead(Read which, const void* data, std::size_t bytes);
    // The lists of consumers are taken afresh: the next reading compares
    // them, and no replay of this block reads as before.
    void noteRelisted() {
        relisted = true;
        same = 0;
    }
    // True once per taking afresh of the lists: keepRead them.
    bool takeRelisted() {
        const bool was = relisted;
        relisted = false;
        return was;
    }

private:
    // The words read at one place of a run, and under what.
    struct Place {
        long first = -1;
        long width = 0;
        int target = -1;
        std::size_t members = 0;
        int data = 0;
        unsigned version = 0;
        long reading = -1;  // the reading that took them
        std::vector<std::uint32_t> words;
    };
    std::vector<Place> places;  // by first future / lineFutures: the blocks of a run start at most once a line
    static constexpr long lineFutures = 8;
    Place* place = nullptr;     // the place read now
    bool comparable = false;    // its words were taken under what this block reads them
    bool read = false;          // the words of this block are read
    int target = -1;            // for which member
    long readingNow = -1;       // the reading that took them
    long readBefore = -1;       // the reading that took those it replaced, or -1 where not comparable
    long readings = 0;          // readings so far
    std::uint32_t same = 0;     // the futures of the block that read all as before
    unsigned version = 0;       // forgets so far
    std::vector<unsigned char> tablesBefore[readsKept];  // the tables of keepRead
    bool relisted = true;       // see noteRelisted
};

}  // namespace Vekton_Impl
