#pragma once

#include <vector>

#include "core/collection.h"

namespace Vekton_Impl {

// The product of the active inputs; an input within 1e-8 of zero counts as
// zero. Between evaluations, current is the product last computed and
// `pendingFactor` the product of the inputs switched on, divided by those
// switched off, since; a changed input multiplies by current / previous.
// A zero product, a changed input whose previous value is within 1e-7 of
// zero (no ratio exists) and a zero input switched off (it cannot be divided
// out) force a full recomputation.
class Prod : public Collection {
public:
    // Every input active and registered; computes the first value.
    Prod(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    Prod(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);

    // Full product in active order, or the changed inputs' ratios times the pending factor.
    DataStructures::Value evaluate(bool full) override;
    // Full product in input order, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Switches input i on: its value joins the pending factor.
    void activate(int i) override;
    // Switches input i off: the pending factor divides it out.
    void deactivate(int i) override;

    Corrobane::IndexSet active;          // active input positions
    DataStructures::Value pendingFactor;  // net factor of switched inputs
    bool mustRecompute = false;           // a zero input was switched off

private:
    // True when a changed input's move has no ratio.
    bool ratioMissing() const;
    // The product over the active inputs listed by position p(k), k < n.
    template <typename Position>
    void multiplyOut(int n, Position p);
};

}  // namespace Vekton_Impl
