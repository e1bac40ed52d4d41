#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/function.h"
#include "structures/condition_rows.h"

namespace Vekton_Impl {

class DynamicCompositeTerm;

// What the copies of one interval condition in the scenario slots share:
// each copy gets the same rows with the same bounds in the same order
// (every dependent registers with the copy of each slot in turn), so the
// rows' bounds and their orders are kept once, and so are the rows
// themselves where they differ between the copies only by the slot
// (SlotRows). Which rows are active differs between the slots.
struct IntervalBounds {
    // Notes row r on [low, high], unless an earlier copy holds it.
    void take(int r, const DataStructures::Value& low, const DataStructures::Value& high);
    // Keeps the bounds of the first n rows alone (those some copy still holds).
    void keep(int n);
    // Orders the first n rows by each bound unless the orders cover exactly them.
    void order(int n);
    // Marks the stretches of equal (lows[k], highs[k]) along an order: where each entry's starts and ends.
    static void markStretches(const std::vector<double>& lows, const std::vector<double>& highs,
                              std::vector<int>& starts, std::vector<int>& ends);
    // Numbers the distinct intervals of the first n rows: rowInterval, the
    // intervals along the orders and intervalCount.
    void numberIntervals(int n);

    std::vector<DataStructures::Value> low;   // low bound of each row
    std::vector<DataStructures::Value> high;  // high bound of each row
    std::vector<int> lowOrder;                // rows by ascending low bound
    std::vector<int> highOrder;               // rows by ascending high bound
    // The bounds as doubles along the orders, for the sweeps: entry k of
    // lowOrder's row, its low and its high bound; the same of highOrder's.
    std::vector<double> lowAlongLow, highAlongLow, lowAlongHigh, highAlongHigh;
    // The stretches of rows with equal bounds along each order, which a
    // sweep passes or leaves whole: entry k of lowOrder's, where its
    // stretch ends (one past its last) and where it starts; the same of highOrder's.
    std::vector<int> lowStretchEnd, lowStretchStart, highStretchEnd, highStretchStart;
    // Rows with equal bounds are on and off together: the distinct
    // intervals numbered, each row's, and entry k of each order's.
    std::vector<int> rowInterval, intervalAlongLow, intervalAlongHigh;
    int intervalCount = 0;                    // distinct intervals among the ordered rows
    std::vector<int> passed;                  // scratch of a sweep, room for every row: the rows it switches one way, in order
    int ordered = -1;                         // rows the orders cover; -1: none
    SlotRows rows;                            // the copies' rows
};

// A condition on one term that keeps rows (dependent, input position, low,
// high) and keeps each row active while the term's value lies in the row's
// interval. The rows stand in two orders, by low and by high bound, with a
// sweep position in each for the value last seen, so a move of the value
// visits only the rows whose bounds lie between its old and new value.
//
// After each evaluation: lowOrder[0 .. lowSweep] are the rows whose low bound
// is at most the value, highOrder[highSweep ..] those whose high bound is at
// least it, and activeIntervals the intervals whose rows were given activate
// since: rows with equal bounds pass every test together, so they are on or
// off together, and a sweep passes a stretch of them whole. A row registered
// after the orders were built sets firstEvaluation again: the next
// evaluation rebuilds the orders over every row.
class IntervalConditional : public Function {
public:
    // Over [term]; no rows, no evaluation. `shared`: what the copies of one
    // condition in the scenario slots share, this one being the copy in
    // `slot`; else null (a condition alone).
    IntervalConditional(Env* env, Term* term, std::shared_ptr<IntervalBounds> shared = nullptr, int slot = 0);

    // Records a row for (dependent, position) on [low, high] and answers
    // whether the term's value lies in it (with the Value margin); an empty
    // interval, or one with a bound that is not a number, records nothing
    // and answers false.
    bool addDependent(DynamicCompositeTerm* dependent, int position, const DataStructures::Value& low,
                      const DataStructures::Value& high);
    // Builds the orders on the first evaluation or when the old or the new
    // value is not a number, else sweeps from the old to the new value
    // (`full` is not looked at). Returns the integer 0.
    DataStructures::Value evaluate(bool full) override;
    // Rebuilds the orders for the current value, giving every row one call,
    // then refreshes the dependents.
    DataStructures::Value evaluateFull() override;
    // Rebuilds the orders for the current value, giving every row one call:
    // the rows' states may not be those of the value last seen.
    void recompute() override;
    // The rows it switches.
    const ConditionRows* switchedRows() const override { return &rows; }
    // Switches row `row` on at its dependent.
    void activateRow(int row);
    // Switches row `row` off at its dependent.
    void deactivateRow(int row);
    // Tells every row's dependent to evaluate again.
    void refreshDependents();

    bool firstEvaluation = true;                       // the orders do not cover every row yet
    ConditionRows rows;                                // the registered rows
    std::shared_ptr<IntervalBounds> bounds;            // the rows' bounds and orders (their rows unused alone)
    // Intervals now active (their rows), a byte each, numbered as the bounds number them.
    std::vector<unsigned char> activeIntervals;
    int lowSweep = -1;                                 // last place in bounds->lowOrder with low <= value
    int highSweep = 0;                                 // first place in bounds->highOrder with high >= value

private:
    // Gives every row its state for the value x and builds both orders.
    void build(double x);
    // Moves the sweep positions from old to x, switching the rows passed.
    void sweep(double old, double x);
    // Switches the first `count` rows of the scratch `passed` on (`on`) or off, in order.
    void switchPassed(int count, bool on);
    // True when the rows of interval i are active.
    bool isActive(int i) const { return activeIntervals[static_cast<std::size_t>(i)] != 0; }
    // Notes the rows of interval i active (`on`) or inactive.
    void mark(int i, bool on) { activeIntervals[static_cast<std::size_t>(i)] = on ? 1 : 0; }
};

}  // namespace Vekton_Impl
