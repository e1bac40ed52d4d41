#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Vekton_Impl {

// The registrations of a member whose registrations follow its inputs'
// values (an `if_`'s branch) at the start of one future of a block.
struct LinkState {
    unsigned made;    // those it holds, as bits of input positions
    unsigned remade;  // those made afresh in the run before it, held still or left again
};

// A moving registration with a member: the consumer and where its registrations lie.
struct MovingLink {
    int member;  // the consumer
    int input;   // its input position
    int depth;   // the consumer's depth
    int states;  // the consumer's first LinkState in MovingLinks::states
};

// The moving registrations of a block's members, as a run of blocks follows
// them. A term so registered is told in a future only by the inputs it is
// registered with there: the block follows its registrations future by
// future from the values of the inputs that decide them, replays each
// future's propagation with them, and the run's last block leaves them as
// the last future left them, those made afresh in the run the newest in
// their lists. Until then the terms keep those they had when the run
// began, and the replays read those lists.
//
// The block plans these tables (FutureColumns::planLinks), fills `states`
// block by block and settles the terms' registrations when the run ends.
struct MovingLinks {
    // Most inputs of a member with moving links (bits of a LinkState).
    static constexpr std::size_t inputsMost = 32;
    // True when input i is among the inputs `links` marks as bits; a member past inputsMost moves none.
    static bool moves(unsigned links, int i) {
        return static_cast<std::size_t>(i) < inputsMost && (links & (1u << i)) != 0;
    }

    // True when some member's registrations move.
    bool any() const { return !states.empty(); }
    // No member's registrations move (the plan lists them afresh).
    void clear() {
        relinking = false;
        ranked.clear();
        anyRanked = false;
        followers.clear();
        linkedAs.clear();
        linkedAsAt.clear();
        states.clear();
        members.clear();
    }
    // Where member m with moving links last joined each input in the blocks
    // of the run before this one: a future's position, by input position.
    long* joinsOf(int m) { return &lastJoins[static_cast<std::size_t>(lastJoinsAt[static_cast<std::size_t>(m)])]; }

    // By member with moving links (its linksAt), blockWidth + 1 states: at
    // the start of each future of the block, then after it.
    std::vector<LinkState> states;
    std::vector<unsigned> made;                // scratch of followLinks: a member's registrations, future by future
    std::vector<MovingLink> linkedAs;          // the moving registrations with each member, member after member
    std::vector<int> linkedAsAt;               // by member: its part of `linkedAs` from here; then the end
    std::vector<int> members;                  // the members with moving links, by depth, then by member
    std::vector<long> lastJoins;               // by member with moving links: joinsOf, up to its last moving input
    std::vector<int> lastJoinsAt;              // by member: its joinsOf in `lastJoins` from here, or -1
    bool relinking = false;                    // some member's registrations may move within the layer
    // (shallowest depth they move to, member) of the registrations that move with other inputs.
    std::vector<std::pair<int, int>> followers;
    // Scratch of settleLinks: (last join, place in `members`) of the members whose registrations to settle.
    std::vector<std::pair<long, int>> joins;
    // By member: 1 where its registrations join the list of a term outside
    // the members beside another member's of its depth, in one future, in
    // the order the heap pops them (see FutureColumns::rankJoins).
    std::vector<unsigned char> ranked;
    bool anyRanked = false;                    // some member is ranked
    // By member: (future, place among the pops of its replay) of the last
    // future a ranked member joined in beside another, as rankJoins found it.
    std::vector<std::pair<long, int>> rankIn;
    std::vector<int> popPlace;                 // scratch of rankJoins: by member, its place among a replay's pops
    int popsInFuture = 0;                      // the pops of the future a switched replay replays so far
    std::vector<std::pair<long, int>> joinedLast; // scratch of rankJoins: (last join in the block, member)
    // Scratch of notifyRemade: (order, entry of `linkedAs`) of the registrations remade.
    std::vector<std::pair<long, int>> remadeNow;
};

}  // namespace Vekton_Impl
