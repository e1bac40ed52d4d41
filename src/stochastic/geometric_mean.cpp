/*
 * Keeps the product of the active inputs in `runningProduct` and derives the mean from it through
 * a logarithm, so a change updates the product and only the root is taken anew. Inputs are read as
 * separate terms or, when `slots` is set, as the slots of one column. Every path updates the
 * product first and calls computeValue after it. Reducing over futures keeps no state and sums
 * logarithms instead.
 */
#include "stochastic/geometric_mean.h"

#include <cmath>

#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

Value WideTimes::operator()(const Value& a, const Value& b) const { return wideTimes(a, b); }

GeoMean::GeoMean(Env* e, std::vector<Term*> in)
    : ProductCollection(e, std::move(in), true), runningProduct(0LL, 0) {
    evaluate(true);
    // evaluate saved the value from before the first computation, so `previous` is set again to
    // start equal to `current`.
    previous = current;
}

GeoMean::GeoMean(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : ProductCollection(e, std::move(in), false), runningProduct(0LL, 0) {
    // Must precede the first evaluation, whose product takes in the active inputs alone.
    tieInputs(conditions, activeSet());
    evaluate(true);
    previous = current;
}

GeoMean::GeoMean(Env* e, SlotsOf of)
    : ProductCollection(e, {of.column}, true, of.column->slots()->size()),
      runningProduct(0LL, 0),
      slots(std::make_unique<SlotReader<>>(of.column->slots())) {
    evaluate(true);
    previous = current;
}

Value GeoMean::evaluate(bool full) {
    previous = current;
    if (!slots) {
        updateProduct(runningProduct, full);
    } else {
        // The told slots are listed only where the update reads them, not where it multiplies out.
        const std::size_t most = full ? 0 : static_cast<std::size_t>(factors()) / 3;
        updateProduct(runningProduct, slots->inputs(inputs.data()), slots->changes(changedInputs, most), full);
    }
    computeValue();
    // A full evaluation stays silent here; evaluateFull tells the dependents itself.
    if (!full) notifyDependents();
    return current;
}

void GeoMean::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out, long width) {
    for (long k = 0; k < width; ++k) {
        if (changes[k].count > 0) {
            // `runningProduct` carries over from future to future, so k must ascend; a future
            // without changes repeats the last value.
            updateProduct(runningProduct, ColumnInputs(sources, k), changes[k], false);
            computeValue();
        }
        out[k].storeFrom(current);
    }
}

Value GeoMean::evaluateFull() {
    previous = current;
    if (!slots) recomputeInInputOrder(runningProduct, TermInputs(inputs.data()));
    else recomputeInInputOrder(runningProduct, slots->inputs(inputs.data()));
    computeValue();
    notifyDependents();
    return current;
}

void GeoMean::computeValue() {
    if (!runningProduct.isPositive()) {
        current = Value(0LL, 0);
        return;
    }
    const Value logarithm(std::log(runningProduct.toDouble()), runningProduct.undefined);
    // Switched-off inputs still count in the divisor: 2 and 8 active among three inputs give
    // exp(log(16) / 3), about 2.52, not 4.
    const Value q = logarithm / Value(static_cast<double>(factors()), 0);
    current = Value(std::exp(q.toDouble()), q.undefined);
}

Value GeoMean::reduceFutures(const FutureValues& values) {
    Value s(0.0, 0);
    for (const Value& y : values.values) {
        const double x = y.toDouble();
        // Keeps zero and negative values away from the logarithm.
        if (x < DataStructures::orderMargin) s += Value(-1 / DataStructures::valueTolerance, 1);
        else s += Value(std::log(x), y.undefined);
    }
    const Value q = s / Value(static_cast<double>(values.values.size()), 0);
    return Value(std::exp(q.toDouble()), q.undefined);
}

}  // namespace Vekton_Impl
