/*
 * Keeps rows of dependents switched on while an input value lies inside their intervals.
 * IntervalBounds holds the bounds and two sorted orders of the rows and can be shared between
 * conditionals, while each conditional keeps its own sweep positions and active marks.
 * addDependent collects rows and forces a rebuild; build tests every row and sets the positions,
 * and later evaluations sweep over just the bounds between the old and new value. A sweep
 * therefore needs an earlier build over the same number of rows, and the input's previous value
 * must be the one last evaluated.
 */
#include "structures/interval_conditional.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <map>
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

// A row already held keeps its first bounds, so conditionals sharing them can each add the same
// row. A new r must equal the current count, since the append puts it there.
void IntervalBounds::take(int r, const Value& l, const Value& h) {
    if (r < static_cast<int>(low.size())) return;
    low.push_back(l);
    high.push_back(h);
}

// Orders built over more than n rows would name removed ones, so they are marked stale with -1;
// orders over n or fewer stay usable.
void IntervalBounds::keep(int n) {
    if (static_cast<int>(low.size()) <= n) return;
    low.resize(static_cast<std::size_t>(n));
    high.resize(static_cast<std::size_t>(n));
    if (ordered > n) ordered = -1;
}

// Sorts by draining two heaps: rows [5,6] and [1,9] give lowOrder 1, 0 and highOrder 0, 1.
// Comparing the count alone is enough because take only appends and keep resets the mark when it
// cuts into the ordered rows.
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
    lowAlongLow.clear();
    highAlongLow.clear();
    lowAlongHigh.clear();
    highAlongHigh.clear();
    for (int k = 0; k < n; ++k) {
        const auto r = static_cast<std::size_t>(lowOrder[static_cast<std::size_t>(k)]);
        const auto s = static_cast<std::size_t>(highOrder[static_cast<std::size_t>(k)]);
        lowAlongLow.push_back(low[r].toDouble());
        highAlongLow.push_back(high[r].toDouble());
        lowAlongHigh.push_back(low[s].toDouble());
        highAlongHigh.push_back(high[s].toDouble());
    }
    markStretches(lowAlongLow, highAlongLow, lowStretchStart, lowStretchEnd);
    markStretches(lowAlongHigh, highAlongHigh, highStretchStart, highStretchEnd);
    numberIntervals(n);
}

void IntervalBounds::numberIntervals(int n) {
    std::map<std::pair<double, double>, int> numbers;
    rowInterval.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // A repeated pair leaves the map unchanged and returns the earlier number: [0,1], [2,3],
        // [0,1] become 0, 1, 0 with intervalCount 2.
        const auto known = numbers.emplace(std::make_pair(low[i].toDouble(), high[i].toDouble()), numbers.size());
        rowInterval[i] = known.first->second;
    }
    intervalCount = static_cast<int>(numbers.size());
    intervalAlongLow.clear();
    intervalAlongHigh.clear();
    for (int k = 0; k < n; ++k) {
        intervalAlongLow.push_back(rowInterval[static_cast<std::size_t>(lowOrder[static_cast<std::size_t>(k)])]);
        intervalAlongHigh.push_back(rowInterval[static_cast<std::size_t>(highOrder[static_cast<std::size_t>(k)])]);
    }
}

// Gives each position the first position of its run of equal bounds and one past the last. Bounds
// [0,1], [0,1], [2,3] give starts 0, 0, 2 and ends 2, 2, 3; the second pass runs backwards because
// an end is known only from the right.
void IntervalBounds::markStretches(const std::vector<double>& lows, const std::vector<double>& highs,
                                   std::vector<int>& starts, std::vector<int>& ends) {
    const std::size_t n = lows.size();
    starts.resize(n);
    ends.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const bool continues = k > 0 && lows[k] == lows[k - 1] && highs[k] == highs[k - 1];
        starts[k] = continues ? starts[k - 1] : static_cast<int>(k);
    }
    for (std::size_t k = n; k-- > 0;) {
        const bool continues = k + 1 < n && starts[k + 1] == starts[k];
        ends[k] = continues ? ends[k + 1] : static_cast<int>(k) + 1;
    }
}

IntervalConditional::IntervalConditional(Env* env, Term* term, std::shared_ptr<IntervalBounds> shared, int slot)
    : Function(env, {term}) {
    if (shared == nullptr) {
        bounds = std::make_shared<IntervalBounds>();
        return;
    }
    // The aliasing pointer refers to the rows but owns the whole IntervalBounds, keeping it alive;
    // it must be made before shared is moved from.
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
    // The new row is in neither sorted order yet, so the next evaluation has to build.
    firstEvaluation = true;
    if (env != nullptr && rows.opensJournalRun(env->buildEpoch())) {
        // Removes everything from this row onward, so one entry can cover a run of additions. The
        // flag is restored only for a conditional that was built before the addition.
        env->recordUndo([this, row, wasBuilt] {
            rows.removeFrom(row);
            bounds->keep(rows.held());
            if (wasBuilt) firstEvaluation = false;
        });
    }
    const Value& v = inputs[0]->current;
    return !(v > high) && !(v < low);
}

// The result is a constant 0; the effect lies in the rows switched. Orders made for another row
// count force a build too, as the sweep positions would not fit them.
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

void IntervalConditional::recompute() {
    changedInputs.clear();
    build(inputs[0]->current.toDouble());
}

void IntervalConditional::activateRow(int row) { rows.activate(env, layer, row); }

void IntervalConditional::deactivateRow(int row) { rows.deactivate(env, layer, row); }

void IntervalConditional::refreshDependents() { rows.refresh(env, layer); }

