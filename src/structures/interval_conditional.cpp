#include "structures/interval_conditional.h"

#include <cmath>

#include "ZORBELIB/indexed_heap.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The activation tests of a sweep accept a value this far outside a bound.
constexpr double sweepMargin = 1e-7;

}  // namespace

IntervalConditional::IntervalConditional(Env* env, Term* term) : Function(env, {term}) {}

bool IntervalConditional::addDependent(DynamicCompositeTerm* dependent, int position, const Value& low,
                                       const Value& high) {
    // A bound that is not a number makes the interval empty: it would
    // corrupt the sorted orders.
    if (high < low || std::isnan(low.toDouble()) || std::isnan(high.toDouble())) return false;
    rows.add(dependent, position);
    lowBounds.push_back(low);
    highBounds.push_back(high);
    const bool wasBuilt = !firstEvaluation;
    firstEvaluation = true;
    if (env != nullptr) {
        env->recordUndo([this, wasBuilt] {
            rows.removeLast();
            lowBounds.pop_back();
            highBounds.pop_back();
            if (wasBuilt) firstEvaluation = false;
        });
    }
    const Value& v = inputs[0]->current;
    return !(v > high) && !(v < low);
}

Value IntervalConditional::evaluate(bool) {
    changedInputs.clear();
    const double x = inputs[0]->current.toDouble();
    const double old = inputs[0]->previous.toDouble();
    // No sweep position stands for a value that is not a number: a move
    // from or to one rebuilds (every row then lies outside).
    if (firstEvaluation || std::isnan(x) || std::isnan(old)) build(x);
    else sweep(old, x);
    return Value(0LL, 0);
}

Value IntervalConditional::evaluateFull() {
    changedInputs.clear();
    build(inputs[0]->current.toDouble());
    refreshDependents();
    return Value(0LL, 0);
}

void IntervalConditional::activateRow(int row) { rows.activate(env, layer, row); }

void IntervalConditional::deactivateRow(int row) { rows.deactivate(env, layer, row); }

void IntervalConditional::refreshDependents() { rows.refresh(env, layer); }

void IntervalConditional::build(double x) {
    const int n = rows.size();
    if (!activeRows || activeRows->capacity < n) activeRows = std::make_unique<Corrobane::IndexSet>(n, false);
    else activeRows->clear();
    firstEvaluation = false;
    lowOrder.clear();
    highOrder.clear();

    Corrobane::IndexedHeap byLow(n > 0 ? n : 1);
    Corrobane::IndexedHeap byHigh(n > 0 ? n : 1);
    for (int r = 0; r < n; ++r) {
        const double low = lowBounds[r].toDouble();
        const double high = highBounds[r].toDouble();
        byLow.push(r, low);
        byHigh.push(r, high);
        if (x >= low && x <= high) {
            activeRows->insert(r);
            activateRow(r);
        } else {
            deactivateRow(r);
        }
    }
    lowSweep = -1;
    highSweep = n;
    for (int k = 0; k < n; ++k) {
        if (x >= byLow.minKey()) lowSweep = k;
        if (x <= byHigh.minKey() && highSweep == n) highSweep = k;
        lowOrder.push_back(byLow.minId());
        highOrder.push_back(byHigh.minId());
        byLow.pop();
        byHigh.pop();
    }
}

void IntervalConditional::sweep(double old, double x) {
    const int n = static_cast<int>(lowOrder.size());
    if (old > x) {
        for (int k = lowSweep; k >= 0; --k) {
            const int r = lowOrder[k];
            if (lowBounds[r].toDouble() <= x) break;
            if (activeRows->erase(r)) deactivateRow(r);
            lowSweep = k - 1;
        }
        for (int k = highSweep - 1; k >= 0; --k) {
            const int s = highOrder[k];
            if (highBounds[s].toDouble() < x) break;
            if (lowBounds[s].toDouble() <= x + sweepMargin) {
                activateRow(s);
                activeRows->insert(s);
            }
            highSweep = k;
        }
    } else {
        for (int k = lowSweep + 1; k < n; ++k) {
            const int r = lowOrder[k];
            if (lowBounds[r].toDouble() > x) break;
            if (x <= highBounds[r].toDouble() + sweepMargin) {
                activateRow(r);
                activeRows->insert(r);
            }
            lowSweep = k;
        }
        for (int k = highSweep; k < n; ++k) {
            const int s = highOrder[k];
            if (highBounds[s].toDouble() >= x) break;
            if (activeRows->erase(s)) deactivateRow(s);
            highSweep = k + 1;
        }
    }
}

}  // namespace Vekton_Impl
