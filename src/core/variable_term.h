#pragma once

#include <cstdint>

#include "core/term.h"

namespace Vekton_Impl {

// Kinds of decision variables; continuous and convex-combination weights take
// real values, the others integers (held as a long long).
enum VariableKind { continuousKind = 0, ordinalKind = 1, categoricalKind = 2, permutationKind = 3, weightKind = 4 };

// True for the kinds whose values are integers.
inline bool isIntegralKind(int kind) { return kind != continuousKind && kind != weightKind; }

// A decision variable: the value the search moves, within its bounds.
class VariableTerm : public BaseTerm {
public:
    // Starts at lower; an integral kind rounds its bounds inwards and its
    // start into them. Refuses an empty range or a start outside it.
    VariableTerm(Env* env, int kind, double lower, double upper);
    // A permutation position (kind 3) starting at initial; a start outside
    // the bounds ends the process.
    VariableTerm(Env* env, double lower, double upper, int initial);
    // Starts at initial (rounded for an integral kind); a start outside the
    // bounds ends the process.
    VariableTerm(Env* env, int kind, double lower, double upper, double initial);

    // Attaches, appends to the variable terms and invalidates the
    // environment's per-variable tables.
    void setEnv(Env* env) override;
    // current := x (rounded for an integral kind, defined) and notifies.
    // The first change since the last propagation sets previous := current;
    // a later one keeps it, so the consumers read one move from the value
    // they last saw. The environment holds the value from before the first
    // change since its last completed evaluation, and may hold the telling
    // back until its next propagation (Env::tellOrHold).
    // A value the variable holds already (rounded for an integral kind)
    // changes nothing.
    void setValue(double x);
    // current := previous := x (rounded for an integral kind); tells nobody
    // and forgets the changes since the last propagation.
    void resetValue(double x);

    // The kind and the two flags of a move share one byte, in the room the
    // term leaves after its own fields.
    unsigned kind : 3;             // a VariableKind
    bool toldChange : 1;           // the consumers were told of a change since the last propagation
    int recordIndex = -1;          // position of the search record in the main environment's list; -1 for none
    int position = -1;             // position in its environment's variable terms
    double lowerBound;
    double upperBound;
    std::int64_t changedIn = -1;   // the environment's propagation count at the first change since a propagation

private:
    // True when setting x would leave current as it is (rounded for an integral kind, defined).
    bool holds(double x) const;
    // Moves an integral start by one towards the bounds when it lies outside.
    void repairStart();
    // Ends the process with the range message when the start lies outside.
    void requireStartInRange() const;
};

}  // namespace Vekton_Impl
