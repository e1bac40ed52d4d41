// The moving registrations of a block of futures: the members whose
// registrations follow their inputs' values (an `if_`'s branch), followed
// future by future and left as the run's last future left them.
#include <algorithm>
#include <climits>

#include "core/composite.h"
#include "core/composite_term.h"
#include "core/dependent_list.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/future_columns.h"

namespace Vekton_Impl {


bool FutureColumns::planLinks() {
    links.clear();
    heldBlock.held = false;
    const bool anyMoving =
            std::any_of(members.begin(), members.end(), [](const Member& member) { return member.movingLinks != 0; });
    if (!anyMoving) return true;
    // (member, registration) of each moving registration with a member, in order of consumer and input.
    std::vector<std::pair<int, MovingLink>> linkedFrom;
    // Each moving registration: (the term it goes to, (the member's depth, the member)).
    std::vector<std::pair<const Term*, std::pair<int, int>>> moving;
    const std::vector<int>& depths = env->compositeDepths;
    std::size_t linked = 0;
    std::size_t joinRoom = 0;
    links.lastJoinsAt.assign(members.size(), -1);
    for (std::size_t m = 0; m < members.size(); ++m) {
        Member& member = members[m];
        if (member.movingLinks == 0) continue;
        const int inputCount = static_cast<int>(member.composite->inputs.size());
        if (static_cast<std::size_t>(inputCount) > MovingLinks::inputsMost) return false;
        member.linksAt = static_cast<int>(linked * static_cast<std::size_t>(blockWidth + 1));
        ++linked;
        links.lastJoinsAt[m] = static_cast<int>(joinRoom);
        joinRoom += MovingLinks::inputsMost - static_cast<std::size_t>(__builtin_clz(member.movingLinks));
        const int depth = depths[static_cast<std::size_t>(member.composite->id)];
        bool follows = false;
        int shallowest = INT_MAX;
        for (int i = 0; i < inputCount; ++i) {
            const int from = sourceMembers[static_cast<std::size_t>(member.sourcesAt + i)];
            const Term* input = member.composite->inputs[i];
            if ((member.movingLinks & (1u << i)) == 0) {
                follows = follows || from >= 0;
                continue;
            }
            if (input->dependents) moving.push_back({input, {depth, static_cast<int>(m)}});
            if (from < 0) continue;
            linkedFrom.push_back({from, MovingLink{static_cast<int>(m), i, depth, member.linksAt}});
            const Composite* source = members[static_cast<std::size_t>(from)].composite;
            shallowest = std::min(shallowest, source == nullptr ? -1 : depths[static_cast<std::size_t>(source->id)]);
        }
        links.relinking = links.relinking || follows;
        if (!follows) continue;
        // The registrations are those the inputs give now, so that each
        // future's follow from the values of the one before.
        held.clear();
        for (const Term* input : member.composite->inputs) held.push_back(ColumnSource{&input->current, 0});
        const unsigned given = member.composite->links();
        if (member.composite->linksAfter(ColumnInputs(held.data(), 0), given) != given) return false;
        links.followers.emplace_back(shallowest, static_cast<int>(m));
        member.followed = true;
    }
    // Registrations that join one list in one future take their places in
    // the order of their members' evaluations: by depth, and at one depth
    // in an order the block does not follow.
    // A term outside the members tells nothing while the layer's futures
    // run: its list is read once the run ends, and the block replays the
    // futures that list's last joins came from for the order of those pops.
    std::sort(moving.begin(), moving.end());
    links.ranked.assign(members.size(), 0);
    for (std::size_t r = 1; r < moving.size(); ++r) {
        if (moving[r].first != moving[r - 1].first || moving[r].second.first != moving[r - 1].second.first ||
            moving[r].second.second == moving[r - 1].second.second)
            continue;
        if (memberOf(moving[r].first) >= 0) return false;
        links.ranked[static_cast<std::size_t>(moving[r].second.second)] = 1;
        links.ranked[static_cast<std::size_t>(moving[r - 1].second.second)] = 1;
        links.anyRanked = true;
    }
    links.rankIn.assign(links.anyRanked ? members.size() : 0, {-1, 0});
    links.popPlace.assign(links.anyRanked ? members.size() : 0, 0);
    for (const Member& member : members) {
        if (member.linksAt < 0) continue;
        // Their changes carry no order.
        const int inputCount = static_cast<int>(member.composite->inputs.size());
        for (int count = 2; count <= inputCount; ++count)
            if (readsOrder(member, count)) return false;
    }
    // Member by member, each in the order found.
    std::stable_sort(linkedFrom.begin(), linkedFrom.end(),
                     [](const std::pair<int, MovingLink>& a, const std::pair<int, MovingLink>& b) { return a.first < b.first; });
    links.linkedAsAt.assign(members.size() + 1, 0);
    for (const std::pair<int, MovingLink>& link : linkedFrom) {
        ++links.linkedAsAt[static_cast<std::size_t>(link.first) + 1];
        links.linkedAs.push_back(link.second);
    }
    int mostLinked = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        mostLinked = std::max(mostLinked, links.linkedAsAt[m + 1]);
        links.linkedAsAt[m + 1] += links.linkedAsAt[m];
    }
    links.remadeNow.reserve(static_cast<std::size_t>(mostLinked));
    links.states.assign(linked * static_cast<std::size_t>(blockWidth + 1), LinkState{0, 0});
    links.made.assign(static_cast<std::size_t>(blockWidth + 1), 0);
    for (std::size_t m = 0; m < members.size(); ++m)
        if (members[m].linksAt >= 0) links.members.push_back(static_cast<int>(m));
    std::stable_sort(links.members.begin(), links.members.end(), [&](int a, int b) {
        return depths[static_cast<std::size_t>(members[static_cast<std::size_t>(a)].composite->id)] <
               depths[static_cast<std::size_t>(members[static_cast<std::size_t>(b)].composite->id)];
    });
    links.joins.reserve(linked);
    links.lastJoins.assign(joinRoom, -1);
    return true;
}

