#pragma once

#include "ZORBELIB/variable.h"
#include "core/env_object.h"

namespace Vekton_Impl {

class TermWrapper;

// The search's record of one decision variable, tied to the variable's
// handle: the search reads the record (kind, bounds, allowed values) through
// its Corrobane::Variable part and sets the variable through the handle.
class ZorbeVariable : public EnvObject, public Corrobane::Variable {
public:
    // A record built from the kind and bounds (continuous, ordinal or categorical over a range).
    ZorbeVariable(Env* env, TermWrapper* handle, int kind, double lower, double upper);
    // A record filled in by the caller (explicit value lists, permutation positions, convex weights).
    ZorbeVariable(Env* env, TermWrapper* handle, const Corrobane::Variable& record);
    // Attaches and appends the record to the environment's handle list.
    void setEnv(Env* env) override;
    // Sets the variable's main term (notifying its dependents).
    void setValue(double x);
    // Sets the variable's first scenario copy (notifying its dependents).
    void setScenarioValue(double x);

    TermWrapper* handle = nullptr;
};

}  // namespace Vekton_Impl
