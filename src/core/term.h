#pragma once

#include <cmath>

#include "core/dependent_list.h"
#include "core/graph_node.h"
#include "core/value.h"

namespace Vekton_Impl {

class SlotStore;

// The value-holding part of every term. Between two evaluations or settings
// `previous` is the value before the last one; consumers rely on it for
// their incremental updates.
class Term : public GraphNode {
public:
    // current and previous := initial; deterministic; an empty list.
    explicit Term(const DataStructures::Value& initial);
    // Terms lie together in the arena's graph stream.
    static void* operator new(std::size_t size) { return newGraphNode(size); }
    // Tells every consumer when the value moved by at least the tolerance
    // from the value they last saw; a smaller move is held back (untold) and
    // counts towards the next test, so small moves cannot be lost. In an
    // environment evaluated over layers of futures every move is told. True
    // when the consumers were told. A move of at least the tolerance with
    // nothing held back, the common case, is decided here; the rest by
    // settleSmallMove.
    bool notifyDependents() {
        if (!mustTell()) return false;
        dependents.notifyAll(env);
        return true;
    }
    // True when the consumers must be told of the value now (see
    // notifyDependents); the held-back move is settled either way.
    bool mustTell() {
        return (!untold && !(std::fabs(current.toDouble() - previous.toDouble()) < DataStructures::valueTolerance)) ||
               settleSmallMove();
    }
    // mustTell where a move is held back or the move is below the tolerance.
    bool settleSmallMove() { return settleMove(current, previous, untold, told, holdsBackSmallMoves()); }
    // settleSmallMove over the parts of one value (a term's or a scenario
    // slot's): the held-back state `untold` and `told`, and `previous`, the
    // base of the consumers' next update, as the decision leaves them.
    static bool settleMove(const DataStructures::Value& current, DataStructures::Value& previous, bool& untold,
                           DataStructures::PackedValue& told, bool holdsBack);
    // True when a move from `seen` to `now` is passed on to the consumers
    // where no move is held back (in an environment of layers): the number
    // changed, a NaN on either side always counting, or the undefined flag
    // alone changed; a change of kind alone is no move. settleSmallMove
    // holds back no other move, and the futures' columns decide by it too.
    static bool passesOn(const DataStructures::Value& now, const DataStructures::Value& seen) {
        return !(now.toDouble() - seen.toDouble() == 0) || (now.undefined != 0) != (seen.undefined != 0);
    }
    // Forgets a held-back move: every consumer has read `current` afresh
    // (in every slot, for a term holding a column of slots).
    virtual void markTold() { untold = false; }
    // The value the consumers last saw: the base of the moves they will be told.
    DataStructures::Value seen() const { return untold ? DataStructures::Value(told) : current; }
    // True where moves below the tolerance may be held back (see notifyDependents).
    bool holdsBackSmallMoves() const;
    // The values of this term in every scenario slot, where it holds them as
    // one column; null for a term with one value.
    virtual SlotStore* slots() { return nullptr; }
    // Frees slot s of the dependents list (nothing for slot 0 or no list).
    void removeDependent(int s);

    // The values come first after the node's fields; the packed `told` and
    // the two flags close the term after the list and leave its last byte
    // free for a derived class's one-byte field.
    DataStructures::Value current;
    DataStructures::Value previous;
    DependentList dependents;          // closed for constants
    DataStructures::PackedValue told;  // value the consumers last saw, while untold
    bool untold = false;               // a move below the tolerance is held back
    bool deterministic = true;         // one value in every future
};

// Base of the leaves: depth and layer are at least 0.
class BaseTerm : public Term {
public:
    explicit BaseTerm(const DataStructures::Value& initial);
};

}  // namespace Vekton_Impl
