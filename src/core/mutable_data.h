#pragma once

#include "core/term.h"

namespace Vekton_Impl {

// A leaf whose value other parts of the system write: sub-solver results,
// values carried between layers, bounds, random data of the current future.
class MutableData : public BaseTerm {
public:
    // Attaches to env (when given); depth and layer at least the minima.
    MutableData(Env* env, int minDepth, int minLayer, const DataStructures::Value& v);
    // Attaches and appends to the environment's data terms.
    void setEnv(Env* env) override;
    // previous := current, current := v (flag included), then notifies.
    void setValue(const DataStructures::Value& v);
};

}  // namespace Vekton_Impl
