#include "structures/condition_rows.h"

#include "core/composite_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

int ConditionRows::add(DynamicCompositeTerm* dependent, int position) {
    rowDependents.push_back(dependent);
    rowPositions.push_back(position);
    return size() - 1;
}

void ConditionRows::removeLast() {
    rowDependents.pop_back();
    rowPositions.pop_back();
}

void ConditionRows::activate(Env* env, int layer, int row) const {
    DynamicCompositeTerm* d = rowDependents[row];
    if (d->layer == layer) d->activate(rowPositions[row]);
    else env->addLayerMessage(d->layer, d, rowPositions[row], true);
}

void ConditionRows::deactivate(Env* env, int layer, int row) const {
    DynamicCompositeTerm* d = rowDependents[row];
    if (d->layer == layer) d->deactivate(rowPositions[row]);
    else env->addLayerMessage(d->layer, d, rowPositions[row], false);
}

void ConditionRows::refresh(Env* env, int layer) const {
    for (DynamicCompositeTerm* d : rowDependents) {
        if (d->layer == layer) d->inputChanged(-1);
        else env->addLayerMessage(d->layer, d, -1, false);
    }
}

}  // namespace Vekton_Impl
