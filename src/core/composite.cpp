#include "core/composite.h"

#include <algorithm>

#include "core/lost_values.h"
#include "engine/env.h"

namespace Vekton_Impl {

Composite::Composite(Env* e, std::vector<Term*> in, const DataStructures::Value& initial, bool registerAsDependent)
    : Term(initial), inputs(in) {
    changedInputs.reserve(inputs.size());
    setEnv(e);
    int d = depth;
    int l = layer;
    for (Term* t : inputs) {
        if (t == nullptr) continue;
        d = std::max(d, t->depth + 1);
        l = std::max(l, t->layer);
    }
    if (env != nullptr) env->transduceInputs(inputs, l);
    setDepth(std::max(depth, d));
    setLayer(std::max(layer, l));

    dependentSlots.reserve(inputs.size());
    // Nothing below can throw: the journal's one note for every slot goes in after them.
    for (size_t i = 0; i < inputs.size(); ++i) {
        Term* t = inputs[i];
        int slot = 0;
        // A null input or one without a list keeps slot 0, so slots stay
        // aligned with input positions.
        if (registerAsDependent && t != nullptr && t->dependents) slot = t->dependents.add(this, static_cast<int>(i));
        dependentSlots.push_back(slot);
    }
    if (env != nullptr && registerAsDependent) env->recordRegistrations(this);
}

Composite::~Composite() {
    if (env != nullptr) env->dropFailedComposite(this);
}

void Composite::setEnv(Env* e) {
    if (e == nullptr) return;
    env = e;
    for (Term* t : inputs) {
        if (t != nullptr && t->env == nullptr) t->setEnv(e);
    }
    id = env->addComposite(this);
}

void Composite::loseValues(LostValues& lost) {
    lost.lose(this);
    std::vector<Term*> leaves;
    resultLeaves(leaves);
    lost.loseEach(leaves);
}

void Composite::detachInputs() {
    // A construction that failed midway has fewer slots than inputs. The
    // newest registration is freed first, so the slots are reused in the
    // order they were taken.
    for (size_t i = dependentSlots.size(); i-- > 0;) {
        if (inputs[i] != nullptr) inputs[i]->removeDependent(dependentSlots[i]);
        dependentSlots[i] = 0;
    }
}

void Composite::joinInput(int position) {
    Term* t = inputs[position];
    if (!t->dependents) return;
    dependentSlots[position] = t->dependents.add(this, position);
    env->recordRegistration(this, position);
}

void Composite::leaveInput(int position) {
    inputs[position]->removeDependent(dependentSlots[position]);
    dependentSlots[position] = 0;
}

bool Composite::rejoinInput(int position) {
    const DependentList& list = inputs[position]->dependents;
    const int slot = dependentSlots[position];
    // Freeing the newest slot and taking it again would leave the list as it is.
    if (!list || (slot != 0 && list.next(0) == slot)) return false;
    leaveInput(position);
    joinInput(position);
    return true;
}

void Composite::linksAcross(const ColumnSource* sources, unsigned* made, long width) const {
    for (long k = 0; k < width; ++k) made[k + 1] = linksAfter(ColumnInputs(sources, k), made[k]);
}

void Composite::setDepth(int d) {
    if (d != depth) {
        DependentList::noteGraphChange();
        if (env != nullptr) env->layerChanges.note(layer);
    }
    depth = d;
    if (env != nullptr && id >= 0) env->compositeDepths[id] = d;
}

void Composite::setLayer(int l) {
    // A plan of either layer may hold the composite or leave it out.
    if (l != layer && env != nullptr) {
        env->layerChanges.note(layer);
        env->layerChanges.note(l);
    }
    layer = l;
    if (env != nullptr && id >= 0) env->compositeLayers[id] = l;
}

}  // namespace Vekton_Impl
