#pragma once

#include <memory>
#include <vector>

#include "core/collection.h"
#include "core/future_values.h"
#include "core/slot_reader.h"
#include "core/undefined_tally.h"
#include "ZORBELIB/index_set.h"

namespace Vekton_Impl {

// The share of the active value inputs that meet a threshold, a statistic
// over the futures: undefined while the threshold or any active value is.
// Input 0 is the threshold t, inputs 1..n the values. A value x meets t, by
// direction: positive when x does not rank below t, negative when it does
// not rank above t (value_order.h: a margin of 1e-7 when a double is
// involved, NaN below every number), 0 when |x - t| < valueTolerance. The
// count is kept incrementally; a threshold move, a switch of the threshold
// or more than a third of the inputs changed recount it.
class ThresholdIndex : public Collection {
public:
    // Every input active and registered; computes the first value.
    ThresholdIndex(Env* env, std::vector<Term*> inputs, int direction);
    // Over the threshold and every slot of a column of scenario slots (value
    // i + 1 slot i), registered once with the column; computes the first value.
    ThresholdIndex(Env* env, Term* threshold, SlotsOf values, int direction);

    // Recount when needed, else the pending switches and the changed values' crossings.
    DataStructures::Value evaluate(bool full) override;
    // Recount, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Switches input i on; a meeting value adds to the pending count.
    void activate(int i) override;
    // Switches input i off; a meeting value subtracts from the pending count.
    void deactivate(int i) override;

    // The share of the futures' values meeting the threshold: a long long
    // when the division is exact (0 or 1 for none or all), else a double;
    // undefined when the threshold or any value is.
    static DataStructures::Value reduceFutures(const DataStructures::Value& threshold, const FutureValues& values,
                                               int direction);
    // True when x meets t in the direction.
    static bool meets(const DataStructures::Value& x, const DataStructures::Value& t, int direction);

    Corrobane::IndexSet active;     // active positions, threshold included
    long long pendingMatches = 0;    // change of the count from switches since the last evaluation
    bool thresholdChanged = true;    // the threshold moved or was switched
    int direction = 0;               // sign picks >=, <= or equality
    long long matchCount = 0;        // active value positions meeting the threshold
    UndefinedTally undefinedValues;  // the undefined values among the active ones
    std::unique_ptr<SlotReader<1>> slots;  // where the values are the slots of a column: how it reads them

private:
    // A threshold change forces a recount.
    void noteChange(int i) override;
    // The update of evaluate by the changes `changes` (the change list or
    // ColumnChanges), reading the inputs through `in` (TermInputs or SlotsAsInputs).
    template <class Inputs, class Changes>
    void update(const Inputs& in, const Changes& changes, bool full);
    // Counts the active value positions that meet the threshold, reading them through `in`.
    template <class Inputs>
    void recount(const Inputs& in);
    // matchCount over the active value positions; long long 0 for none;
    // undefined while the threshold `t` or an active value is.
    DataStructures::Value share(const DataStructures::Value& t) const;
};

}  // namespace Vekton_Impl
