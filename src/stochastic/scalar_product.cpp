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
        addAll();
    } else {
        double scale = std::fabs(current.toDouble());
        for (int p : changedInputs) {
            const int i = p < pairCount ? p : p - pairCount;
            if (!touched.insert(i)) continue;
            Value& product = products[static_cast<std::size_t>(i)];
            scale = std::max(scale, std::fabs(product.toDouble()));
            current -= product;
            product = inputs[i]->current * inputs[pairCount + i]->current;
            current += product;
            scale = std::max(scale, std::fabs(product.toDouble()));
        }
        touched.clear();
        if (lostDigits(current, scale)) addAll();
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

void ScalarProduct::addAll() {
    current = Value(0LL, 0);
    for (int i = 0; i < pairCount; ++i) {
        Value& product = products[static_cast<std::size_t>(i)];
        product = inputs[i]->current * inputs[pairCount + i]->current;
        current += product;
    }
}

}  // namespace Vekton_Impl
