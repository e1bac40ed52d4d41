// The order of a block's changes as the heap would report them: each
// future's propagation replayed up to a member's depth, and the replays
// kept for the next evaluation.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"

namespace Vekton_Impl {


template <class Notify>
void FutureColumns::notifyRemade(int d, long k, Notify notify) {
    const MovingLink* begin = links.linkedAs.data() + links.linkedAsAt[static_cast<std::size_t>(d)];
    const MovingLink* end = links.linkedAs.data() + links.linkedAsAt[static_cast<std::size_t>(d) + 1];
    auto remade = [&](const MovingLink& link) {
        const LinkState& state = links.states[static_cast<std::size_t>(link.states + k)];
        return (state.made & state.remade & (1u << link.input)) != 0;
    };
    // Remade in the run before future k: the newest registrations, the
    // last made first. One alone needs no order.
    const MovingLink* first = nullptr;
    bool several = false;
    for (const MovingLink* link = begin; link != end && !several; ++link) {
        if (!remade(*link)) continue;
        several = first != nullptr;
        first = first == nullptr ? link : first;
    }
    if (!several) {
        if (first != nullptr) notify(first->member, first->input, first->depth);
        return;
    }
    // Joins of one future come in the order of their members' depths.
    links.remadeNow.clear();
    for (const MovingLink* link = begin; link != end; ++link)
        if (remade(*link))
            links.remadeNow.emplace_back(lastJoin(link->member, k, 1u << link->input) * (static_cast<long>(INT_MAX) + 1) +
                                           link->depth,
                                   static_cast<int>(link - links.linkedAs.data()));
    std::sort(links.remadeNow.begin(), links.remadeNow.end(),
              [](const std::pair<long, int>& a, const std::pair<long, int>& b) { return a.first > b.first; });
    for (const std::pair<long, int>& r : links.remadeNow) {
        const MovingLink& link = links.linkedAs[static_cast<std::size_t>(r.second)];
        notify(link.member, link.input, link.depth);
    }
}

void FutureColumns::listHeard() {
    // Each member's part has room for every moving registration that may join its list.
    heardAt.resize(members.size() + 1);
    heardCount.resize(members.size());
    int room = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        heardAt[m] = room;
        const DependentList& consumers = members[m].term->dependents;
        room += (consumers ? consumers.count : 0) + (links.linkedAsAt.empty() ? 0 : links.linkedAsAt[m + 1] - links.linkedAsAt[m]);
    }
    heardAt[members.size()] = room;
    heard.resize(static_cast<std::size_t>(room));
    heardStale = false;
    for (std::size_t m = 0; m < members.size(); ++m) relistHeard(static_cast<int>(m));
}

bool FutureColumns::relistHeard(int m) {
    const auto at = static_cast<std::size_t>(m);
    Heard* slot = heard.data() + heardAt[at];
    const Heard* end = heard.data() + heardAt[at + 1];
    int count = 0;
    replayedMoves.noteRelisted();
    const DependentList& consumers = members[at].term->dependents;
    for (int s = consumers ? consumers.next(0) : 0; s != 0; s = consumers.next(s), ++count, ++slot) {
        if (slot == end) return false;
        const Registration& r = consumers.entry(s);
        const int c = memberOfComposite[static_cast<std::size_t>(r.consumer->id)];
        const Member& consumer = members[static_cast<std::size_t>(c)];
        const bool moving = MovingLinks::moves(consumer.movingLinks, r.inputIndex);
        *slot = Heard{c, r.inputIndex, memberDepths[static_cast<std::size_t>(c)], moving ? consumer.linksAt : -1};
    }
    heardCount[at] = count;
    // The room left holds no registration: the lists compare whole (see readReplayedMoves).
    std::fill(slot, heard.data() + heardAt[at + 1], Heard{-1, -1, -1, -1});
    return true;
}

void FutureColumns::beginReplay() {
    if (++replays == 0) {
        std::fill(scheduledIn.begin(), scheduledIn.end(), 0);
        replays = 1;
    }
}

