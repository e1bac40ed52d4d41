/*
 * Keeps a handle that can be swapped while dependents stay attached to this term, by turning each
 * change of handle into a move of `current` away from `previous`.
 */
#include "core/reference_term.h"

#include <algorithm>
#include <cmath>

#include "engine/env.h"

namespace Vekton_Impl {

ReferenceTerm::ReferenceTerm(Env* e, int targetDepth, int l, TermWrapper* t)
    : BaseTerm(DataStructures::Value(0LL, 0)), target(t), previousTarget(t) {
    if (e != nullptr) setEnv(e);
    // The maximum can only raise the depth: a targetDepth of 3 gives at least 4.
    depth = std::max(depth, targetDepth + 1);
    layer = std::max(layer, l);
}

void ReferenceTerm::setEnv(Env* e) {
    env = e;
    env->addDataTerm(this);
}

void ReferenceTerm::setTarget(TermWrapper* t) {
    previousTarget = target;
    target = t;
    // A repeated handle has already overwritten previousTarget by now, but notifies nobody.
    if (t == previousTarget) return;
    // current := (previous + 1) mod 2 in the kind of the sum, flag of previous.
    DataStructures::Value next = previous + DataStructures::Value(1LL, 0);
    if (next.isDouble()) {
        current = DataStructures::Value(std::fmod(next.toDouble(), 2.0), previous.undefined);
    } else {
        current = DataStructures::Value(next.toInteger() % 2, previous.undefined);
    }
    notifyDependents();
}

}  // namespace Vekton_Impl
