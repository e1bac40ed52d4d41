#pragma once

#include <climits>
#include <cstddef>
#include <utility>
#include <vector>

#include "ZORBELIB/grow_array.h"

namespace Vekton_Impl {

// Composites waiting for re-evaluation: a binary min-heap by depth. Equal
// depths never move up past each other; on descent a right child wins ties
// with the left one, so the evaluation order at one depth is fixed by the
// pushes and pops alone. A heap that orders by id (`ordersById`) evaluates
// equal depths in id order instead, each run as a plain heap: the order is
// then that of the composites' making, whatever else waits.
//
// That order depends on the depths pushed and on where the pops fall, never
// on the ids. A run (from an empty heap back to empty) therefore pops the
// same push positions as an earlier run whenever it pushes the same depths
// at the same steps: the heap remembers the steps of a run and replays them,
// each step one comparison instead of a sift through the heap.
// The first step that differs rebuilds the heap from the steps taken so far
// and the run continues as a heap, recorded; it replaces the remembered run
// when it ends. Only wide runs are remembered: a run that never holds
// `wideRun` entries sifts through a few levels at most, so it neither
// replaces the remembered run nor, without one, makes the next run record.
//
// Runs that leave the remembered one time after time gain nothing from it:
// each rebuilds and records. After `missesBeforePlain` such runs in a row,
// the next `plainRunsAfterMisses` wide runs go as a plain heap, which pops in
// the same order; the run after them replays again, and one more that leaves
// it goes back to the plain heap at once.
//
// A heap that keeps branches remembers, beside that run, up to `branchRuns`
// runs that left a remembered one at some step, each from that step on: a
// replay that leaves its run where a branch left it, in the same way,
// follows the branch instead of rebuilding. Runs that differ from each other
// in a few steps then all replay. A run that leaves its run where no branch
// does becomes a branch when it ends, or, with every branch taken, the one
// remembered run again.
class DirtyHeap {
public:
    // A waiting composite in one word: its depth in the high half, and in
    // the low one its id, or in a recorded run the position of its push (id
    // pushed[key]). Entries are ordered by the depth alone, or when ordered
    // by id by the whole word.
    using Entry = long long;
    // One step of a run: a push of `depth`, or (popped >= 0) a pop of the
    // entry pushed at that position.
    struct Step {
        int depth;
        int popped;
    };

    long long size = 0;                // number of entries
    Corrobane::GrowArray<Entry> heap;  // entries in heap order unless replaying; heap[0] has the least depth

    // An empty heap with room for `capacity` (at least 1) entries, keeping no branches.
    explicit DirtyHeap(long long capacity) : heap(capacity) {}
    // Orders equal depths by id from now on (call while the heap is empty).
    void orderById() {
        ordersById = true;
        tieBits = 0;
    }