template <class Notify>
void FutureColumns::notifyHeard(int d, long k, Notify notify) {
    // Whether a registration is made in future k as the lists hold it (else it is absent or the newest).
    auto listed = [&](const Heard& h) {
        if (h.links < 0) return true;
        const LinkState& state = links.states[static_cast<std::size_t>(h.links + k)];
        return (state.made & ~state.remade & (1u << h.input)) != 0;
    };
    // Its consumers, newest registration first.
    const auto teller = static_cast<std::size_t>(d);
    if (!links.linkedAsAt.empty() && links.linkedAsAt[teller] != links.linkedAsAt[teller + 1]) notifyRemade(d, k, notify);
    const Heard* begin = heard.data() + heardAt[teller];
    const Heard* end = begin + heardCount[teller];
    for (const Heard* h = begin; h != end; ++h)
        if (listed(*h)) notify(h->member, h->input, h->depth);
}

template <class Push>
void FutureColumns::tellReplayed(int d, int m, long k, Push& push) {
    // What one notification does: list the change, schedule the consumer once.
    notifyHeard(d, k, [&](int c, int inputIndex, int depth) {
        if (c == m) ordered.push_back(inputIndex);
        unsigned& scheduled = scheduledIn[static_cast<std::size_t>(c)];
        if (scheduled == replays) return;
        scheduled = replays;
        push(c, depth);
    });
}


int FutureColumns::tellsFollowingLinks(int d, long k) {
    linkedTells.clear();
    notifyHeard(d, k, [this](int c, int input, int depth) {
        const Member& consumer = members[static_cast<std::size_t>(c)];
        linkedTells.push_back(Tell{consumer.composite, c, input, depth, consumer.switched});
    });
    return static_cast<int>(linkedTells.size());
}

void FutureColumns::hearLinkedTellers() {
    if (linkedTellersHeard || !links.any()) return;
    // Switches change no list of such a member (see planTells), but may have changed the others'.
    bool relisted = !heardStale;
    for (std::size_t m = 0; m < members.size() && relisted; ++m)
        if (replayed[m].followsLinks) relisted = relistHeard(static_cast<int>(m));
    if (!relisted) listHeard();
    linkedTellersHeard = true;
}


template <class Push>
void FutureColumns::tellPopped(int c, int m, long k, Push& push) {
    const Member& popped = members[static_cast<std::size_t>(c)];
    if (popped.resultCount == 0) {
        if ((stateOf(c)[k] & movedBit) != 0) tellReplayed(c, m, k, push);
        return;
    }
    const std::pair<int, int> told = toldRanges[static_cast<std::size_t>(popped.toldAt + k)];
    for (int t = told.first; t < told.second; ++t) tellReplayed(toldResults[static_cast<std::size_t>(t)], m, k, push);
}

long FutureColumns::replayOrder(int m, long k, long width) {
    const auto at = static_cast<long>(ordered.size());
    const int targetDepth = memberDepths[static_cast<std::size_t>(m)];
    // The terms' lists of consumers lie apart in memory: the replays read them as taken once.
    if (heardStale) listHeard();
    // Sampled futures change between evaluations: only those of full evaluations keep their replays.
    const bool keeping = !env->evaluationSampled && members.size() <= KeptReplays::membersMost;
    const auto future = static_cast<std::size_t>(blockFirst + k);
    const KeptReplays::Run* keptRun = keeping ? kept.runFor(future, m) : nullptr;
    if (keeping && !replayedMoves.readNow()) readReplayedMoves(m, width);
    const long reading = replayedMoves.reading();
    if (keptRun != nullptr && replayedMoves.asBefore(m, k, keptRun->reading)) {
        // It reads all as the replay kept did: it tells what that one told.
        const KeptReplays::Told told = kept.toldOf(*keptRun);
        if (told.count == counts[static_cast<std::size_t>(k)]) {
            ordered.insert(ordered.end(), told.list, told.list + told.count);
            kept.stamp(future, reading);
            return at;
        }
    }
    if (keptRun != nullptr && followKeptRun(m, k, *keptRun)) {
        kept.confirm(future, ordered.data() + at, static_cast<int>(ordered.size()) - static_cast<int>(at), reading);
        return at;
    }
    beginReplay();
    runSteps.clear();
    auto push = [&](int c, int depth) {
        if (keeping) runSteps.push_back(static_cast<KeptReplays::Step>(c));
        replayHeap.push(c, depth);
    };
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d)
        if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellReplayed(static_cast<int>(d), m, k, push);
    // The target's inputs lie below it: once the pops reach its depth, its list is complete.
    while (replayHeap.size > 0) {
        const int c = replayHeap.popMin();
        if (keeping) runSteps.push_back(static_cast<KeptReplays::Step>(~c));
        if (memberDepths[static_cast<std::size_t>(c)] < targetDepth) tellPopped(c, m, k, push);
    }
    if (keeping)
        kept.keep(future, m, runSteps, ordered.data() + at, static_cast<int>(ordered.size()) - static_cast<int>(at),
                  reading);
    return at;
}

