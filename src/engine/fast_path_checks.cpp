/*
 * Compares quicker ways of evaluating terms with the plain propagation from the heap and aborts
 * the process at the first difference. A block of futures is first run from the heap in a forked
 * copy of the process, which sends its record back through a pipe; the block then runs here and is
 * compared with that record. A replayed propagation is held against a fresh recording from the
 * heap, and a column of scenario slots against a copy of the term per slot. Comparisons are bit
 * for bit. Checks of blocks draw on a time budget kept in this file, which blockCheckDue refills
 * and blockCheckTook charges.
 */
#include "engine/fast_path_checks.h"

#include <cxxabi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/column_inputs.h"
#include "core/composite.h"
#include "core/dependent_list.h"
#include "core/future_values.h"
#include "core/slot_column.h"
#include "core/telling_hook.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "engine/propagation_traces.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace FastPathChecks {

// Gives the readable type name of the term's dynamic type, or the mangled one when demangling
// fails.
std::string kindOf(const Term& term) {
    const char* name = typeid(term).name();
    // __cxa_demangle returns memory from malloc, so the pointer releases it with std::free and not
    // with delete.
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          std::free);
    return status == 0 && readable ? readable.get() : name;
}

// Does not return, and the checks count on that: code after a failed comparison goes on as if the
// comparison had held. `term` may be null where a difference belongs to no single term. Called in
// the forked copy, it ends that copy by a signal, which the parent then reports as a failure of
// its own.
void fail(const char* path, const Term* term, const std::string& what) {
    std::fprintf(stderr, "zentrivox: the %s parted from the propagation from the heap", path);
    if (term != nullptr) {
        const auto* composite = dynamic_cast<const Composite*>(term);
        std::fprintf(stderr, " at %s", kindOf(*term).c_str());
        if (composite != nullptr) std::fprintf(stderr, " (composite %d)", composite->id);
    }
    std::fprintf(stderr, ": %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {
// The seconds the checks of blocks may take now; when that was last counted.
double blockCheckSeconds = blockCheckSaved;
std::chrono::steady_clock::time_point blockCheckCounted{};
// False until the first call of blockCheckDue. Before that blockCheckCounted holds the clock's
// epoch, and time counted from there would be credited to the budget.
bool blockCheckCounting = false;
}  // namespace

// Tells whether a block may be checked now, after crediting the time passed since the last count.
// The credit is blockCheckShare of that time and the total stays at or below blockCheckSaved. Were
// the share 0.01, five seconds of running would earn 0.05 seconds of checking.
bool blockCheckDue() {
    const auto now = std::chrono::steady_clock::now();
    if (blockCheckCounting) {
        const double passed = std::chrono::duration<double>(now - blockCheckCounted).count();
        blockCheckSeconds = std::min(blockCheckSaved, blockCheckSeconds + blockCheckShare * passed);
    }
    blockCheckCounting = true;
    blockCheckCounted = now;
    // Something left is enough to start, so a long check can take the budget below zero; further
    // checks then wait until the credit has made up for it.
    return blockCheckSeconds > 0;
}

// Charges a finished check to the budget. Moving the count to now keeps the check's own duration
// from earning credit.
void blockCheckTook(double seconds) {
    blockCheckSeconds -= seconds;
    blockCheckCounted = std::chrono::steady_clock::now();
}

}  // namespace FastPathChecks

