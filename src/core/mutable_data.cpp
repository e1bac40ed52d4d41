/*
 * Holds a leaf value written from outside and tells its dependents on every write, even an equal
 * one.
 */
#include "core/mutable_data.h"

#include <algorithm>

#include "engine/env.h"

namespace Vekton_Impl {

MutableData::MutableData(Env* e, int minDepth, int minLayer, const DataStructures::Value& v)
    : BaseTerm(v) {
    if (e != nullptr) setEnv(e);
    // The minima only raise: depth 2 with minDepth 5 becomes 5.
    depth = std::max(depth, minDepth);
    layer = std::max(layer, minLayer);
}

void MutableData::setEnv(Env* e) {
    env = e;
    env->addDataTerm(this);
}

void MutableData::setValue(const DataStructures::Value& v) {
    previous = current;
    current = v;
    notifyDependents();
}

}  // namespace Vekton_Impl