    // Inserts `id` with `depth` in heap order.
    void push(int id, int depth) {
        if (size == 0) {
            lastRun = 0;
            if (nextMode != Mode::plain) beginRun();
        }
        int key = id;
        if (mode != Mode::plain) {
            if (mode == Mode::replaying) {
                if ((track[at].popped < 0 && track[at].depth == depth) || follow(Step{depth, -1})) {
                    ++at;
                    pushed.push_back(id);
                    ++size;
                    return;
                }
                rebuild();
            }
            key = static_cast<int>(pushed.size());
            pushed.push_back(id);
            record(Step{depth, -1});
        }
        heap.at(size);
        ++size;
        rise(size - 1, entryOf(depth, key));
    }
    // Pushes entries[e].first with depth entries[e].second for each e in
    // turn, as push would one after another: a replayed run takes the
    // pushes it holds without leaving the loop.
    void pushEach(const std::pair<int, int>* entries, std::size_t count) {
        std::size_t e = 0;
        if (count > 0 && size == 0) {
            push(entries[0].first, entries[0].second);
            e = 1;
        }
        if (mode == Mode::replaying) {
            // The pushes the run holds are found first, then their ids listed in one go.
            const Step* held = &track[at];
            std::size_t n = 0;
            while (e + n < count && held[n].popped < 0 && held[n].depth == entries[e + n].second) ++n;
            const std::size_t listed = pushed.size();
            pushed.resize(listed + n);
            int* ids = pushed.data() + listed;
            for (std::size_t i = 0; i < n; ++i) ids[i] = entries[e + i].first;
            size += static_cast<long long>(n);
            at += n;
            e += n;
        }
        for (; e < count; ++e) push(entries[e].first, entries[e].second);
    }
    // Removes the entry of least depth and returns its id (the heap must not be empty).
    int popMin() {
        if (mode == Mode::replaying) {
            if (track[at].popped >= 0 || follow(Step{-1, 0})) {
                const int id = pushed[static_cast<std::size_t>(track[at].popped)];
                ++at;
                if (--size == 0) endRun();
                return id;
            }
            rebuild();
        }
        const int key = keyOf(heap.data[0]);
        const bool plain = mode == Mode::plain;
        if (!plain) record(Step{-1, key});
        const int id = plain ? key : pushed[static_cast<std::size_t>(key)];
        --size;
        if (size > 0) {
            // A run that held wideRun entries pops from that many or more.
            if (size >= wideRun - 1) runWide = true;
            siftDown(heap.data[size], size);
        } else if (!plain) {
            endRun();
        } else if (runWide) {
            runWide = false;
            if (!ordersById) {
                if (plainRunsLeft > 0) --plainRunsLeft;
                nextMode = plainRunsLeft > 0 ? Mode::plain : remembered ? Mode::replaying : Mode::recording;
            }
        }
        return id;
    }
    // Removes the entry of least depth; an empty heap stays as it is.
    void pop() {
        if (size > 0) popMin();
    }
    // Room to record and replay runs of up to `pushes` pushes without allocating.
    void reserve(std::size_t pushes);
    // Keeps up to `runs` branches from the next run on, forgetting those
    // kept unless `runs` is as before.
    void keepBranches(std::size_t runs) {
        if (runs == branchRuns) return;
        branchRuns = runs;
        branchesKept = 0;
    }
    // The most runs kept at once: the remembered one and its branches.
    std::size_t runsKeptAtOnce() const { return branchRuns + 1; }
    // The step of a kept run (the remembered one or a branch) that this run
    // replays next, or -1 unless it replays one.
    long long replayStep() const { return mode == Mode::replaying ? static_cast<long long>(at) : -1; }
    // The number of the kept run this run replays (see replayStep): each
    // run kept as the remembered one or as a branch takes a new one.
    unsigned long long replayedNumber() const {
        return replayed == theRemembered ? stepsNumber : branches[static_cast<std::size_t>(replayed)].number;
    }
    // The number of the kept run that the run which ended last took every
    // step of, or 0; replayedSteps gives them.
    unsigned long long lastRunNumber() const { return lastRun; }
    // Those steps, closed by a step of depth INT_MIN; valid until the next push.
    const Step* lastRunSteps() const { return lastRunTrack; }
    // The ids this run (or the one that ended last) pushed, by position.
    const std::vector<int>& pushedIds() const { return pushed; }
    // Takes the next `count` steps of the kept run replayed as replayed,
    // their pushes pushing `ids` (`pushes` of them) in turn: the caller
    // knows that this run takes those steps with those ids.
    void skipSteps(std::size_t count, const int* ids, std::size_t pushes) {
        at += count;
        pushed.insert(pushed.end(), ids, ids + pushes);
        size += 2 * static_cast<long long>(pushes) - static_cast<long long>(count);
        if (size == 0) endRun();
    }

private:
    // Closes a remembered run: no push or pop matches it, so a replay needs no bounds test.
    static constexpr Step endOfRun{INT_MIN, -1};

    // The longest run remembered; a longer one runs as a plain heap.
    static constexpr std::size_t longestRecord = std::size_t{1} << 20;
    // Entries a run must hold at once to be remembered.
    static constexpr long long wideRun = 16;
    // Runs in a row that leave the remembered one before the heap goes plain.
    static constexpr int missesBeforePlain = 4;
    // Wide runs the heap then goes plain.
    static constexpr int plainRunsAfterMisses = 16;