namespace {

// The same number, kind and flag, bit for bit.
bool sameBits(const Value& a, const Value& b) {
    // Comparing bytes lets a NaN match the same NaN and tells 0.0 from -0.0, neither of which ==
    // on doubles would do.
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0 &&
           a.content.kind == b.content.kind && a.undefined == b.undefined;
}

std::string text(const Value& v) {
    // Seventeen significant digits tell any two different doubles apart, so two values that differ
    // in the last bit do not print alike in a message.
    std::ostringstream out;
    out.precision(17);
    out << v.toDouble();
    if (v.undefined != 0) out << " (undefined)";
    return out.str();
}

std::string text(const int* list, int count) {
    std::ostringstream out;
    out << '[';
    // A null list stands for changes known by their count alone: three of them print as [-1 -1
    // -1].
    for (int c = 0; c < count; ++c) out << (c > 0 ? " " : "") << (list != nullptr ? list[c] : -1);
    out << ']';
    return out.str();
}

// True when the `given.count` changes of a block are those the heap gave
// (`heap`): in the same order where the update reads it, else the same
// inputs; a block may give the count alone only where the order is not read.
bool sameChanges(const ColumnChanges& given, const int* heap, bool inOrder) {
    // With no list there is nothing to compare beyond the count, which the caller has matched
    // already. That match also keeps the reads of `heap` below within its entries.
    if (given.list == nullptr) return !inOrder;
    if (inOrder) return std::equal(heap, heap + given.count, given.list);
    // Sorted copies are compared rather than sets, so repeats matter: 1 1 2 differs from 1 2 2.
    std::vector<int> a(given.list, given.list + given.count);
    std::vector<int> b(heap, heap + given.count);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// While alive, `hook` is the environment's telling hook.
class HookScope {
public:
    // Puts the earlier hook back in the destructor, so it returns also when the future run under
    // this scope throws. Copying is ruled out because a second object would restore the hook once
    // more, at a later time.
    HookScope(Env& env, TellingHook* hook) : env(env), before(env.tellingHook) { env.tellingHook = hook; }
    ~HookScope() { env.tellingHook = before; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    Env& env;
    TellingHook* before;
};

// Notes each telling of a future run from the heap by how many changes the
// pattern had noted then and whose consumers were told: the telling of a
// composite follows the noting of its changes, which ends at that count (a
// term it sets, such as an order statistic's position, may tell there too);
// a datum tells before any is noted.
class TellingsNoted final : public TellingHook {
public:
    // Keeps a reference to the list of changes, whose size is read at the moment of each telling.
    // The list has to outlive this object, and clear has to be called before each future so that
    // `at` stays sorted for the binary searches.
    explicit TellingsNoted(const std::vector<int>& noted) : noted(noted) {}
    bool beforeTelling(const DependentList& consumers) override {
        at.push_back(noted.size());
        // The address of the consumer list identifies the term that told, as toldAt compares it
        // with the term's own `dependents`.
        lists.push_back(&consumers);
        return true;
    }
    // True when `term` told with `count` changes noted.
    bool toldAt(std::size_t count, const Term& term) const {
        // Several tellings can share a count, so the search starts at the first of them and walks
        // on while the count holds. With `at` 0 2 2 5 and count 2 it looks at the second and third
        // entries.
        const auto first = std::lower_bound(at.begin(), at.end(), count);
        for (auto t = first; t != at.end() && *t == count; ++t)
            if (lists[static_cast<std::size_t>(t - at.begin())] == &term.dependents) return true;
        return false;
    }
    void clear() {
        at.clear();
        lists.clear();
    }

    std::vector<std::size_t> at;                // the count at each telling of the future, never falling
    std::vector<const DependentList*> lists;    // the consumers told at each

private:
    const std::vector<int>& noted;
};

}  // namespace

// Records the changes the block hands to member `m` in the first `width` futures. Needs
// givenChanges set, which checkedBlock does for the length of its runBlock call. Rows are
// blockWidth long even when the block is narrower: with blockWidth 64, member 2 in future 5 lands
// at 133.
void FutureColumns::noteGiven(int m, long width) {
    const std::size_t futures = static_cast<std::size_t>(blockWidth);
    for (long k = 0; k < width; ++k) {
        const ColumnChanges& given = changes[static_cast<std::size_t>(k)];
        const std::size_t at = static_cast<std::size_t>(m) * futures + static_cast<std::size_t>(k);
        // The start is taken before the entries are appended. A member given zero changes still
        // gets a start of 0 or more, which sets it apart from the -1 of one that was given
        // nothing.
        givenChanges->at[at] = static_cast<int>(givenChanges->lists.size());
        givenChanges->counts[at] = given.count;
        // A missing list is written as -1 per change; checkedBlock recognises it by a negative
        // first entry and turns it back into a null list.
        for (int c = 0; c < given.count; ++c) givenChanges->lists.push_back(given.list != nullptr ? given.list[c] : -1);
    }
}

namespace {

// What the futures of a block took when run one at a time from the heap, in
// a copy of the process: everything a block of the same futures must give.
struct HeapBlock {
    // One member's evaluation in one future.
    struct Evaluation {
        std::size_t at = 0;  // its changes in `changes`, from here
        int count = 0;       // how many
        // Whether the member told its consumers right after the changes of this evaluation were
        // noted.
        bool told = false;
        bool evaluated = false;
    };
    std::string failure;                        // the heap's run failed so, or empty
    std::vector<Value> values;                  // by member and future: its value
    std::vector<Evaluation> evaluations;        // by member and future
    std::vector<int> changes;                   // the changes of the evaluations, in order of report
    std::vector<int> dataTellings;              // by future: how many random data told their consumers
    std::vector<std::vector<Value>> recorded;   // by store: the values recorded in the block
    std::vector<Value> left;                    // once the run ends: each member's current and previous, then the steady data's previous
    // A registration: the consumer's address and its input position.
    struct Listed {
        // The consumer's address as a plain integer, fit for the pipe. It can be compared across
        // the two processes because a forked copy has its objects at the same addresses.
        std::uintptr_t consumer;
        int input;
        bool operator==(const Listed& other) const { return consumer == other.consumer && input == other.input; }
    };
    std::vector<Listed> lists;                  // once the run ends: the registrations of the terms whose links move, newest first
    std::vector<int> listSizes;                 // their count per term

    // The bytes of this record, and the record those bytes hold.
    std::vector<char> bytes() const;
    // Reads the fields in the order bytes() wrote them. The stream carries no names or tags, so a
    // field added to one has to be added at the same place in the other.
    static HeapBlock from(const std::vector<char>& bytes);
};

// Writes vectors to a byte buffer or reads them back, depending on the constructor used; `put`
// needs the writing one and `get` the reading one. A vector travels as its element count followed
// by its raw elements: three 4-byte ints behind an 8-byte count take 20 bytes.
class Bytes {
public:
    // Constness picks the mode: a buffer that can be changed opens a writer, a const one a reader.
    explicit Bytes(std::vector<char>& out) : out(&out) {}
    explicit Bytes(const std::vector<char>& in) : in(&in) {}
    template <class T>
    void put(const std::vector<T>& v) {
        // Elements are copied as memory, which is defined for trivially copyable types alone.
        // Size, padding and byte order agree at both ends because the same program writes and
        // reads.
        static_assert(std::is_trivially_copyable<T>::value, "bytes of plain values");
        const std::size_t n = v.size();
        const char* size = reinterpret_cast<const char*>(&n);
        out->insert(out->end(), size, size + sizeof n);
        const char* data = reinterpret_cast<const char*>(v.data());
        out->insert(out->end(), data, data + n * sizeof(T));
    }
    template <class T>
    void get(std::vector<T>& v) {
        std::size_t n = 0;
        take(&n, sizeof n);
        v.resize(n);
        take(v.data(), n * sizeof(T));
    }

private:
    void take(void* to, std::size_t count) {
        // Stops a short record from being read past its end; fail does not return, so the copy
        // below is not reached.
        if (read + count > in->size()) FastPathChecks::fail("block of futures", nullptr, "the heap's run sent too few bytes");
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (count > 0) std::memcpy(to, in->data() + read, count);
        read += count;
    }
    std::vector<char>* out = nullptr;
    const std::vector<char>* in = nullptr;
    std::size_t read = 0;
};

std::vector<char> HeapBlock::bytes() const {
    std::vector<char> out;
    Bytes b(out);
    // The text goes as a vector of characters, since `put` takes vectors.
    b.put(std::vector<char>(failure.begin(), failure.end()));
    b.put(values);
    b.put(evaluations);
    b.put(changes);
    b.put(dataTellings);
    // The number of stores goes ahead of their values as a vector of one element, so that the
    // reader can size `recorded` before it fills it.
    b.put(std::vector<std::size_t>{recorded.size()});
    for (const std::vector<Value>& r : recorded) b.put(r);
    b.put(left);
    b.put(lists);
    b.put(listSizes);
    return out;
}

HeapBlock HeapBlock::from(const std::vector<char>& in) {
    HeapBlock h;
    Bytes b(in);
    std::vector<char> failure;
    b.get(failure);
    h.failure.assign(failure.begin(), failure.end());
    b.get(h.values);
    b.get(h.evaluations);
    b.get(h.changes);
    b.get(h.dataTellings);
    std::vector<std::size_t> stores;
    b.get(stores);
    // `at` throws if the count of stores is absent, where plain indexing would read beyond the
    // vector.
    h.recorded.resize(stores.at(0));
    for (std::vector<Value>& r : h.recorded) b.get(r);
    b.get(h.left);
    b.get(h.lists);
    b.get(h.listSizes);
    return h;
}

// How a failure of the heap's run that the block may share begins.
constexpr const char* heapThrew = "the heap threw: ";

// Runs `run` in a copy of this process and returns the bytes it gives;
// whatever else the copy does is lost with it.
template <class Run>
std::vector<char> inACopy(Run run) {
    // Entry 0 is the end to read from, entry 1 the end to write to.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) FastPathChecks::fail("block of futures", nullptr, "no pipe to a copy of the process");
    // Text still in stdio buffers would be duplicated by the fork, and could then appear twice if
    // the copy pushed its buffer out.
    std::fflush(nullptr);
    const FastPathChecks::ForkHooks& hooks = FastPathChecks::forkHooks;
    if (hooks.before != nullptr) hooks.before();
    const pid_t child = fork();
    // A failed fork returns -1 and also comes through here, so the `before` hook is followed by
    // the parent's hook whether or not a copy came to be.
    if (child != 0 && hooks.parent != nullptr) hooks.parent();
    if (child < 0) FastPathChecks::fail("block of futures", nullptr, "no copy of the process");
    if (child == 0) {
        if (hooks.child != nullptr) hooks.child();
        // The copy does not read. With this end closed here, its writes fail instead of blocking
        // for good if the parent goes away.
        close(pipeEnds[0]);
        const std::vector<char> bytes = run();
        std::size_t sent = 0;
        // A write to a pipe may take fewer bytes than offered, so the rest is sent in further
        // rounds.
        while (sent < bytes.size()) {
            const ssize_t n = write(pipeEnds[1], bytes.data() + sent, bytes.size() - sent);
            // The non-zero status makes the parent refuse the record instead of parsing a part of
            // it.
            if (n <= 0) _exit(2);
            sent += static_cast<std::size_t>(n);
        }
        // _exit skips the exit handlers and stream buffers inherited from the parent, which the
        // parent will run and flush itself.
        _exit(0);
    }
    // The read below sees the end of the data once no process holds the writing end. Left open
    // here, it would keep the parent waiting forever.
    close(pipeEnds[1]);
    std::vector<char> bytes;
    char buffer[1 << 16];
    // The pipe is emptied before waiting for the copy: a record larger than the pipe's buffer
    // would leave the copy blocked in write and the parent blocked in waitpid.
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        // A signal can interrupt the read without any data being lost, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(pipeEnds[0]);
    int status = 0;
    // Collects the copy's exit status, so that it does not stay behind as a zombie, and waits
    // again after an interrupting signal.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // WIFEXITED is false when a signal ended the copy, as after an abort in fail. The bytes
    // received are used only after a normal exit with status 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        FastPathChecks::fail("block of futures", nullptr, "the heap's run of the block ended with status " +
                                                                  std::to_string(status));
    return bytes;
}

}  // namespace

// Runs the block that starts at `first` and checks it, returning the number of futures covered.
// The heap's run has to come first, and in a copy, because runBlock changes the terms it would
// start from. Values, changes and tellings are compared by future, then the recorded values, and
// the state left in the terms when the block reaches `end`.
long FutureColumns::checkedBlock(Env& e, int first, int end) {
    const auto started = std::chrono::steady_clock::now();
    // Charges the time in its destructor, so the budget pays also when runBlock throws.
    struct Timed {
        std::chrono::steady_clock::time_point started;
        ~Timed() {
            FastPathChecks::blockCheckTook(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    } timed{started};
    const long width = widthFrom(first, end);
    const std::size_t count = members.size();
    const auto futures = static_cast<std::size_t>(width);
    // True for the last block of the run: with `first` 128 and a width of 32 this holds when `end`
    // is 160.
    const bool runEnds = first + width == end;
    // The terms whose registrations the block follows.
    std::vector<const Term*> linked;
    for (int m : links.members) {
        const Member& member = members[static_cast<std::size_t>(m)];
        for (int i = 0; i < member.inputCount; ++i)
            if (MovingLinks::moves(member.movingLinks, i)) linked.push_back(member.composite->inputs[static_cast<std::size_t>(i)]);
    }
    // Several members may read the same term, so duplicates are dropped. The list is built before
    // the fork, which gives both processes the same order; entry t of listSizes belongs to entry t
    // here.
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    // The stores already hold values from earlier blocks. These sizes mark where the values of
    // this block begin, in the copy as well as here.
    std::vector<std::size_t> storedBefore(e.stochasticStores.size());
    for (std::size_t s = 0; s < storedBefore.size(); ++s) storedBefore[s] = e.stochasticStores[s].values.size();

    // The heap's run, from the terms as the blocks before left them: the
    // futures run as the pattern runs, which notes each evaluation's changes.
    const HeapBlock heap = HeapBlock::from(inACopy([&] {
        HeapBlock h;
        h.values.resize(count * futures);
        h.evaluations.resize(count * futures);
        h.dataTellings.assign(futures, 0);
        try {
            // Earlier blocks may have left their results in the columns, and the heap works on the
            // terms, so they are settled first. This happens in the copy, and the columns here
            // remain as runBlock expects them.
            if (carried > 0) {
                settleTerms(carried);
                // The last joins of the block held are the last so far.
                if (heldBlock.held) placeHeldJoins(0);
                if (links.any()) settleLinks(carried);
            }
            TellingsNoted tellings(changed);
            for (long k = 0; k < width; ++k) {
                // The tellings of one future must not be counted in the next.
                tellings.clear();
                bool modelled = false;
                {
                    const HookScope scope(e, &tellings);
                    modelled = e.runFuture(first + static_cast<int>(k), this);
                }
                // This failure lacks the heapThrew prefix, so the parent stops at it without
                // running the block.
                if (!modelled) {
                    h.failure = "future " + std::to_string(e.futureAt(first + static_cast<int>(k))) +
                                " evaluated a composite twice, outside the block, or without changes";
                    return h.bytes();
                }
                // Taken after each future, since the next one overwrites the terms' current
                // values.
                for (std::size_t m = 0; m < count; ++m) {
                    const Member& member = members[m];
                    h.values[m * futures + static_cast<std::size_t>(k)] = member.term->current;
                    // Random data have a value but no evaluation. A composite that was not
                    // evaluated in this future keeps the default entry, with no changes and
                    // nothing told.
                    if (member.composite == nullptr || !member.evaluated) continue;
                    const auto from = static_cast<std::size_t>(member.changedAt);
                    // A switched member's telling follows its mark.
                    const auto noted =
                            from + static_cast<std::size_t>(member.changedCount) + (member.switched ? 1 : 0);
                    // The start in h.changes is its size before the insertion below. For `told`, a
                    // member whose 3 changes begin at 4 is looked up at count 7, or at 8 when it
                    // switched, because its mark takes a place too.
                    h.evaluations[m * futures + static_cast<std::size_t>(k)] =
                            HeapBlock::Evaluation{h.changes.size(), member.changedCount, tellings.toldAt(noted, *member.term), true};
                    h.changes.insert(h.changes.end(), changed.begin() + static_cast<long>(from),
                                     changed.begin() + static_cast<long>(from) + member.changedCount);
                }
                // Random data tell while no change is noted yet, so their tellings are those at
                // count 0. With `at` 0 0 3 5 the result is 2.
                h.dataTellings[static_cast<std::size_t>(k)] = static_cast<int>(
                        std::upper_bound(tellings.at.begin(), tellings.at.end(), std::size_t{0}) - tellings.at.begin());
            }
        } catch (const std::exception& error) {
            // The prefix marks a failure that the block may share, as opposed to one that ends the
            // check at once.
            h.failure = std::string(heapThrew) + error.what();
            return h.bytes();
        } catch (...) {
            h.failure = heapThrew;
            return h.bytes();
        }
        for (std::size_t s = 0; s < storedBefore.size(); ++s) {
            const StoreValues& values = e.stochasticStores[s].values;
            h.recorded.emplace_back(values.begin() + static_cast<long>(storedBefore[s]), values.end());
        }
        // The layout is fixed by position: member m has its current value at 2m and its previous
        // one at 2m + 1, and the steady data follow from 2 * count on.
        for (const Member& member : members) h.left.insert(h.left.end(), {member.term->current, member.term->previous});
        for (const Term* data : steadyData) h.left.push_back(data->previous);
        for (const Term* term : linked) {
            const std::size_t before = h.lists.size();
            // Register number 0 is both the start and the end of the walk, so a term without
            // registrations adds none and gets a size of 0.
            for (int r = term->dependents.next(0); r != 0; r = term->dependents.next(r)) {
                const Registration& entry = term->dependents.entry(r);
                h.lists.push_back(HeapBlock::Listed{reinterpret_cast<std::uintptr_t>(entry.consumer), entry.inputIndex});
            }
            h.listSizes.push_back(static_cast<int>(h.lists.size() - before));
        }
        return h.bytes();
    }));
    const bool threw = heap.failure.compare(0, std::strlen(heapThrew), heapThrew) == 0;
    if (!heap.failure.empty() && !threw) FastPathChecks::fail("block of futures", nullptr, heap.failure);

    // The block itself, noting the changes it gives each member.
    GivenChanges given;
    // -1 marks a member that was given no changes in that future; noteGiven replaces it.
    given.at.assign(count * static_cast<std::size_t>(blockWidth), -1);
    given.counts.assign(count * static_cast<std::size_t>(blockWidth), 0);
    // givenChanges points to a local, so it is cleared also when runBlock throws and this frame
    // goes away.
    struct Noting {
        FutureColumns& block;
        ~Noting() { block.givenChanges = nullptr; }
    } noting{*this};
    givenChanges = &given;
    // Where the heap's run threw, the block is expected to throw as well; its exception then
    // leaves this method and nothing is compared. Coming back normally in that case is itself a
    // difference.
    const long evaluated = runBlock(e, first, end);
    givenChanges = nullptr;
    if (threw) FastPathChecks::fail("block of futures", nullptr, heap.failure + "; the block did not");
    if (evaluated != width)
        FastPathChecks::fail("block of futures", nullptr,
                             "the block evaluated " + std::to_string(evaluated) + " futures, the heap " +
                                     std::to_string(width));

    auto where = [&](long k) { return "future " + std::to_string(e.futureAt(first + static_cast<int>(k))); };
    auto expectValue = [&](int m, long k) {
        const Value& block = column(m)[k];
        const Value& h = heap.values[static_cast<std::size_t>(m) * futures + static_cast<std::size_t>(k)];
        if (!sameBits(block, h))
            FastPathChecks::fail("block of futures", members[static_cast<std::size_t>(m)].term,
                                 where(k) + ": the block's value is " + text(block) + ", the heap's " + text(h));
    };
    std::vector<int> dataMoves(futures, 0);
    // Stops at the first composite, so it relies on the random data standing ahead of the
    // composites in `members`.
    for (std::size_t m = 0; m < count && members[m].composite == nullptr; ++m) {
        const unsigned char* state = stateOf(static_cast<int>(m));
        for (long k = 0; k < width; ++k) {
            expectValue(static_cast<int>(m), k);
            // The masked bit is added as it is, so movedBit has to be 1 for the sum to be a count.
            dataMoves[static_cast<std::size_t>(k)] += state[k] & movedBit;
        }
    }
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        if (heap.dataTellings[f] != dataMoves[f])
            FastPathChecks::fail("block of futures", nullptr,
                                 where(k) + ": " + std::to_string(heap.dataTellings[f]) +
                                         " random data told their consumers, " + std::to_string(dataMoves[f]) +
                                         " moved by the columns");
    }
    // Member by member in the order of evaluation, so that the first
    // difference found is where the block parted.
    for (int m : order) {
        // Negative entries of the order name no member.
        if (m < 0) continue;
        const Member& member = members[static_cast<std::size_t>(m)];
        for (long k = 0; k < width; ++k) {
            // The two records have different row lengths: this one uses blockWidth, the heap's
            // uses the block's actual width. With 64 and 10, member 2 in future 3 is at 131 here
            // and at 23 there.
            const std::size_t at = static_cast<std::size_t>(m) * static_cast<std::size_t>(blockWidth) +
                                   static_cast<std::size_t>(k);
            const HeapBlock::Evaluation& h = heap.evaluations[static_cast<std::size_t>(m) * futures +
                                                              static_cast<std::size_t>(k)];
            if (given.at[at] >= 0) {
                const int* heapList = heap.changes.data() + h.at;
                const int* list = given.lists.data() + given.at[at];
                // The count is tested first because with no changes the start may lie at the very
                // end of `lists`, where there is no entry to read.
                const ColumnChanges changesGiven{given.counts[at] > 0 && list[0] < 0 ? nullptr : list,
                                                 given.counts[at]};
                // Order matters only for members whose update reads it, which readsOrder decides.
                // Comparing the counts first keeps sameChanges inside the heap's list.
                const bool same = changesGiven.count == h.count &&
                                  sameChanges(changesGiven, heapList, readsOrder(member, changesGiven.count));
                if (!same)
                    FastPathChecks::fail("block of futures", member.term,
                                         where(k) + ": the block gives the changes " +
                                                 text(changesGiven.list, changesGiven.count) + ", the heap gave " +
                                                 text(heapList, h.count));
            }
            // Checked also for a member that was not evaluated, whose value must then have stayed
            // as the heap has it.
            expectValue(m, k);
            // The leaves it sets its results in hold the heap's values too.
            for (int r = 0; r < member.resultCount; ++r)
                expectValue(resultList[static_cast<std::size_t>(member.resultsAt + r)], k);
            // A moved bit in the column must match a telling from the heap: consumers alerted too
            // often or too seldom are a difference even when the values agree.
            const bool moved = (stateOf(m)[k] & movedBit) != 0;
            // For the block's first future the message reads entry -1 of the column, so the value
            // before the block has to stand there.
            if (moved != h.told)
                FastPathChecks::fail("block of futures", member.term,
                                     where(k) + ": " + (h.told ? "told" : "did not tell") +
                                             " its consumers from the heap, moving from " + text(column(m)[k - 1]) +
                                             " to " + text(column(m)[k]));
        }
    }
    for (std::size_t s = 0; s < heap.recorded.size(); ++s) {
        const StoreValues& values = e.stochasticStores[s].values;
        // Counts what this block added, leaving out what the store held before.
        const std::size_t recorded = values.size() - storedBefore[s];
        if (recorded != heap.recorded[s].size())
            FastPathChecks::fail("block of futures", nullptr,
                                 "the block records " + std::to_string(recorded) + " values in store " +
                                         std::to_string(s) + ", the heap recorded " +
                                         std::to_string(heap.recorded[s].size()));
        for (std::size_t j = 0; j < recorded; ++j) {
            const Value& block = values[storedBefore[s] + j];
            if (!sameBits(block, heap.recorded[s][j]))
                FastPathChecks::fail("block of futures", nullptr,
                                     "the block records " + text(block) + " as value " + std::to_string(j) +
                                             " of the block in store " + std::to_string(s) + ", the heap recorded " +
                                             text(heap.recorded[s][j]));
        }
    }
    ++FastPathChecks::blocksChecked;
    // The values left in the terms are compared at the run's end alone; between blocks they may
    // still be held in the columns.
    if (!runEnds) return width;

    // The run's end leaves every term, store and registration as the heap left them.
    auto expectLeft = [](const Term* term, const char* what, const Value& block, const Value& h) {
        if (!sameBits(block, h))
            FastPathChecks::fail("block of futures", term,
                                 std::string("the block leaves the ") + what + " value " + text(block) +
                                         ", the heap left " + text(h));
    };
    for (std::size_t m = 0; m < count; ++m) {
        const Term* term = members[m].term;
        expectLeft(term, "current", term->current, heap.left[2 * m]);
        expectLeft(term, "previous", term->previous, heap.left[2 * m + 1]);
    }
    for (std::size_t d = 0; d < steadyData.size(); ++d)
        expectLeft(steadyData[d], "previous", steadyData[d]->previous, heap.left[2 * count + d]);
    // Runs through the heap's flat list of registrations. With sizes 2 and 3, the first term owns
    // entries 0 and 1 and the second entries 2 to 4.
    std::size_t listed = 0;
    for (std::size_t t = 0; t < linked.size(); ++t) {
        std::vector<HeapBlock::Listed> list;
        const DependentList& dependents = linked[t]->dependents;
        for (int r = dependents.next(0); r != 0; r = dependents.next(r))
            list.push_back(HeapBlock::Listed{reinterpret_cast<std::uintptr_t>(dependents.entry(r).consumer),
                                             dependents.entry(r).inputIndex});
        const auto from = heap.lists.begin() + static_cast<long>(listed);
        listed += static_cast<std::size_t>(heap.listSizes[t]);
        // The registrations have to agree in order as well as in number, so a list holding the
        // same consumers in another sequence fails.
        if (!std::equal(list.begin(), list.end(), from, heap.lists.begin() + static_cast<long>(listed)) ||
            list.size() != static_cast<std::size_t>(heap.listSizes[t]))
            FastPathChecks::fail("block of futures", linked[t],
                                 "the block leaves " + std::to_string(list.size()) +
                                         " registrations with it, the heap left " +
                                         std::to_string(heap.listSizes[t]) + " or in another order");
    }
    return width;
}

// Lets the heap carry out the propagation from `root` and compares what it did with `trace`. The
// trace is read but not replayed, so the terms end as the heap leaves them.
void PropagationTraces::checkedReplay(Env& env, VariableTerm& root, const Trace& trace) {
    Trace heap;
    root.dependents.notifyAll(&env);
    // Must follow the notification, which gives the heap the consumers to evaluate.
    record(env, heap);
    ++FastPathChecks::replaysChecked;
    // The trace's steps by composite.
    std::vector<std::pair<const Composite*, int>> stepOf;
    for (std::size_t j = 0; j < trace.steps.size(); ++j)
        stepOf.emplace_back(trace.steps[j].composite, static_cast<int>(j));
    // Sorted by composite and then by step, so that stepIn can use a binary search.
    std::sort(stepOf.begin(), stepOf.end());
    auto stepIn = [&stepOf](const Composite* composite) {
        // Steps count from 0, so a pair with -1 sorts before the composite's entries and the
        // search lands on the first of them.
        const auto found = std::lower_bound(stepOf.begin(), stepOf.end(), std::make_pair(composite, -1));
        return found != stepOf.end() && found->first == composite ? found->second : -1;
    };
    // Until a composite tells otherwise than in the trace, the heap pops what
    // the trace holds, each with the trace's changes in the trace's order.
    for (std::size_t j = 0; j < heap.steps.size(); ++j) {
        // Steps are matched by composite and not by position, so the two orders of evaluation may
        // differ.
        const Step& h = heap.steps[j];
        const int t = stepIn(h.composite);
        if (t < 0)
            FastPathChecks::fail("replayed propagation", h.composite,
                                 "the heap evaluated it at its step " + std::to_string(j) +
                                         ", which the trace does not hold");
        const Step& s = trace.steps[static_cast<std::size_t>(t)];
        const int* traced = trace.changes.data() + s.changesAt;
        const int* popped = heap.changes.data() + h.changesAt;
        if (s.changeCount != h.changeCount || !std::equal(traced, traced + s.changeCount, popped))
            FastPathChecks::fail("replayed propagation", h.composite,
                                 "the trace gives the changes " + text(traced, s.changeCount) + ", the heap gave " +
                                         text(popped, h.changeCount));
        // Once a composite tells where the trace did not, or the reverse, different consumers are
        // reached and the trace foretells nothing further. Its own changes came before that and
        // have been compared already.
        if (s.told != h.told) return;
    }
    // Looked at after the steps, so that an earlier difference in telling ends the comparison
    // first.
    if (heap.refused)
        FastPathChecks::fail("replayed propagation", nullptr,
                             "the heap evaluated a composite no trace holds, after its step " +
                                     std::to_string(heap.steps.size()));
    // Every step held the heap's composites: one more is one the heap did not evaluate.
    if (heap.steps.size() != trace.steps.size()) {
        // The heap's composites were all found in the trace, so unequal lengths leave the trace
        // with a step to spare; the sorted list serves to name it.
        std::vector<const Composite*> popped;
        for (const Step& h : heap.steps) popped.push_back(h.composite);
        std::sort(popped.begin(), popped.end());
        for (const Step& s : trace.steps)
            if (!std::binary_search(popped.begin(), popped.end(), s.composite))
                FastPathChecks::fail("replayed propagation", s.composite, "the trace evaluates it, the heap did not");
    }
}

// Takes one term per slot, in slot order, each evaluated from the heap for comparison. An empty
// list turns the check off for this column.
void SlotColumn::checkAgainst(std::vector<Term*> copies) { slotCopies = std::move(copies); }

// Puts the column on the environment's list at most once per turn; checkDue stays set until
// checkSlots clears it.
void SlotColumn::dueForCheck() {
    if (slotCopies.empty() || checkDue) return;
    checkDue = true;
    env->slotColumnsDue.push_back(this);
}

// The environment's list holds bare pointers, so a column that goes away while listed has to take
// itself off.
SlotColumn::~SlotColumn() {
    if (!checkDue) return;
    std::vector<SlotColumn*>& due = env->slotColumnsDue;
    due.erase(std::remove(due.begin(), due.end(), this), due.end());
}

// Compares slot j of the store with copy j: first the current value, then what the consumers last
// saw and whether a move is held back from them. The second part matters because equal values can
// still hide a consumer that was not told.
void SlotColumn::checkSlots() {
    checkDue = false;
    for (int j = 0; j < static_cast<int>(slotCopies.size()); ++j) {
        const Term& copy = *slotCopies[static_cast<std::size_t>(j)];
        const std::string where = "slot " + std::to_string(j) + " (column " + std::to_string(id) + "): ";
        const Value& value = store.cell(j).current;
        if (!sameBits(value, copy.current))
            FastPathChecks::fail("column of scenario slots", kind,
                                 where + "the column's value is " + text(value) + ", its copy's from the heap " +
                                         text(copy.current));
        const Value seen = store.seen(j);
        if (store.isUntold(j) != copy.untold || !sameBits(seen, copy.seen()))
            FastPathChecks::fail("column of scenario slots", kind,
                                 where + "its consumers last saw " + text(seen) +
                                         (store.isUntold(j) ? " (a move held back)" : "") + ", the copy's " +
                                         text(copy.seen()) + (copy.untold ? " (a move held back)" : ""));
    }
    ++FastPathChecks::slotColumnsChecked;
}

void FastPathChecks::checkSlotColumns(std::vector<SlotColumn*>& due) {
    // A check ends the column's turn: it joins the list again when next evaluated.
    std::vector<SlotColumn*> columns;
    // Swapping empties the environment's list before the checks begin, so a column that joins it
    // again does not disturb the loop over this one.
    columns.swap(due);
    for (SlotColumn* column : columns) column->checkSlots();
}

}  // namespace Vekton_Impl
