#pragma once

#include "core/term.h"

namespace Vekton_Impl {

// Kinds of decision variables; continuous and convex-combination weights take
// real values, the others integers (held as a long long).
enum VariableKind { continuousKind = 0, ordinalKind = 1, categoricalKind = 2, permutationKind = 3, weightKind = 4 };

// True for the kinds whose values are integers.
bool isIntegralKind(int kind);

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
    // previous := current, current := x (rounded for an integral kind,
    // defined), then notifies.
    void setValue(double x);
    // current := previous := x (rounded for an integral kind); tells nobody.
    void resetValue(double x);

    int kind;
    int recordIndex = -1;  // position of the search record in the main environment's list; -1 for none
    double lowerBound;
    double upperBound;

private:
    // Moves an integral start by one towards the bounds when it lies outside.
    void repairStart();
    // Ends the process with the range message when the start lies outside.
    void requireStartInRange() const;
};

}  // namespace Vekton_Impl
