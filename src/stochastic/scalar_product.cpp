/*
 * Keeps a sum of pairwise products up to date by replacing just the products whose inputs changed.
 * The full pass and the incremental one share `products`, `running` and `current`; the incremental
 * pass falls back to adding every pair when many inputs changed, when an old product is undefined
 * or when the result has lost too many digits. `touched` is empty between updates.
 */
#include "stochastic/scalar_product.h"

#include <algorithm>
#include <cmath>

#include "core/cancellation.h"

namespace Vekton_Impl {

using DataStructures::Value;

ScalarProduct::ScalarProduct(Env* env, std::vector<Term*> in)
    : CompositeTerm(env, std::move(in), Value(0LL, 0), true),
      pairCount(static_cast<int>(inputs.size() / 2)),
      products(static_cast<std::size_t>(pairCount), Value(0LL, 0)),
      touched(pairCount, false) {
    evaluate(true);
    previous = current;
}

template <class Inputs, class Changes>
inline void ScalarProduct::update(const Inputs& in, const Changes& changes, bool full) {
    if (full || manyChanged(changes.size())) {
        addAll(in, full);
        return;
    }
    double scale = std::fabs(current.toDouble());
    for (std::size_t c = 0; c < changes.size(); ++c) {
        const int p = changes[c];
        // Both halves of the input list map to one pair: with 3 pairs, inputs 1 and 4 are both
        // pair 1, and the second report is skipped by `touched`.
        const int i = p < pairCount ? p : p - pairCount;
        if (!touched.insert(i)) continue;
        Value& product = products[static_cast<std::size_t>(i)];
        if (product.undefined != 0) {
            // An undefined product cannot be taken back out of the total.
            touched.clear();
            addAll(in, false);
            return;
        }
        const Value before = product;
        product = wideTimes(in.seen(i), in.seen(pairCount + i));
        running.move(product, before);
        // The scale holds the largest magnitude met, old or new, against which the final total is
        // judged for cancellation.
        scale = std::max({scale, std::fabs(before.toDouble()), std::fabs(product.toDouble())});
    }
    touched.clear();
    current = running.total;
    if (lostDigits(current, scale)) addAll(in, false);
}

Value ScalarProduct::evaluate(bool full) {
    previous = current;
    update(TermInputs(inputs.data()), changedInputs, full);
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

void ScalarProduct::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out, long width) {
    for (long k = 0; k < width; ++k) {
        // The state carries over from one future to the next, so a future without changes repeats
        // the value before it.
        if (changes[k].count > 0) update(ColumnInputs(sources, k), changes[k], false);
        out[k].storeFrom(current);
    }
}

Value ScalarProduct::evaluateFull() {
    // evaluate(true) tells no dependents itself, so they are told once, here.
    evaluate(true);
    notifyDependents();
    return current;
}

template <class Inputs>
void ScalarProduct::addAll(const Inputs& in, bool fresh) {
    running.reset(Value(0LL, 0));
    for (int i = 0; i < pairCount; ++i) {
        Value& product = products[static_cast<std::size_t>(i)];
        product = fresh ? wideTimes(in.current(i), in.current(pairCount + i))
                        : wideTimes(in.seen(i), in.seen(pairCount + i));
        running.add(product);
    }
    current = running.total;
}

}  // namespace Vekton_Impl
