/*
 * Keeps sorted views of the input terms and publishes, for each position, the value and the input
 * it came from, plus each input's position. The full sorting holds its keys in order and, after a
 * few changes, merges the re-sorted changed keys with the untouched rest. The extreme sorting
 * ranks only the leading k positions and skips sorting when a change cannot affect them. Both
 * evaluate fully once in their constructors, since the incremental paths rely on the order left by
 * the previous evaluation.
 */
#include "structures/sorting_term.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "ZORBELIB/sorting.h"
#include "core/mutable_data.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The value a sorting returns as its own.
const Value ownValue(false);

// x rounded half away from zero; NaN the smallest key, values beyond the
// 64-bit integers the nearest end.
long long roundedKey(double x) {
    // NaN fails both range tests below, and converting it to an integer would be undefined
    // behaviour.
    if (std::isnan(x)) return LLONG_MIN;
    const double r = std::round(x);
    // The lower end itself is a valid 64-bit integer and passes on to the cast, but the upper
    // bound is one more than LLONG_MAX, hence >= in the next test.
    if (r < -9223372036854775808.0) return LLONG_MIN;
    if (r >= 9223372036854775808.0) return LLONG_MAX;
    return static_cast<long long>(r);
}

// The sorted value of a key, undefined where the input it came from is.
Value keyValue(long long key, int undefined) { return Value(key, undefined); }
Value keyValue(double key, int undefined) { return Value(key, undefined); }

// The routines for each key type; the integer sorts use the sorting's buffers.
void sortKeys(int n, long long* keys, int* index, bool fill, Corrobane::LongSortBuffers& buffers) {
    Corrobane::sortLongsWithIndex(n, keys, index, fill, buffers);
}
void sortKeys(int n, double* keys, int* index, bool fill, Corrobane::LongSortBuffers&) {
    Corrobane::sortWithIndex(n, keys, index, fill);
}
void sortRun(int c, long long* keys, int* index, Corrobane::LongSortBuffers& buffers) {
    Corrobane::sortLongsWithIndex(c, keys, index, false, buffers);
}
void sortRun(int c, double* keys, int* index, Corrobane::LongSortBuffers&) {
    Corrobane::quickSortWithIndex(keys, 0, c - 1, index);
}
void mergeRuns(int n, const long long* keys, const int* index, int mid, long long* outKeys, int* outIndex) {
    Corrobane::mergeLongsWithIndex(n, keys, index, mid, outKeys, outIndex);
}
void mergeRuns(int n, const double* keys, const int* index, int mid, double* outKeys, int* outIndex) {
    Corrobane::mergeWithIndex(n, keys, index, mid, outKeys, outIndex);
}

// The inputs, once a front of k positions is known to hold one at least;
// checked before the sorting registers anywhere.
std::vector<Term*> withTopNumber(std::vector<Term*> inputs, int k) {
    if (k < 1)
        throw std::runtime_error(
            "Error when creating partial sorting: number of leading values must be at least 1!\n");
    return inputs;
}

}  // namespace

Sorting::Sorting(Env* e, std::vector<Term*> in) : Function(e, std::move(in)), n(static_cast<int>(inputs.size())) {
    for (auto* outputs : {&sortedValues, &permutation, &inversePermutation}) outputs->reserve(inputs.size());
    for (int i = 0; i < n; ++i) {
        for (auto* outputs : {&sortedValues, &permutation, &inversePermutation}) {
            auto* out = new MutableData(env, depth + 1, layer, Value(0LL, 0));
            out->deterministic = deterministic;
            outputs->push_back(out);
        }
    }
}

void Sorting::resultLeaves(std::vector<Term*>& leaves) const {
    appendLeaves(sortedValues, leaves);
    appendLeaves(permutation, leaves);
    appendLeaves(inversePermutation, leaves);
}

// Keeps the two index outputs inverse to each other: input 2 at position 0 writes permutation[0] =
// 2 and inversePermutation[2] = 0.
void Sorting::writePosition(int j, const Value& value, int input) {
    sortedValues[j]->setValue(value);
    permutation[j]->setValue(Value(static_cast<long long>(input), 0));
    inversePermutation[input]->setValue(Value(static_cast<long long>(j), 0));
}

template <class Key>
FullSorting<Key>::FullSorting(Env* e, std::vector<Term*> in)
    : Sorting(e, std::move(in)),
      keys(static_cast<std::size_t>(n)),
      order(static_cast<std::size_t>(n)),
      changedSet(n, false),
      runKeys(static_cast<std::size_t>(n)),
      runOrder(static_cast<std::size_t>(n)) {
    evaluateFull();
}

// Integer keys are rounded before sorting, so 2.5 and 3.2 both become 3 and tie; the published
// value is the rounded key too.
template <class Key>
Key FullSorting<Key>::keyOf(int i) const {
    const double x = inputs[i]->current.toDouble();
    if constexpr (std::is_same_v<Key, long long>) return roundedKey(x);
    else return x;
}

template <class Key>
void FullSorting<Key>::writeAll() {
    for (int j = 0; j < n; ++j) writePosition(j, keyValue(keys[j], inputs[order[j]]->current.undefined), order[j]);
}

