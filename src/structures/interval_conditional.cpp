#include "structures/interval_conditional.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "ZORBELIB/indexed_heap.h"
#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The activation tests of a sweep accept a value this far outside a bound.
constexpr double sweepMargin = 1e-7;

}  // namespace

void IntervalBounds::take(int r, const Value& l, const Value& h) {
    if (r < static_cast<int>(low.size())) return;
    low.push_back(l);
    high.push_back(h);
}

void IntervalBounds::keep(int n) {
    if (static_cast<int>(low.size()) <= n) return;
    low.resize(static_cast<std::size_t>(n));
    high.resize(static_cast<std::size_t>(n));
    if (ordered > n) ordered = -1;
}

void IntervalBounds::order(int n) {
    if (ordered == n) return;
    ordered = n;
    lowOrder.clear();
    highOrder.clear();
    Corrobane::IndexedHeap byLow(n > 0 ? n : 1);
    Corrobane::IndexedHeap byHigh(n > 0 ? n : 1);
    for (int r = 0; r < n; ++r) {
        byLow.push(r, low[static_cast<std::size_t>(r)].toDouble());
        byHigh.push(r, high[static_cast<std::size_t>(r)].toDouble());
    }
    for (int k = 0; k < n; ++k) {
        lowOrder.push_back(byLow.minId());
        highOrder.push_back(byHigh.minId());
        byLow.pop();
        byHigh.pop();
    }
}

IntervalConditional::IntervalConditional(Env* env, Term* term, std::shared_ptr<IntervalBounds> shared, int slot)
    : Function(env, {term}) {
    if (shared == nullptr) {
        bounds = std::make_shared<IntervalBounds>();
        return;
    }
    rows.share(std::shared_ptr<SlotRows>(shared, &shared->rows), slot);
    bounds = std::move(shared);
}

bool IntervalConditional::addDependent(DynamicCompositeTerm* dependent, int position, const Value& low,
                                       const Value& high) {
    // A bound that is not a number makes the interval empty: it would
    // corrupt the sorted orders.
    if (high < low || std::isnan(low.toDouble()) || std::isnan(high.toDouble())) return false;
    const int row = rows.add(dependent, position);
    bounds->take(row, low, high);
    const bool wasBuilt = !firstEvaluation;
    firstEvaluation = true;
    if (env != nullptr && rows.opensJournalRun(env->buildEpoch())) {
        env->recordUndo([this, row, wasBuilt] {
            rows.removeFrom(row);
            bounds->keep(rows.held());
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
    if (firstEvaluation || std::isnan(x) || std::isnan(old) || bounds->ordered != rows.size()) build(x);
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
    activeRows.assign(static_cast<std::size_t>((n + 63) / 64), 0);
    firstEvaluation = false;
    const std::vector<Value>& lowBounds = bounds->low;
    const std::vector<Value>& highBounds = bounds->high;
    for (int r = 0; r < n; ++r) {
        const double low = lowBounds[r].toDouble();
        const double high = highBounds[r].toDouble();
        if (x >= low && x <= high) {
            markActive(r);
            activateRow(r);
        } else {
            deactivateRow(r);
        }
    }
    bounds->order(n);
    bounds->passed.reserve(static_cast<std::size_t>(n));
    lowSweep = -1;
    highSweep = n;
    for (int k = 0; k < n; ++k) {
        if (x >= lowBounds[bounds->lowOrder[k]].toDouble()) lowSweep = k;
        if (x <= highBounds[bounds->highOrder[k]].toDouble() && highSweep == n) highSweep = k;
    }
}

void IntervalConditional::sweep(double old, double x) {
    const std::vector<Value>& lowBounds = bounds->low;
    const std::vector<Value>& highBounds = bounds->high;
    const std::vector<int>& lowOrder = bounds->lowOrder;
    const std::vector<int>& highOrder = bounds->highOrder;
    const int n = static_cast<int>(lowOrder.size());
    // Each loop switches its rows one way: they are handed on together, in the order passed.
    std::vector<int>& passed = bounds->passed;
    passed.clear();
    if (old > x) {
        for (int k = lowSweep; k >= 0; --k) {
            const int r = lowOrder[k];
            if (lowBounds[r].toDouble() <= x) break;
            if (unmarkActive(r)) passed.push_back(r);
            lowSweep = k - 1;
        }
        switchPassed(false);
        for (int k = highSweep - 1; k >= 0; --k) {
            const int s = highOrder[k];
            if (highBounds[s].toDouble() < x) break;
            if (lowBounds[s].toDouble() <= x + sweepMargin) {
                passed.push_back(s);
                markActive(s);
            }
            highSweep = k;
        }
        switchPassed(true);
    } else {
        for (int k = lowSweep + 1; k < n; ++k) {
            const int r = lowOrder[k];
            if (lowBounds[r].toDouble() > x) break;
            if (x <= highBounds[r].toDouble() + sweepMargin) {
                passed.push_back(r);
                markActive(r);
            }
            lowSweep = k;
        }
        switchPassed(true);
        for (int k = highSweep; k < n; ++k) {
            const int s = highOrder[k];
            if (highBounds[s].toDouble() >= x) break;
            if (unmarkActive(s)) passed.push_back(s);
            highSweep = k + 1;
        }
        switchPassed(false);
    }
}

void IntervalConditional::switchPassed(bool on) {
    std::vector<int>& passed = bounds->passed;
    rows.switchRows(env, layer, passed.data(), static_cast<int>(passed.size()), on);
    passed.clear();
}

void IntervalConditional::markActive(int r) {
    activeRows[static_cast<std::size_t>(r) >> 6] |= std::uint64_t{1} << (r & 63);
}

bool IntervalConditional::unmarkActive(int r) {
    std::uint64_t& word = activeRows[static_cast<std::size_t>(r) >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (r & 63);
    const bool was = (word & bit) != 0;
    word &= ~bit;
    return was;
}

}  // namespace Vekton_Impl