namespace {

// The futures of a block of `width` whose state bytes `states` hold `bit` (bit k: future k).
std::uint32_t futuresWith(const unsigned char* states, long width, unsigned char bit) {
    std::uint32_t futures = 0;
    long k = 0;
    const __m128i bits = _mm_set1_epi8(static_cast<char>(bit));
    for (; k + 16 <= width; k += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states + k));
        const __m128i held = _mm_cmpeq_epi8(_mm_and_si128(sixteen, bits), bits);
        futures |= static_cast<std::uint32_t>(_mm_movemask_epi8(held)) << k;
    }
    for (; k < width; ++k) futures |= static_cast<std::uint32_t>((states[k] & bit) != 0 ? 1u : 0u) << k;
    return futures;
}

// The futures of a block whose pair of bits (2k, 2k + 1: future k) holds a set bit in `pairs`.
std::uint32_t pairedFutures(std::uint64_t pairs) {
    std::uint64_t x = (pairs | pairs >> 1) & 0x5555555555555555ull;
    x = (x | x >> 1) & 0x3333333333333333ull;
    x = (x | x >> 2) & 0x0f0f0f0f0f0f0f0full;
    x = (x | x >> 4) & 0x00ff00ff00ff00ffull;
    x = (x | x >> 8) & 0x0000ffff0000ffffull;
    x = (x | x >> 16) & 0x00000000ffffffffull;
    return static_cast<std::uint32_t>(x);
}

}  // namespace

