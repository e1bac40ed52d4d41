#pragma once

#include <cstddef>
#include <vector>

#include "core/composite_term.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {

// Texts of the refusals of an index term.
inline constexpr const char* indexCountText = "Indexing Error: Number of indices does not match tensor dimensionality!\n";
inline constexpr const char* indexEmptyText = "Indexing Error: Cannot index a tensor without elements!\n";

// A term whose value is one element of an N-D array, chosen by one index
// term per dimension (inputs 0 to k-1, in axis order). Each evaluation
// applies the index rule to every index term: its number, rounded half away
// from zero, is the position on its axis; a position outside the axis (NaN
// and infinities included) selects 0, and an undefined index term selects 0
// and marks the result undefined. Between evaluations `currentIndex` holds
// the positions last used. The array is borrowed and never changes.
class IndexTerm : public CompositeTerm {
public:
    int dimensionCount;             // number of index terms, one per dimension
    std::vector<int> currentIndex;  // positions of the last evaluation
    std::vector<int> extents;       // the array's shape

protected:
    // Joins the index terms, carried to `layer` when that lies above theirs;
    // refuses a count other than the array's dimensions and an array
    // without elements before anything is registered.
    IndexTerm(Env* env, std::vector<Term*> indices, const std::vector<int>& shape, std::size_t elements, int layer);
    // Applies the index rule to every dimension; true when an index term is undefined.
    bool locate();
    // The end of every evaluation: the undefined mark, the changed inputs
    // cleared, and the dependents told unless full.
    DataStructures::Value finish(bool undefined, bool full);
};

// Index term over an array of terms: its value is a copy of the selected
// element term's value (kind and undefined mark included). The selected
// term is input k; the term is registered with it and with no other element,
// so only the element in use schedules it.
class GenIndexTensor : public IndexTerm {
public:
    // Over `array`, at least as deep as `depth` and on `layer`; deterministic
    // when the index terms are and `deterministic` holds.
    GenIndexTensor(Env* env, std::vector<Term*> indices, const NdArray<Term*>* array, bool deterministic, int depth,
                   int layer);
    // Selects the element, moving the registration when it changed; full
    // (construction only) makes the first one.
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;
    // The same as evaluate(false): the registration stays with the element.
    void refresh() override;
    // The selected element's input and registration follow the index.
    bool keepsItsLinks() const override { return false; }

    const NdArray<Term*>* array;  // the element terms read
};

// Index term over an array of constants of type T (bool, long long or
// double): its value is the selected constant, of T's kind.
template <class T>
class ConstGenIndex : public IndexTerm {
public:
    // Over the constant array.
    ConstGenIndex(Env* env, std::vector<Term*> indices, const NdArray<T>* array);
    // Reads the selected constant.
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;

    const NdArray<T>* array;  // the constants read
};

extern template class ConstGenIndex<bool>;
extern template class ConstGenIndex<long long>;
extern template class ConstGenIndex<double>;

}  // namespace Vekton_Impl
