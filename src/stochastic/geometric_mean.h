#pragma once

#include <vector>

#include "core/collection.h"
#include "core/future_values.h"

namespace Vekton_Impl {

// The geometric mean: the product of the active inputs raised to 1/n, n the
// number of all inputs; the long long 0 when the product is not positive.
// An input within 1e-8 of zero counts as zero; an integer product beyond
// the 64-bit range continues as a double. Between evaluations
// `runningProduct` is the product last computed and `pendingFactor` the
// product of the inputs switched on, divided by those switched off, since;
// a changed input multiplies by current / previous. A zero product, a
// changed input whose previous value is within 1e-7 of zero (no ratio
// exists) and a zero input switched off (it cannot be divided out) force a
// full recomputation.
class GeoMean : public Collection {
public:
    // Every input active and registered; computes the first value.
    GeoMean(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    GeoMean(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);

    // Full product in active order, or the changed inputs' ratios times the pending factor.
    DataStructures::Value evaluate(bool full) override;
    // Full product in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Switches input i on: its value joins the pending factor.
    void activate(int i) override;
    // Switches input i off: the pending factor divides it out.
    void deactivate(int i) override;
    // current := exp(log(runningProduct) / n), or the long long 0 for a product that is not positive.
    void computeValue();
    // The geometric mean over the futures; undefined near 0 for a value below 1e-7.
    static DataStructures::Value reduceFutures(const FutureValues& values);

    Corrobane::IndexSet active;           // active input positions
    DataStructures::Value runningProduct;  // product of the active inputs at the last evaluation
    DataStructures::Value pendingFactor;   // net factor of switched inputs
    bool mustRecompute = false;            // a zero input was switched off

private:
    // True when a changed input's move has no ratio.
    bool ratioMissing() const;
    // runningProduct := the product over the inputs listed by position p(k), k < n (skipping -1).
    template <typename Position>
    void multiplyOut(int n, Position p);
    // Pending factor reset, value computed, change list emptied.
    void settle();
};

}  // namespace Vekton_Impl