void FutureColumns::readReplayedMoves(int m, long width) {
    auto keep = [this](ReplayedMoves::Read which, const auto& table) {
        replayedMoves.keepRead(which, table.data(), table.size() * sizeof(table[0]));
    };
    if (replayedMoves.takeRelisted()) {
        keep(ReplayedMoves::listsAt, heardAt);
        keep(ReplayedMoves::listCounts, heardCount);
        keep(ReplayedMoves::lists, heard);
    }
    keep(ReplayedMoves::linkedAt, links.linkedAsAt);
    keep(ReplayedMoves::linked, links.linkedAs);
    const int targetDepth = memberDepths[static_cast<std::size_t>(m)];
    // A told result leaf, or the order of several registrations remade, reads more than the words.
    bool readable = resultList.empty();
    for (std::size_t d = 0; d + 1 < links.linkedAsAt.size() && readable; ++d)
        readable = links.linkedAsAt[d + 1] - links.linkedAsAt[d] <= 1;
    std::size_t count = 0;
    for (std::size_t c = 0; c < members.size() && readable; ++c) count += memberDepths[c] < targetDepth ? 1 : 0;
    for (std::size_t l = 0; l < links.members.size() && readable; ++l) {
        const unsigned moving = members[static_cast<std::size_t>(links.members[l])].movingLinks;
        count += 2 * static_cast<std::size_t>(__builtin_popcount(moving));
    }
    std::uint32_t* words = replayedMoves.start(blockFirst, width, m, members.size(), dataCount, count);
    if (!readable) {
        replayedMoves.finish(~0u);
        return;
    }
    // Which members below m moved, then which moving registrations each future holds, made and remade.
    std::uint32_t differ = 0;
    for (std::size_t c = 0; c < members.size(); ++c) {
        if (memberDepths[c] >= targetDepth) continue;
        const std::uint32_t moved = futuresWith(stateOf(static_cast<int>(c)), width, movedBit);
        differ |= *words ^ moved;
        *words++ = moved;
    }
    static_assert(sizeof(LinkState) == 2 * sizeof(unsigned), "two futures' registrations fill a vector");
    std::uint64_t differPairs = 0;
    for (int l : links.members) {
        const LinkState* held = linksOf(l);
        for (unsigned inputs = members[static_cast<std::size_t>(l)].movingLinks; inputs != 0; inputs &= inputs - 1) {
            // Made and remade future after future, in bits side by side.
            const unsigned input = inputs & (0u - inputs);
            const __m128i bit = _mm_set1_epi32(static_cast<int>(input));
            std::uint64_t madeRemade = 0;
            long k = 0;
            auto held2 = [&](long j) {
                const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + j));
                return _mm_cmpeq_epi32(_mm_and_si128(two, bit), bit);
            };
            // Eight futures' sixteen bits at a time, packed to bytes in their order.
            for (; k + 8 <= width; k += 8) {
                const __m128i front = _mm_packs_epi32(held2(k), held2(k + 2));
                const __m128i back = _mm_packs_epi32(held2(k + 4), held2(k + 6));
                const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(front, back)));
                madeRemade |= static_cast<std::uint64_t>(bits) << (2 * k);
            }
            for (; k + 2 <= width; k += 2) {
                const int bits = _mm_movemask_ps(_mm_castsi128_ps(held2(k)));
                madeRemade |= static_cast<std::uint64_t>(bits) << (2 * k);
            }
            if (k < width) {
                const std::uint64_t made = (held[k].made & input) != 0 ? 1u : 0u;
                const std::uint64_t remade = (held[k].remade & input) != 0 ? 2u : 0u;
                madeRemade |= (made | remade) << (2 * k);
            }
            const auto low = static_cast<std::uint32_t>(madeRemade);
            const auto high = static_cast<std::uint32_t>(madeRemade >> 32);
            differPairs |= (static_cast<std::uint64_t>(words[1] ^ high) << 32) | (words[0] ^ low);
            words[0] = low;
            words[1] = high;
            words += 2;
        }
    }
    replayedMoves.finish(differ | pairedFutures(differPairs));
}

void FutureColumns::rankJoins(long width, bool runEnds) {
    if (heldBlock.held) placeHeldJoins(width);
    if (!runEnds) {
        heldBlock.held = true;
        heldBlock.first = blockFirst;
        heldBlock.states.assign(states.begin(), states.end());
        heldBlock.linkStates.assign(links.states.begin(), links.states.end());
        heldBlock.lastJoins.assign(links.lastJoins.begin(), links.lastJoins.end());
        return;
    }
    // The future of the block where each ranked member last joined a list.
    links.joinedLast.clear();
    for (int m : links.members) {
        if (links.ranked[static_cast<std::size_t>(m)] == 0) continue;
        const LinkState* states = linksOf(m);
        long j = width - 1;
        while (j >= 0 && (states[j + 1].made & ~states[j].made) == 0) --j;
        if (j >= 0) links.joinedLast.emplace_back(j, m);
    }
    std::sort(links.joinedLast.begin(), links.joinedLast.end());
    placeJoins();
}

