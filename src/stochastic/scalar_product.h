#pragma once

#include <vector>

#include "ZORBELIB/index_set.h"
#include "core/composite_term.h"
#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

// x1*y1 + ... + xn*yn over the inputs [x1..xn, y1..yn]; every input always
// counts. Between evaluations `products[i]` is x_i * y_i of the values the
// inputs had told at the last evaluation and the value is the sum of
// `products`. A reported input recomputes its pair once (both sides
// reported, or one side twice, still cost one product), so an update costs
// O(distinct changed pairs); the value is a compensated running total of the
// products' moves, so a long search cannot drift it. Products and sums of
// integers stay exact while they fit in 64 bits and continue as doubles
// beyond. A double update whose result cancels far below the products that
// moved, or is no longer finite, is redone in full; an undefined product
// keeps the value undefined until the next full evaluation.
class ScalarProduct : public CompositeTerm {
public:
    // Registered with every input; computes the first value.
    ScalarProduct(Env* env, std::vector<Term*> inputs);

    // Every pair in order, or the reported pairs only.
    DataStructures::Value evaluate(bool full) override;
    // Every pair in order, then tells the dependents.
    DataStructures::Value evaluateFull() override;

    int pairCount;                               // n, half the number of inputs
    std::vector<DataStructures::Value> products;  // x_i * y_i at the last evaluation
    Corrobane::IndexSet touched;                  // pairs recomputed in the current update
    WideTotal running;                            // current, with the digits its updates rounded away

private:
    // Recomputes every product and the value from them: from the inputs'
    // current values when `fresh`, else from the values they last told, which
    // every update reads, so a held-back move of one side never enters.
    void addAll(bool fresh);
};

}  // namespace Vekton_Impl
