#pragma once

#include <vector>

#include "ZORBELIB/index_set.h"
#include "ZORBELIB/sorting.h"
#include "core/function.h"
#include "core/value.h"

namespace Vekton_Impl {

class MutableData;

// The outputs every sorting of n inputs writes: for each sorted position j
// its value (undefined where that input's value is) and the input standing
// there, and for each input i its sorted position. Inputs are ranked as
// value_order.h says: an undefined value by the number it holds, NaN first.
// Outputs are leaves one level below the sorting; each is set
// only through MutableData::setValue, so only outputs that moved tell their
// dependents. A sorting has no value of its own: evaluate returns false.
class Sorting : public Function {
public:
    // Registers with every input and makes the 3n outputs, interleaved by
    // position, as the 64-bit integer 0; they vary between futures when an
    // input does.
    Sorting(Env* env, std::vector<Term*> inputs);
    // The 3n outputs.
    void resultLeaves(std::vector<Term*>& leaves) const override;

    int n;                                    // number of inputs
    std::vector<MutableData*> sortedValues;   // value at each sorted position
    std::vector<MutableData*> permutation;    // input at each sorted position
    std::vector<MutableData*> inversePermutation;  // sorted position of each input

protected:
    // Writes position j: its value, its input and that input's position.
    void writePosition(int j, const DataStructures::Value& value, int input);
};

// A full sort of the inputs by their keys (the value rounded to a 64-bit
// integer, or the double itself). Between evaluations keys and order hold
// the keys ascending with their inputs and the outputs show them. A few
// changed inputs are re-sorted alone and merged with the unchanged order,
// changed keys first among equals; more than a third changed sorts all.
template <class Key>
class FullSorting : public Sorting {
public:
    // Registers with the inputs and sorts them.
    FullSorting(Env* env, std::vector<Term*> inputs);

    // Merges the changed inputs into the order, or sorts all when full or
    // when more than a third changed; returns false.
    DataStructures::Value evaluate(bool full) override;
    // Sorts all inputs and forgets the changes; returns false.
    DataStructures::Value evaluateFull() override;
    // Reads every key and sorts them, then writes every output.
    void sortAll();

    std::vector<Key> keys;          // keys in sorted order
    std::vector<int> order;         // input of each sorted key
    Corrobane::IndexSet changedSet;  // inputs changed in the running evaluation

private:
    // The key of input i now.
    Key keyOf(int i) const;
    // Writes every output from keys and order.
    void writeAll();

    std::vector<Key> runKeys;   // scratch: changed keys, then unchanged ones
    std::vector<int> runOrder;  // their inputs
    Corrobane::LongSortBuffers buffers;  // scratch of the integer sorts
};

// Sorting by the value rounded half away from zero to a 64-bit integer; NaN
// sorts first, values beyond the integers at the matching end. Draws no
// random numbers.
class LongSorting : public FullSorting<long long> {
public:
    using FullSorting::FullSorting;
};

// Sorting by the value as a double, NaN first; sorts of more than 11 keys
// draw their pivots from the process's random engine.
class DoubleSorting : public FullSorting<double> {
public:
    using FullSorting::FullSorting;
};

// The k smallest inputs (the k largest with maximize) in order at the
// front, the others behind them in the order the partial sort left them.
// Between evaluations values and order hold that arrangement, positionOf
// its inverse, and the outputs show it. Up to two changed inputs that lie
// behind the front and do not beat the k-th value strictly only update their
// own position; anything else re-sorts the arrangement. Either way each
// output is set at most once per evaluation.
class ExtremeSorting : public Sorting {
public:
    // Registers with the inputs and sorts them; k below 1 is refused.
    ExtremeSorting(Env* env, std::vector<Term*> inputs, int k, bool maximize);

    // Updates in place or re-sorts the arrangement; full or more than two
    // changes sort afresh; returns false.
    DataStructures::Value evaluate(bool full) override;
    // Sorts afresh and forgets the changes; returns false.
    DataStructures::Value evaluateFull() override;
    // Partial sort: afresh from the inputs, or of the current arrangement;
    // then writes every output.
    void sortAll(bool fresh);

    int k;                        // number of ordered leading positions
    bool maximize;                // the front holds the largest values
    std::vector<double> values;   // the arrangement
    std::vector<int> order;       // input at each arrangement position
    std::vector<int> positionOf;  // arrangement position of each input

private:
    // True when x comes strictly before y in the front's order (NaN is the smallest).
    bool beats(double x, double y) const;
};

}  // namespace Vekton_Impl
