#pragma once

#include <memory>
#include <vector>

#include "core/product_collection.h"
#include "core/future_values.h"
#include "core/slot_reader.h"

namespace Vekton_Impl {

// Times that continues an integer product beyond the 64-bit range as a double.
struct WideTimes {
    DataStructures::Value operator()(const DataStructures::Value& a, const DataStructures::Value& b) const;
};

// The geometric mean: the product of the active inputs raised to 1/n, n the
// number of all inputs; the long long 0 when the product is not positive.
// `runningProduct` follows the running-product rule of ProductCollection.
class GeoMean : public ProductCollection<WideTimes> {
public:
    // Every input active and registered; computes the first value.
    GeoMean(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    GeoMean(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);
    // Over every slot of a column of scenario slots, each slot an active
    // input, registered once with the column; computes the first value.
    GeoMean(Env* env, SlotsOf of);

    // Full product in active order, or the changed inputs' ratios times the pending factor.
    DataStructures::Value evaluate(bool full) override;
    // Full product in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // A geometric mean whose inputs never switch updates future after future.
    bool hasColumnForm() const override { return !switches(); }
    // Updates by the changed inputs (or in full) in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // An incremental update of two or more changes multiplies their ratios in order.
    bool readsChangeOrder(int count) const override { return ratiosInOrder(count); }
    // current := exp(log(runningProduct) / n), n the factors, or the long long 0 for a product that is not positive.
    void computeValue();
    // The geometric mean over the futures; undefined near 0 for a value below 1e-7.
    static DataStructures::Value reduceFutures(const FutureValues& values);

    DataStructures::Value runningProduct;  // product of the active inputs at the last evaluation
    std::unique_ptr<SlotReader<>> slots;     // where the inputs are the slots of a column: how it reads them
};

}  // namespace Vekton_Impl
