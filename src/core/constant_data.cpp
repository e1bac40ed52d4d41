/*
 * Builds a leaf with a fixed value; made without an environment, it stays unattached until setEnv
 * runs.
 */
#include "core/constant_data.h"

#include "engine/env.h"

namespace Vekton_Impl {

ConstantData::ConstantData(Env* e, const DataStructures::Value& v) : BaseTerm(v) {
    if (e != nullptr) setEnv(e);
    dependents.close();
}

void ConstantData::setEnv(Env* e) {
    env = e;
    env->addDataTerm(this);
}

}  // namespace Vekton_Impl
