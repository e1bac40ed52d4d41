#pragma once

#include "ZORBELIB/compact_list.h"
#include "ZORBELIB/variable.h"
#include "core/env_object.h"

namespace Vekton_Impl {

class TermWrapper;

// The search's record of one decision variable, paired with the variable's
// handle: the search moves the variable through it, in the main environment
// or in its single scenario copy. The environment owns it through
// `searchVariables`.
class ZorbeVariable : public EnvObject, public Corrobane::Variable {
public:
    // The record that kind (0, 1 or 2) and bounds derive, for the variable of handle.
    ZorbeVariable(Env* env, TermWrapper* handle, int kind, double lower, double upper);
    // A record filled in by its maker, for the variable of handle.
    ZorbeVariable(Env* env, TermWrapper* handle, Corrobane::Variable record);
    // Stores env and appends the record to env's handle list.
    void setEnv(Env* env) override;
    // Sets the variable's main term to x (rounded for an integral kind).
    void setValue(double x);
    // Sets the variable's scenario copy to x (rounded for an integral kind).
    void setScenarioValue(double x);
    // Moves x into the domain: rounded for an integral kind, then clamped to
    // the bounds; false, with x unusable, when x is NaN, a position outside
    // the permutation or a value the allowed list does not hold.
    bool toDomain(double& x) const;
    // True when x is finite and, rounded for an integral kind, lies in the domain.
    bool contains(double x) const;

    TermWrapper* handle;  // the decision variable's handle
    // The allowed values as made, ascending, for a list that skips whole
    // numbers between its bounds (removals during a search leave it alone);
    // empty when every whole number between the bounds is allowed.
    Corrobane::CompactList<std::int64_t> allowedValues;
};

}  // namespace Vekton_Impl
