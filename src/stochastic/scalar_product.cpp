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

Value ScalarProduct::evaluate(bool full) {
    previous = current;
    if (full || manyChanged()) {
        addAll(full);
    } else {
        double scale = std::fabs(current.toDouble());
        for (int p : changedInputs) {
            const int i = p < pairCount ? p : p - pairCount;
            if (!touched.insert(i)) continue;
            Value& product = products[static_cast<std::size_t>(i)];
            const Value before = product;
            product = wideTimes(inputs[i]->seen(), inputs[pairCount + i]->seen());
            running.move(product, before);
            scale = std::max({scale, std::fabs(before.toDouble()), std::fabs(product.toDouble())});
        }
        touched.clear();
        current = running.total;
        if (lostDigits(current, scale)) addAll(false);
    }
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value ScalarProduct::evaluateFull() {
    evaluate(true);
    notifyDependents();
    return current;
}

void ScalarProduct::addAll(bool fresh) {
    running.reset(Value(0LL, 0));
    for (int i = 0; i < pairCount; ++i) {
        Value& product = products[static_cast<std::size_t>(i)];
        const Term* x = inputs[i];
        const Term* y = inputs[pairCount + i];
        product = fresh ? wideTimes(x->current, y->current) : wideTimes(x->seen(), y->seen());
        running.add(product);
    }
    current = running.total;
}

}  // namespace Vekton_Impl
