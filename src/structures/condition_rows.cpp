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

void ConditionRows::switchRow(Env* env, int layer, int row, bool on) const {
    if (env != nullptr && env->switchingHook != nullptr && !env->switchingHook->beforeSwitch(*this, row, on)) return;
    DynamicCompositeTerm* d = rowDependents[row];
    const int position = rowPositions[row];
    if (d->layer != layer) env->addLayerMessage(d->layer, d, position, on);
    else if (on) d->activate(position);
    else d->deactivate(position);
}

void ConditionRows::refresh(Env* env, int layer) const {
    for (DynamicCompositeTerm* d : rowDependents) {
        if (d->layer == layer) d->inputChanged(-1);
        else env->addLayerMessage(d->layer, d, -1, false);
    }
}

}  // namespace Vekton_Impl
