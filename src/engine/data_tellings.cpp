// How the random data of a block tell their consumers where a future's
// propagation is replayed for the switched members: in a future in which
// every datum moved and their tellings are known, all at once; else datum
// after datum in order, where a run of data that tell one member updating
// from the columns stops once that member reads no more changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/composite.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "engine/replay_tellings.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vekton_Impl {

namespace {

// Bit j of words[j / 64] := whether datum j of a run of `count` notes in
// future k: it moved there (bit k of moved[j]) and, where `Held`, its
// registration is made (the low bit of held[j]). Returns how many note.
template <bool Held>
std::size_t gatherNotingOf(const std::uint32_t* moved, const unsigned char* held, std::size_t count, long k,
                           std::uint64_t* words) {
    std::size_t noting = 0;
    std::size_t j = 0;
#if defined(__SSE2__)
    // Sixteen data at a time: future k's bit moved to the top of each datum's
    // word (and the made bit to the top of each byte), then gathered.
    const __m128i toTop = _mm_cvtsi32_si128(31 - static_cast<int>(k));
    for (; j + 64 <= count; j += 64) {
        std::uint64_t word = 0;
        for (std::size_t g = 0; g < 64; g += 16) {
            std::uint64_t bits = 0;
            for (std::size_t q = 0; q < 4; ++q) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(moved + j + g + 4 * q));
                const int top = _mm_movemask_ps(_mm_castsi128_ps(_mm_sll_epi32(four, toTop)));
                bits |= static_cast<std::uint64_t>(top) << (4 * q);
            }
            if constexpr (Held) {
                const __m128i made = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + j + g));
                bits &= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_slli_epi16(made, 7)));
            }
            word |= bits << g;
        }
        words[j / 64] = word;
        noting += static_cast<std::size_t>(__builtin_popcountll(word));
    }
#endif
    for (; j < count; j += 64) {
        const std::size_t end = std::min(count, j + 64);
        std::uint64_t word = 0;
        for (std::size_t i = j; i < end; ++i) {
            const std::uint32_t made = Held ? held[i] : 1u;
            word |= static_cast<std::uint64_t>((moved[i] >> k) & made & 1u) << (i - j);
        }
        words[j / 64] = word;
        noting += static_cast<std::size_t>(__builtin_popcountll(word));
    }
    return noting;
}

std::size_t gatherNoting(const std::uint32_t* moved, const unsigned char* held, std::size_t count, long k,
                         std::uint64_t* words) {
    return held != nullptr ? gatherNotingOf<true>(moved, held, count, k, words)
                           : gatherNotingOf<false>(moved, held, count, k, words);
}

}  // namespace

void FutureColumns::planDataTelling() {
    dataNotes.clear();
    dataQueued.clear();
    dataHeard.clear();
    dataTellingKnown = false;
    if (!replayAlone) return;
    tellMarks.assign(tells.size(), 0);
    for (const HeldLink& link : heldLinks) tellMarks[static_cast<std::size_t>(link.tell)] = 1;
    memberMarks.assign(members.size(), 0);
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d) {
        const Replayed& replay = replayed[d];
        if (replay.tellsAt < 0) return;
        for (int t = replay.tellsAt; t < replay.tellsAt + replay.tellsCount; ++t) {
            const Tell& told = tells[static_cast<std::size_t>(t)];
            if (tellMarks[static_cast<std::size_t>(t)] != 0) return;
            if (told.switched && told.input >= 0) dataNotes.push_back(told);
            if (memberMarks[static_cast<std::size_t>(told.member)] != 0) continue;
            memberMarks[static_cast<std::size_t>(told.member)] = 1;
            dataQueued.emplace_back(told.member, told.depth);
        }
    }
    // Whether a member is queued is asked only of switched members and where a member tells it.
    for (const std::pair<int, int>& queued : dataQueued) {
        const Member& member = members[static_cast<std::size_t>(queued.first)];
        const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
        bool heard = member.switched;
        for (int i = 0; i < member.inputCount && !heard; ++i)
            heard = from[i] >= 0 && members[static_cast<std::size_t>(from[i])].composite != nullptr;
        if (heard) dataHeard.push_back(queued.first);
    }
    dataTellingKnown = true;
}

void FutureColumns::planDataRuns() {
    dataRuns.clear();
    runInputs.clear();
    // The telling of datum d where it tells one member alone and notes it, that member updating from the columns.
    auto toldAlone = [this](int d) -> const Tell* {
        const Replayed& replay = replayed[static_cast<std::size_t>(d)];
        if (!replayAlone || replay.tellsAt < 0 || replay.tellsCount != 1) return nullptr;
        const Tell& told = tells[static_cast<std::size_t>(replay.tellsAt)];
        const bool notes = told.member >= 0 && told.switched && told.input >= 0 &&
                           replayed[static_cast<std::size_t>(told.member)].role == fromTheColumns;
        return notes ? &told : nullptr;
    };
    // The telling of datum d continues the run whose last datum's telling is `last`: the registrations
    // held follow each other, or none is.
    auto continues = [&](const Tell* last, int d) {
        const Tell* told = toldAlone(d);
        return told != nullptr && told == last + 1 && told->member == last->member &&
               (last->held < 0 ? told->held < 0 : told->held == last->held + 1);
    };
    std::size_t longest = 0;
    for (int d = 0; d < dataCount;) {
        const Tell* first = toldAlone(d);
        int end = d + 1;
        while (first != nullptr && end < dataCount && continues(first + (end - 1 - d), end)) ++end;
        if (first != nullptr && end - d >= fewestInRun) {
            dataRuns.push_back(DataRun{d, end, first->member, static_cast<int>(runInputs.size()), first->held});
            for (int i = 0; i < end - d; ++i) runInputs.push_back(first[i].input);
            longest = std::max(longest, static_cast<std::size_t>(end - d));
        } else if (!dataRuns.empty() && dataRuns.back().member < 0) {
            dataRuns.back().end = end;
        } else {
            dataRuns.push_back(DataRun{d, end, -1});
        }
        d = end;
    }
    if (runNotes.size() < longest) runNotes.resize(longest);
    if (runBits.size() < (longest + 63) / 64) runBits.resize((longest + 63) / 64);
}

