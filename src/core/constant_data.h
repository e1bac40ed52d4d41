#pragma once

#include "core/term.h"

namespace Vekton_Impl {

// A number in the model. It has no dependents list and never notifies; a
// consumer registering with it records slot 0.
class ConstantData : public BaseTerm {
public:
    // Attaches to env (when given) and enters the data-term list.
    ConstantData(Env* env, const DataStructures::Value& v);
    // Attaches and appends to the environment's data terms.
    void setEnv(Env* env) override;
};

}  // namespace Vekton_Impl
