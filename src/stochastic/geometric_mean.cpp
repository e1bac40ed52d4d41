#include "stochastic/geometric_mean.h"

#include <cmath>

#include "stochastic/wide_arithmetic.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

bool isZero(const Value& v) { return std::fabs(v.toDouble()) < DataStructures::valueTolerance; }

}  // namespace

GeoMean::GeoMean(Env* e, std::vector<Term*> in)
    : Collection(e, std::move(in), true),
      active(static_cast<int>(inputs.size()), true),
      runningProduct(0LL, 0),
      pendingFactor(1LL, 0) {
    evaluate(true);
    previous = current;
}

GeoMean::GeoMean(Env* e, std::vector<Term*> in, const InputConditions& conditions)
    : Collection(e, std::move(in), false),
      active(static_cast<int>(inputs.size()), false),
      runningProduct(0LL, 0),
      pendingFactor(1LL, 0) {
    tieInputs(conditions, active);
    evaluate(true);
    previous = current;
}

template <typename Position>
void GeoMean::multiplyOut(int n, Position p) {
    runningProduct = Value(1LL, 0);
    for (int k = 0; k < n; ++k) {
        const int i = p(k);
        if (i < 0) continue;
        const Value& v = inputs[i]->current;
        if (isZero(v)) {
            runningProduct = Value(0LL, 0);
            return;
        }
        runningProduct = wideTimes(runningProduct, v);
    }
}

bool GeoMean::ratioMissing() const {
    for (int i : changedInputs) {
        if (std::fabs(inputs[i]->previous.toDouble()) < DataStructures::orderMargin) return true;
    }
    return false;
}

Value GeoMean::evaluate(bool full) {
    previous = current;
    if (full || mustRecompute || isZero(runningProduct) || manyChanged() || ratioMissing()) {
        multiplyOut(active.count, [this](int k) { return active.items[k]; });
    } else {
        bool zero = false;
        for (int i : changedInputs) {
            const Value& v = inputs[i]->current;
            if (isZero(v)) {
                runningProduct = Value(0LL, 0);
                zero = true;
                break;
            }
            runningProduct = wideTimes(runningProduct, v / inputs[i]->previous);
        }
        if (!zero) runningProduct = wideTimes(runningProduct, pendingFactor);
    }
    settle();
    if (!full) notifyDependents();
    return current;
}

Value GeoMean::evaluateFull() {
    previous = current;
    multiplyOut(static_cast<int>(inputs.size()), [this](int k) { return active.contains(k) ? k : -1; });
    settle();
    notifyDependents();
    return current;
}

void GeoMean::settle() {
    pendingFactor = Value(1LL, 0);
    mustRecompute = false;
    computeValue();
    changedInputs.clear();
}

void GeoMean::computeValue() {
    if (!runningProduct.isPositive()) {
        current = Value(0LL, 0);
        return;
    }
    const Value logarithm(std::log(runningProduct.toDouble()), runningProduct.undefined);
    const Value q = logarithm / Value(static_cast<double>(inputs.size()), 0);
    current = Value(std::exp(q.toDouble()), q.undefined);
}

void GeoMean::activate(int i) {
    if (!enlist(active, i)) return;
    const Value& v = inputs[i]->current;
    pendingFactor = wideTimes(pendingFactor, isZero(v) ? Value(0LL, 0) : v);
    schedule();
}

void GeoMean::deactivate(int i) {
    if (!delist(active, i)) return;
    const Value& v = inputs[i]->current;
    if (isZero(v)) mustRecompute = true;
    else pendingFactor /= v;
    schedule();
}

Value GeoMean::reduceFutures(const FutureValues& values) {
    Value s(0.0, 0);
    for (const Value& y : values.values) {
        const double x = y.toDouble();
        if (x < DataStructures::orderMargin) s += Value(-1 / DataStructures::valueTolerance, 1);
        else s += Value(std::log(x), y.undefined);
    }
    const Value q = s / Value(static_cast<double>(values.values.size()), 0);
    return Value(std::exp(q.toDouble()), q.undefined);
}

}  // namespace Vekton_Impl