void FutureColumns::tellMovedData(Env& e, long k) {
    for (const DataRun& run : dataRuns) {
        // A member evaluated by its column in this block reads no changes: its data tell it one by one.
        if (run.member >= 0 && replayed[static_cast<std::size_t>(run.member)].role == fromTheColumns)
            tellDataRun(e, run, k);
        else
            tellData(e, k, run.first, run.end);
    }
}

void FutureColumns::tellData(Env& e, long k, int first, int end) {
    const Tell** listed = dataTold.data();
    std::size_t n = 0;
    // Told in order: the listed ones first where a datum tells from its list or its links.
    auto tellListed = [&] {
        for (std::size_t c = 0; c < n; ++c) {
            const Tell& one = *listed[c];
            tell(e, one.consumer, one.member, one.input, one.depth, one.switched);
        }
        n = 0;
    };
    const unsigned char* moves = states.data() + k;
    const auto stride = static_cast<std::size_t>(blockWidth);
    for (int d = first; d < end; ++d) {
        const auto moved = static_cast<std::size_t>(moves[static_cast<std::size_t>(d) * stride] & movedBit);
        const Replayed& replay = replayed[static_cast<std::size_t>(d)];
        if (replay.tellsAt < 0) {
            if (moved == 0) continue;
            tellListed();
            tellFromColumn(e, d);
            continue;
        }
        const Tell* told = &tells[static_cast<std::size_t>(replay.tellsAt)];
        for (int c = 0; c < replay.tellsCount; ++c) {
            listed[n] = &told[c];
            n += moved & static_cast<std::size_t>(madeNow(told[c]));
        }
    }
    tellListed();
}

void FutureColumns::tellDataRun(Env& e, const DataRun& run, long k) {
    const int c = run.member;
    Composite& consumer = *members[static_cast<std::size_t>(c)].composite;
    const auto count = static_cast<std::size_t>(run.end - run.first);
    const int* inputs = runInputs.data() + run.inputsAt;
    const std::uint32_t* moved = dataMoves.data() + run.first;
    // A datum notes where it moved and, where the block holds its
    // registration, that registration is made; the states of those held lie
    // in the order of the run's data.
    static_assert(heldMadeBit == 1, "a registration's made bit is the low bit of its state");
    const unsigned char* held = run.heldFirst < 0 ? nullptr : heldStates.data() + run.heldFirst;
    std::uint64_t* noting = runBits.data();
    std::size_t notingCount = 0;
    const bool queued = queuedIn[static_cast<std::size_t>(c)] == replayedFutures;
    // The first telling queues the member.
    if (!queued) {
        notingCount = gatherNoting(moved, held, count, k, noting);
        if (notingCount == 0) return;
        std::size_t w = 0;
        while (noting[w] == 0) ++w;
        const auto i = 64 * w + static_cast<std::size_t>(__builtin_ctzll(noting[w]));
        const Tell& told = tells[static_cast<std::size_t>(replayed[static_cast<std::size_t>(run.first)].tellsAt) + i];
        tell(e, told.consumer, c, told.input, told.depth, told.switched);
        noting[w] &= noting[w] - 1;
        --notingCount;
    }
    // Queued, it takes notes alone, until past a third of its inputs, then none.
    if (quiet(c, consumer)) return;
    if (queued) notingCount = gatherNoting(moved, held, count, k, noting);
    const std::size_t room = consumer.inputs.size() / 3 + 1 - consumer.changedInputs.size();
    // Past a third of its inputs, a kind that can takes them unlisted.
    if (notingCount >= room && consumer.noteManyChanged()) {
        quietIn[static_cast<std::size_t>(c)] = replayedFutures;
        foldCheckAt = foldAtNextPop;
        return;
    }
    const std::size_t noted = std::min(notingCount, room);
    int* list = runNotes.data();
    std::size_t n = 0;
    for (std::size_t w = 0; n < noted; ++w)
        for (std::uint64_t bits = noting[w]; bits != 0 && n < noted; bits &= bits - 1)
            list[n++] = inputs[64 * w + static_cast<std::size_t>(__builtin_ctzll(bits))];
    consumer.noteInputsChanged(list, n);
    // Quiet from now on: the pops that tell it may fold.
    if (n == room) foldCheckAt = foldAtNextPop;
}

}  // namespace Vekton_Impl