    // A push into the empty heap with a run remembered or after a wide
    // run: replays the remembered run if there is one, else records.
    void beginRun();
    // A recorded or replayed run has ended: a wide recorded one becomes the one remembered.
    void endRun();
    // Stops replaying: seats the entries as the steps so far left them and records from here.
    void rebuild();
    // The entry of `key` at `depth`.
    static Entry entryOf(int depth, int key) {
        return static_cast<long long>(depth) * (1LL << 32) + static_cast<unsigned>(key);
    }
    // The key an entry holds.
    static int keyOf(Entry e) { return static_cast<int>(static_cast<unsigned>(e & 0xffffffffLL)); }
    // True when entry a ranks no lower than entry b, `ties` being tieBits:
    // its depth is not above b's (ordered by id, nor the whole entry). With
    // the key's bits set, b is the last entry of its depth.
    static bool noLower(Entry a, Entry b, Entry ties) { return a <= (b | ties); }
    // Where the replayed run leaves off with step `s` (a push of its depth,
    // or any pop): replays the branch that left it there with such a step,
    // if one does; false otherwise.
    bool follow(Step s);
    // Appends a step to the recording, or marks a recording grown too long.
    void record(Step s) {
        if (recorded.size() < longestRecord) recorded.push_back(s);
        else tooLong = true;
    }
    // Descends the hole at the top of `count` entries to a leaf, then seats
    // `moving` on the way up. Of two children the right one moves up unless
    // the left ranks lower. Where the four grandchildren exist, two levels
    // go at once (their entries are read while the child is chosen); below
    // them the child is chosen without a branch.
    void siftDown(Entry moving, long long count) {
        Entry* const order = heap.data;
        const Entry ties = tieBits;
        long long c = 0;
        while (4 * c + 6 < count) {
            const Entry* pair = order + 2 * c + 1;
            const Entry* grand = order + 4 * c + 3;
            const Entry left = pair[0], right = pair[1];
            const Entry g0 = grand[0], g1 = grand[1], g2 = grand[2], g3 = grand[3];
            const bool rightChild = noLower(right, left, ties);
            const Entry childEntry = rightChild ? right : left;
            const Entry gl = rightChild ? g2 : g0;
            const Entry gr = rightChild ? g3 : g1;
            const bool rightGrand = noLower(gr, gl, ties);
            const long long child = 2 * c + 1 + static_cast<long long>(rightChild);
            order[c] = childEntry;
            order[child] = rightGrand ? gr : gl;
            c = 2 * child + 1 + static_cast<long long>(rightGrand);
        }
        while (2 * c + 2 < count) {
            const long long left = 2 * c + 1;
            const long long child = left + static_cast<long long>(noLower(order[left + 1], order[left], ties));
            order[c] = order[child];
            c = child;
        }
        if (2 * c + 1 < count) {
            order[c] = order[2 * c + 1];
            c = 2 * c + 1;
        }
        rise(c, moving);
    }
    // Moves `moving` up from `pos` and seats it.
    void rise(long long pos, Entry moving) {
        Entry* const order = heap.data;
        const Entry ties = tieBits;
        while (pos > 0) {
            const long long parent = (pos - 1) / 2;
            if (noLower(order[parent], moving, ties)) break;
            order[pos] = order[parent];
            pos = parent;
        }
        order[pos] = moving;
    }

    std::vector<int> pushed;     // ids in order of push, this run, when recorded or replayed
    // Which kept run a run replays or left: the position of a branch, or one of these.
    static constexpr int theRemembered = -1;  // the remembered run, `steps`
    static constexpr int noRun = -2;          // none
    // A run that left a remembered one: the same up to step `at`, different there.
    struct Branch {
        int from;                // the run it left: theRemembered or a branch
        std::size_t at;          // the step where it left it
        std::vector<Step> run;   // every step of the run, closed by endOfRun
        unsigned long long number = 0;  // its number among the runs kept
    };

    std::vector<Step> steps;     // the remembered run, closed by endOfRun
    // Runs remembered beside it, the first `branchesKept`; the others keep their room for the next.
    std::vector<Branch> branches;
    std::size_t branchesKept = 0;
    std::size_t branchRuns = 0;  // most branches kept
    const Step* track = nullptr; // the run replayed: steps', or a branch's
    int replayed = theRemembered;  // which: theRemembered or a branch
    int left = noRun;              // the run this recorded run left (as `replayed`), or noRun
    std::size_t leftAt = 0;      // the step where it left it
    std::vector<Step> recorded;  // this run's steps, while recording
    std::size_t at = 0;          // next step to replay
    // How this run goes: as a plain heap (keys are ids), recorded into
    // `recorded` (keys are push positions) or replaying `steps` (`heap` is not kept).
    enum class Mode : unsigned char { plain, recording, replaying };
    Mode mode = Mode::plain;
    Mode nextMode = Mode::plain;  // how the next run goes
    bool runWide = false;         // this run has held wideRun entries
    bool tooLong = false;         // the recording outgrew longestRecord
    bool remembered = false;      // `steps` holds a complete wide run
    bool ordersById = false;      // equal depths go in id order, every run as a plain heap
    Entry tieBits = 0xffffffffLL; // the key's bits, which rank nothing unless ordered by id
    int misses = 0;               // runs in a row that left the run they replayed
    int plainRunsLeft = 0;        // wide runs still to go as a plain heap
    unsigned long long runsKept = 0;        // runs kept as the remembered one or a branch so far
    unsigned long long stepsNumber = 0;     // the number of the remembered run
    unsigned long long lastRun = 0;         // see lastRunNumber
    const Step* lastRunTrack = nullptr;     // see lastRunSteps
};

}  // namespace Vekton_Impl
