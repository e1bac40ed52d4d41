#include "core/prod.h"

#include "core/slot_pass.h"

namespace Vekton_Impl {

using DataStructures::Value;

Prod::Prod(Env* e, std::vector<Term*> in) : ProductCollection(e, std::move(in), true) {
    evaluate(true);
    previous = current;
}

Prod::Prod(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : ProductCollection(e, std::move(in), false) {
    tieInputs(conditions, activeSet());
    evaluate(true);
    previous = current;
}

Value Prod::evaluate(bool full) {
    previous = current;
    updateProduct(current, full);
    if (!full) notifyDependents();
    return current;
}

void Prod::evaluateSlots(const SlotPass& pass) {
    pass.run([this](const SlotInputs& in, const ColumnChanges& changes, Value& value, double* state, bool full) {
        updateSlotProduct(value, state, in, changes, full);
    });
}

void Prod::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out, long width) {
    // Where every future of the block multiplies the inputs afresh (a
    // product without a state does at any change), several futures are
    // multiplied side by side.
    if (keepsNoState() ? changedThroughout(changes, width) : manyChangedThroughout(changes, width)) {
        multiplyColumns(sources, out, width);
        current = out[width - 1];
        return;
    }
    if (keepsNoState() && inputs.size() == 2) {
        // With a change listed, the update multiplies the pair afresh.
        evaluateWhereChanged<2>(sources, changes, out, width, [](const ColumnInputs& in) {
            Value product;
            multiplyPair(product, in.seen(0), in.seen(1));
            return product;
        });
        return;
    }
    for (long k = 0; k < width; ++k) {
        if (changes[k].count > 0) updateProduct(current, ColumnInputs(sources, k), changes[k], false);
        out[k].storeFrom(current);
    }
}

Value Prod::evaluateFull() {
    previous = current;
    recomputeInInputOrder(current, TermInputs(inputs.data()));
    notifyDependents();
    return current;
}

}  // namespace Vekton_Impl