void FutureColumns::followLinks(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    const ColumnSource* in = &sources[static_cast<std::size_t>(member.sourcesAt)];
    LinkState* states = linksOf(m);
    // An evaluation in future k leaves the registrations its inputs there
    // give; a future without one leaves those of the inputs unmoved.
    unsigned* made = links.made.data();
    made[0] = states[0].made;
    member.composite->linksAcross(in, made, width);
    for (long k = 0; k < width; ++k)
        states[k + 1] = LinkState{made[k + 1], states[k].remade | (made[k + 1] & ~made[k])};
}

void FutureColumns::hearLinks(int m, long width) {
    const Member& member = members[static_cast<std::size_t>(m)];
    const int inputCount = member.inputCount;
    const int* from = &sourceMembers[static_cast<std::size_t>(member.sourcesAt)];
    const LinkState* states = linksOf(m);
    int* heardIn = counts.data();
    int* last = lastMoved.data();
    std::fill(heardIn, heardIn + width, 0);
    // Input by input, each future without a branch.
    for (int i = 0; i < inputCount; ++i) {
        if (from[i] < 0) continue;
        const unsigned char* moves = stateOf(from[i]);
        for (long k = 0; k < width; ++k) {
            const int heard = static_cast<int>(((states[k].made >> i) & 1u) & ((moves[k] & movedBit) != 0 ? 1u : 0u));
            heardIn[k] += heard;
            last[k] = heard != 0 ? i : last[k];
        }
    }
    for (long k = 0; k < width; ++k)
        changes[static_cast<std::size_t>(k)] = ColumnChanges{heardIn[k] == 1 ? &last[k] : nullptr, heardIn[k]};
}

long FutureColumns::lastJoin(int m, long k, unsigned inputs) {
    const LinkState* states = linksOf(m);
    for (long j = k - 1; j >= 0; --j)
        if ((states[j + 1].made & ~states[j].made & inputs) != 0) return blockFirst + j;
    // Joined in a block before this one: the latest of those joins.
    const long* joined = links.joinsOf(m);
    long last = -1;
    for (unsigned bits = inputs & states[0].remade; bits != 0; bits &= bits - 1)
        last = std::max(last, joined[__builtin_ctz(bits)]);
    return last >= 0 ? last : blockFirst;
}

void FutureColumns::noteJoins(long width) {
    for (int m : links.members) {
        const LinkState* states = linksOf(m);
        long* joined = links.joinsOf(m);
        unsigned open = members[static_cast<std::size_t>(m)].movingLinks;
        for (long j = width - 1; j >= 0 && open != 0; --j) {
            const unsigned rose = states[j + 1].made & ~states[j].made & open;
            for (unsigned bits = rose; bits != 0; bits &= bits - 1) joined[__builtin_ctz(bits)] = blockFirst + j;
            open &= ~rose;
        }
    }
}

void FutureColumns::placePop(int m, long k) {
    const int place = links.popsInFuture++;
    if (links.ranked[static_cast<std::size_t>(m)] == 0) return;
    const LinkState* states = linksOf(m);
    if ((states[k + 1].made & ~states[k].made) != 0)
        links.rankIn[static_cast<std::size_t>(m)] = {blockFirst + k, place};
}

void FutureColumns::settleLinks(long width) {
    // The registrations settled change the lists the switched replays read.
    linkedTellersHeard = false;
    links.joins.clear();
    for (std::size_t l = 0; l < links.members.size(); ++l)
        if (linksOf(links.members[l])[width].remade != 0)
            links.joins.emplace_back(lastJoin(links.members[l], width), static_cast<int>(l));
    // The registrations made afresh join their lists in the order the
    // futures made them, those of one future by depth: by last join, each
    // future's in the order listed, ranked members of one depth in the
    // order the replay of their future popped them.
    auto rankOf = [this](const std::pair<long, int>& join) {
        if (!links.anyRanked) return 0;
        const std::pair<long, int>& in = links.rankIn[static_cast<std::size_t>(links.members[static_cast<std::size_t>(join.second)])];
        return in.first == join.first ? in.second : 0;
    };
    auto depthOf = [this](int l) {
        return memberDepths[static_cast<std::size_t>(links.members[static_cast<std::size_t>(l)])];
    };
    std::sort(links.joins.begin(), links.joins.end(), [&](const std::pair<long, int>& a, const std::pair<long, int>& b) {
        if (a.first != b.first) return a.first < b.first;
        if (depthOf(a.second) != depthOf(b.second)) return depthOf(a.second) < depthOf(b.second);
        const int ra = rankOf(a);
        const int rb = rankOf(b);
        return ra != rb ? ra < rb : a.second < b.second;
    });
    for (const std::pair<long, int>& join : links.joins) {
        const int m = links.members[static_cast<std::size_t>(join.second)];
        const LinkState after = linksOf(m)[width];
        const Member& settled = members[static_cast<std::size_t>(m)];
        if (!settled.composite->settleLinks(after.made, after.remade) || heardStale) continue;
        // The lists that registration moved in, as the replays read them.
        const int* from = &sourceMembers[static_cast<std::size_t>(settled.sourcesAt)];
        for (int i = 0; i < settled.inputCount && !heardStale; ++i)
            if ((settled.movingLinks & (1u << i)) != 0 && from[i] >= 0) heardStale = !relistHeard(from[i]);
    }
}

}  // namespace Vekton_Impl