void IntervalConditional::build(double x) {
    const int n = rows.size();
    bounds->order(n);
    activeIntervals.assign(static_cast<std::size_t>(bounds->intervalCount), 0);
    firstEvaluation = false;
    const std::vector<Value>& lowBounds = bounds->low;
    const std::vector<Value>& highBounds = bounds->high;
    const int* interval = bounds->rowInterval.data();
    for (int r = 0; r < n; ++r) {
        const double low = lowBounds[r].toDouble();
        const double high = highBounds[r].toDouble();
        if (x >= low && x <= high) {
            mark(interval[r], true);
            activateRow(r);
        } else {
            deactivateRow(r);
        }
    }
    // The list only grows, as conditionals sharing the bounds also share it. Room for n is enough
    // because each sweep loop passes a row at most once.
    if (bounds->passed.size() < static_cast<std::size_t>(n)) bounds->passed.resize(static_cast<std::size_t>(n));
    // lowSweep ends at the last place in lowOrder whose low bound is at most x, or -1; highSweep
    // at the first place in highOrder whose high bound is at least x, or n. With rows [0,5] and
    // [3,8], x = 4 gives 1 and 0, and x = 6 gives 1 and 1.
    lowSweep = -1;
    highSweep = n;
    for (int k = 0; k < n; ++k) {
        if (x >= lowBounds[bounds->lowOrder[k]].toDouble()) lowSweep = k;
        if (x <= highBounds[bounds->highOrder[k]].toDouble() && highSweep == n) highSweep = k;
    }
}

// With rows [0,5] and [3,8], moving from 4 to 6 passes the high bound 5 and switches off row 0
// alone; moving from 4 to 2 passes the low bound 3 and switches off row 1 alone.
void IntervalConditional::sweep(double old, double x) {
    const int* lowOrder = bounds->lowOrder.data();
    const int* highOrder = bounds->highOrder.data();
    const double* lowAlongLow = bounds->lowAlongLow.data();
    const double* highAlongLow = bounds->highAlongLow.data();
    const double* lowAlongHigh = bounds->lowAlongHigh.data();
    const double* highAlongHigh = bounds->highAlongHigh.data();
    const int* intervalAlongLow = bounds->intervalAlongLow.data();
    const int* intervalAlongHigh = bounds->intervalAlongHigh.data();
    const int n = static_cast<int>(bounds->lowOrder.size());
    // Each loop lists the rows it switches, all one way, in `passed` (room
    // for every row), and hands them on together in the order passed. The
    // sweep positions and the count move in locals, which the list cannot alias.
    int* passed = bounds->passed.data();
    int count = 0;
    int lowAt = lowSweep;
    int highAt = highSweep;
    // A stretch of rows with equal bounds meets each bound test as one row
    // does, and its rows are on or off together: it is tested once and
    // listed whole. The rows leaving were active as the loop began: one
    // interval may lie in two stretches of an order, so its rows are noted
    // off once the loop has listed them all.
    const int* lowStart = bounds->lowStretchStart.data();
    const int* lowEnd = bounds->lowStretchEnd.data();
    const int* highStart = bounds->highStretchStart.data();
    const int* highEnd = bounds->highStretchEnd.data();
    if (old > x) {
        const int lowFrom = lowAt;
        while (lowAt >= 0 && lowAlongLow[lowAt] > x) {
            const int start = lowStart[lowAt];
            // A jump can cross a whole interval: going from 10 to 2, row [3,8] was already off, so
            // its low bound is passed without listing it.
            if (isActive(intervalAlongLow[lowAt])) {
                std::reverse_copy(lowOrder + start, lowOrder + lowAt + 1, passed + count);
                count += lowAt + 1 - start;
            }
            lowAt = start - 1;
        }
        // With [3,5], [3,6], [3,5] in this order, unmarking inside the loop would make the last
        // stretch reached look inactive and leave its row on.
        for (int k = lowFrom; k > lowAt; k = lowStart[k] - 1) mark(intervalAlongLow[k], false);
        lowSweep = lowAt;
        switchPassed(count, false);
        count = 0;
        while (highAt > 0 && highAlongHigh[highAt - 1] >= x) {
            const int start = highStart[highAt - 1];
            if (lowAlongHigh[highAt - 1] <= x + sweepMargin) {
                mark(intervalAlongHigh[highAt - 1], true);
                std::reverse_copy(highOrder + start, highOrder + highAt, passed + count);
                count += highAt - start;
            }
            highAt = start;
        }
        highSweep = highAt;
        switchPassed(count, true);
    } else {
        while (lowAt + 1 < n && lowAlongLow[lowAt + 1] <= x) {
            const int end = lowEnd[lowAt + 1];
            // A row whose high bound lies just below x can still enter here; the second loop then
            // finds it active and switches it off, so entering must come first when moving up.
            if (x <= highAlongLow[lowAt + 1] + sweepMargin) {
                mark(intervalAlongLow[lowAt + 1], true);
                std::copy(lowOrder + lowAt + 1, lowOrder + end, passed + count);
                count += end - (lowAt + 1);
            }
            lowAt = end - 1;
        }
        lowSweep = lowAt;
        switchPassed(count, true);
        count = 0;
        const int highFrom = highAt;
        while (highAt < n && highAlongHigh[highAt] < x) {
            const int end = highEnd[highAt];
            if (isActive(intervalAlongHigh[highAt])) {
                std::copy(highOrder + highAt, highOrder + end, passed + count);
                count += end - highAt;
            }
            highAt = end;
        }
        for (int k = highFrom; k < highAt; k = highEnd[k]) mark(intervalAlongHigh[k], false);
        highSweep = highAt;
        switchPassed(count, false);
    }
}

// Reads the first count entries of the shared list, so it must run before the next loop refills
// it.
void IntervalConditional::switchPassed(int count, bool on) { rows.switchRows(env, layer, bounds->passed.data(), count, on); }

}  // namespace Vekton_Impl