template <class Key>
void FullSorting<Key>::sortAll() {
    // Keys are reloaded in input order, which discards the old sorted order; the sort then
    // rebuilds the index from scratch.
    for (int i = 0; i < n; ++i) keys[i] = keyOf(i);
    sortKeys(n, keys.data(), order.data(), true, buffers);
    writeAll();
}

template <class Key>
Value FullSorting<Key>::evaluateFull() {
    sortAll();
    changedInputs.clear();
    return ownValue;
}

// Example with keys 1, 3, 5, 8 and order 2, 0, 3, 1: input 0 changes from 3 to 9. The first run is
// key 9 with input 0, the second is 1, 5, 8 with inputs 2, 3, 1, and the merge gives 1, 5, 8, 9
// with order 2, 3, 1, 0.
template <class Key>
Value FullSorting<Key>::evaluate(bool full) {
    if (full || manyChanged()) return evaluateFull();
    changedSet.clear();
    int c = 0;
    for (int i : changedInputs) {
        // An input listed twice must enter the run once, or the two runs together would exceed n
        // entries.
        if (!changedSet.insert(i)) continue;
        runKeys[c] = keyOf(i);
        runOrder[c++] = i;
    }
    sortRun(c, runKeys.data(), runOrder.data(), buffers);
    int m = c;
    // Dropping the changed inputs from a sorted sequence leaves it sorted, so the second run needs
    // no sort of its own.
    for (int j = 0; j < n; ++j) {
        if (changedSet.contains(order[j])) continue;
        runKeys[m] = keys[j];
        runOrder[m++] = order[j];
    }
    // The first run ends at index c - 1. The merge reads the run buffers and writes keys and
    // order, which must be separate storage.
    mergeRuns(n, runKeys.data(), runOrder.data(), c - 1, keys.data(), order.data());
    writeAll();
    changedInputs.clear();
    return ownValue;
}

// The member templates are defined in this source file, so the two key types have to be
// instantiated here.
template class FullSorting<long long>;
template class FullSorting<double>;

ExtremeSorting::ExtremeSorting(Env* e, std::vector<Term*> in, int top, bool max)
    : Sorting(e, withTopNumber(std::move(in), top)),
      k(top),
      maximize(max),
      values(static_cast<std::size_t>(n)),
      order(static_cast<std::size_t>(n)),
      positionOf(static_cast<std::size_t>(n)) {
    evaluateFull();
}

// Swapping the arguments reverses the ranking for maximisation; in both directions a tie does not
// beat.
bool ExtremeSorting::beats(double x, double y) const {
    return maximize ? Corrobane::ranksBefore(y, x) : Corrobane::ranksBefore(x, y);
}

// With fresh false, values already holds the changed numbers at their old positions, and order
// still names their inputs, so both are rearranged together without reading the inputs again.
void ExtremeSorting::sortAll(bool fresh) {
    if (fresh)
        for (int i = 0; i < n; ++i) values[i] = inputs[i]->current.toDouble();
    if (maximize) Corrobane::partialSortWithIndexDescending(n, values.data(), order.data(), k, fresh);
    else Corrobane::partialSortWithIndex(n, values.data(), order.data(), k, fresh);
    for (int j = 0; j < n; ++j) {
        writePosition(j, keyValue(values[j], inputs[order[j]]->current.undefined), order[j]);
        // evaluate() finds a changed input's slot through this map, so it has to follow each
        // reordering.
        positionOf[order[j]] = j;
    }
}

Value ExtremeSorting::evaluateFull() {
    sortAll(true);
    changedInputs.clear();
    return ownValue;
}

Value ExtremeSorting::evaluate(bool full) {
    if (full || changedInputs.size() > 2) return evaluateFull();
    // With k >= n every position is in the front, so every change re-sorts.
    const double kth = k <= n ? values[k - 1] : 0;
    bool resort = false;
    for (int i : changedInputs) {
        const int p = positionOf[i];
        const double x = inputs[i]->current.toDouble();
        // A change inside the front may push its input out, and one behind it matters only if it
        // beats the k-th value. Minimising with k = 2 and values 1, 4, 9, 6, changing 9 to 5 keeps
        // the order, but changing 9 to 3 forces a sort.
        resort = resort || p < k || beats(x, kth);
        values[p] = x;
    }
    // Each output is set at most once per evaluation: a second setting would
    // overwrite the previous value its dependents are about to read.
    if (resort) {
        sortAll(false);
    } else {
        // No input moved, so both index outputs stay valid and only the values shown behind the
        // front may need writing.
        for (int i : changedInputs) {
            const int p = positionOf[i];
            const Value& shown = sortedValues[p]->current;
            const int undefined = inputs[i]->current.undefined;
            if (!Corrobane::ranksEqual(shown.toDouble(), values[p]) || shown.undefined != undefined)
                sortedValues[p]->setValue(keyValue(values[p], undefined));
        }
    }
    changedInputs.clear();
    return ownValue;
}

}  // namespace Vekton_Impl
