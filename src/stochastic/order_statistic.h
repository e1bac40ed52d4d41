#pragma once

#include <memory>
#include <vector>

#include "core/composite_term.h"
#include "core/future_values.h"
#include "core/slot_reader.h"
#include "core/undefined_tally.h"

namespace Vekton_Impl {

class MutableData;

// An order statistic of the value inputs 1..n (n >= 1), selected by input 0
// rounded half away from zero and limited to 0..n-1: with Tail false the
// value at that place counted from the smallest (from the largest when
// `largest`), with Tail true the mean of the values up to that place, where
// a place of 0 or below is taken as 1 (the conditional value at risk). The
// companion `position` holds the input position (0-based among the values)
// of the selected or cut-off value; it varies between futures when the
// statistic does. Values are ranked as value_order.h says; the statistic is
// undefined where it takes an undefined value (the one selected, one
// averaged) or an undefined selector, and the position where the selector
// is. A statistic over the futures (`overFutures`) is undefined while any
// value is. The plain statistic skips the selection when at most four
// inputs changed and, in balance, none crossed the selected value; the tail
// mean selects on every evaluation.
template <bool Tail>
class OrderStatistic : public CompositeTerm {
public:
    // Registers with the inputs, makes `position` and computes the first value.
    OrderStatistic(Env* env, std::vector<Term*> inputs, bool largest, bool overFutures = false);
    // Over the selector and every slot of a column of scenario slots (value
    // i + 1 slot i), registered once with the column; makes `position` and
    // computes the first value.
    OrderStatistic(Env* env, Term* selector, SlotsOf values, bool largest, bool overFutures = false);

    // The selection when it may have moved; tells the dependents unless full.
    DataStructures::Value evaluate(bool full) override;
    // The selection, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // An evaluation sets `position`, which tells its own consumers: only while it has none
    // does the evaluation tell no one but this term's consumers.
    bool keepsItsLinks() const override;
    // Its `position`.
    void resultLeaves(std::vector<Term*>& leaves) const override;

    // The statistic of place k over the futures' values, undefined when any is.
    static DataStructures::Value reduceFutures(int k, const FutureValues& values, int largest);

    int valueCount = 0;            // n
    std::vector<double> scratch;   // the values copied for a selection
    std::vector<int> order;        // input positions travelling with scratch
    MutableData* position = nullptr;  // companion: position of the selected value
    int lastPosition = 0;          // position chosen by the last selection
    bool largest = false;          // count from the largest values
    bool pickedUndefined = false;  // the last selection took an undefined value or selector
    std::unique_ptr<SlotReader<1>> slots;  // where the values are the slots of a column: how it reads them
    std::unique_ptr<UndefinedTally> undefinedValues;  // over the futures: the undefined values by input

private:
    // The selection when `full` or when the changes `changes` (the change
    // list or ColumnChanges) may have moved it, reading the inputs through
    // `in` (TermInputs or SlotsAsInputs); true when it ran.
    template <class Inputs, class Changes>
    bool update(const Inputs& in, const Changes& changes, bool full);
    // Where the selection stands: over the futures, notes the changed
    // values' flags; true when the statistic's flag moved.
    template <class Inputs, class Changes>
    bool keepSelection(const Inputs& in, const Changes& changes);
    // True when the changes may have moved the selected value.
    template <class Inputs, class Changes>
    bool selectionMayMove(const Inputs& in, const Changes& changes) const;
    // Runs the selection over the inputs read through `in` and stores value, position and lastPosition.
    template <class Inputs>
    void select(const Inputs& in);
    // The flag of the statistic: the selection's, or any value's over the futures.
    int undefinedFlag() const { return pickedUndefined || (undefinedValues && undefinedValues->any()) ? 1 : 0; }
};

// The value at a place in sorted order.
using IthValue = OrderStatistic<false>;
// The mean of the values up to a place in sorted order.
using CVAR = OrderStatistic<true>;

}  // namespace Vekton_Impl
