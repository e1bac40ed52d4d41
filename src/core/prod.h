#pragma once

#include <vector>

#include "core/product_collection.h"

namespace Vekton_Impl {

// The product of the active inputs, kept in `current` by the running-product
// rule of ProductCollection.
class Prod : public ProductCollection<PlainTimes> {
public:
    // Every input active and registered; computes the first value.
    Prod(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    Prod(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);

    // Full product in active order, or the changed inputs' ratios times the pending factor.
    DataStructures::Value evaluate(bool full) override;
    // A product whose inputs never switch updates future after future.
    bool hasColumnForm() const override { return !switches(); }
    // A product whose inputs never switch keeps its ratio count per slot, if any state.
    int slotStateWords() const override { return productSlotWords(); }
    // Updates each slot's product as evaluate updates the product's.
    void evaluateSlots(const SlotPass& pass) override;
    // The product reads its inputs and its own factors alone.
    bool updatesAlone() const override { return true; }
    // Updates by the changed inputs (or in full) in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // Where every future multiplies the inputs afresh, their doubles are multiplied.
    bool foldsColumns() const override { return !switches(); }
    // An incremental update of two or more changes multiplies their ratios in order.
    bool readsChangeOrder(int count) const override { return ratiosInOrder(count); }
    // Full product in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override;
};

}  // namespace Vekton_Impl
