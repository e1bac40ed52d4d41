#pragma once

#include "core/env_object.h"

namespace Vekton_Impl {

class TermWrapper;

// The search's record of one decision variable, tied to the variable's
// handle: the search sets the variable through it.
class ZorbeVariable : public EnvObject {
public:
    // A record for the variable of `handle` with its kind and bounds.
    ZorbeVariable(Env* env, TermWrapper* handle, int kind, double lower, double upper);
    // Attaches and appends the record to the environment's handle list.
    void setEnv(Env* env) override;
    // Sets the variable's main term (notifying its dependents).
    void setValue(double x);
    // Sets the variable's first scenario copy (notifying its dependents).
    void setScenarioValue(double x);

    TermWrapper* handle = nullptr;
    int kind;
    double lowerBound;
    double upperBound;
};

}  // namespace Vekton_Impl
