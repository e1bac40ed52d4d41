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
    // Sums the pairs' products future after future.
    bool hasColumnForm() const override { return true; }
    // Updates by the reported pairs in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // An incremental update of two or more moves adds them in order.
    bool readsChangeOrder(int count) const override {
        return count >= 2 && !manyChanged(static_cast<std::size_t>(count));
    }

    int pairCount;                               // n, half the number of inputs
    std::vector<DataStructures::Value> products;  // x_i * y_i at the last evaluation
    Corrobane::IndexSet touched;                  // pairs recomputed in the current update
    WideTotal running;                            // current, with the digits its updates rounded away

private:
    // current := the value updated by the reported pairs `changes` (the
    // change list or ColumnChanges), or in full when `full` or when many
    // changed, reading the inputs through `in` (TermInputs or ColumnInputs).
    template <class Inputs, class Changes>
    [[gnu::always_inline]] void update(const Inputs& in, const Changes& changes, bool full);
    // Recomputes every product and the value from them: from the inputs'
    // current values when `fresh`, else from the values they last told, which
    // every update reads, so a held-back move of one side never enters.
    template <class Inputs>
    void addAll(const Inputs& in, bool fresh);
};

}  // namespace Vekton_Impl