void FutureColumns::placeHeldJoins(long width) {
    heldBlock.held = false;
    // The members this block joined again are placed later, if at all.
    links.joinedLast.clear();
    // The block held is the one before this block of the run.
    const long heldWidth = carried;
    for (int m : links.members) {
        if (links.ranked[static_cast<std::size_t>(m)] == 0) continue;
        const LinkState* now = linksOf(m);
        bool again = false;
        for (long j = 0; j < width && !again; ++j) again = (now[j + 1].made & ~now[j].made) != 0;
        if (again) continue;
        const LinkState* before = &heldBlock.linkStates[static_cast<std::size_t>(members[static_cast<std::size_t>(m)].linksAt)];
        long j = heldWidth - 1;
        while (j >= 0 && (before[j + 1].made & ~before[j].made) == 0) --j;
        if (j >= 0) links.joinedLast.emplace_back(j, m);
    }
    if (links.joinedLast.size() < 2) return;
    std::sort(links.joinedLast.begin(), links.joinedLast.end());
    swapHeldBlock();
    struct Restoring {
        FutureColumns& block;
        ~Restoring() { block.swapHeldBlock(); }
    } restoring{*this};
    placeJoins();
}

void FutureColumns::swapHeldBlock() {
    std::swap(blockFirst, heldBlock.first);
    states.swap(heldBlock.states);
    links.states.swap(heldBlock.linkStates);
    links.lastJoins.swap(heldBlock.lastJoins);
}

void FutureColumns::placeJoins() {
    for (std::size_t from = 0; from < links.joinedLast.size();) {
        const long k = links.joinedLast[from].first;
        std::size_t to = from;
        int deepest = -1;
        for (; to < links.joinedLast.size() && links.joinedLast[to].first == k; ++to)
            deepest = std::max(deepest, memberDepths[static_cast<std::size_t>(links.joinedLast[to].second)]);
        // One join alone needs no order.
        if (to - from > 1) {
            replayPops(k, deepest);
            for (std::size_t n = from; n < to; ++n) {
                const int m = links.joinedLast[n].second;
                links.rankIn[static_cast<std::size_t>(m)] = {blockFirst + k, links.popPlace[static_cast<std::size_t>(m)]};
            }
        }
        from = to;
    }
}

void FutureColumns::replayPops(long k, int depth) {
    if (heardStale) listHeard();
    beginReplay();
    auto push = [this](int c, int at) { replayHeap.push(c, at); };
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr; ++d)
        if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellReplayed(static_cast<int>(d), -1, k, push);
    // The pops down to `depth` are the heap's once every shallower pop has told.
    int place = 0;
    while (replayHeap.size > 0) {
        const int c = replayHeap.popMin();
        links.popPlace[static_cast<std::size_t>(c)] = place++;
        if (memberDepths[static_cast<std::size_t>(c)] <= depth) tellPopped(c, -1, k, push);
    }
}

bool FutureColumns::followKeptRun(int m, long k, const KeptReplays::Run& run) {
    const std::size_t at = ordered.size();
    const int targetDepth = memberDepths[static_cast<std::size_t>(m)];
    const KeptReplays::Steps opening = kept.openingOf(run);
    const KeptReplays::Step* step = opening.begin;
    const KeptReplays::Step* end = opening.end;
    bool same = true;
    auto push = [&](int c, int) {
        same = same && step != end && *step == c;
        ++step;
    };
    beginReplay();
    for (std::size_t d = 0; d < members.size() && members[d].composite == nullptr && same; ++d)
        if ((stateOf(static_cast<int>(d))[k] & movedBit) != 0) tellReplayed(static_cast<int>(d), m, k, push);
    same = same && step == end;
    const KeptReplays::Steps popping = kept.stepsOf(run);
    step = popping.begin;
    end = popping.end;
    // Each pop is the one kept while every push so far is: the heap's state is the one it had then.
    while (same && step != end) {
        if (*step >= 0) {
            same = false;
            break;
        }
        const int c = ~*step++;
        if (memberDepths[static_cast<std::size_t>(c)] < targetDepth) tellPopped(c, m, k, push);
    }
    if (!same) ordered.resize(at);
    return same;
}

}  // namespace Vekton_Impl
