#pragma once

#include <vector>

#include "core/env_object.h"

namespace Vekton_Impl {

class DoubleSorting;
class ExtremeSorting;
class LongSorting;
class MutableData;
class Sorting;
class TermWrapper;

// The handle of a sorting: of the three pairs (sorting in the handle's
// environment, its copies in the scenario environment) exactly one is set.
// The accessors make new term handles over the outputs of that sorting and
// of its copies. Owns neither the sortings nor the handles it makes.
class SortingWrapper : public EnvObject {
public:
    // A handle over a partial sorting and its copies.
    SortingWrapper(Env* env, ExtremeSorting* main, std::vector<ExtremeSorting*> copies);
    // A handle over an integer sorting and its copies.
    SortingWrapper(Env* env, LongSorting* main, std::vector<LongSorting*> copies);
    // A handle over a real sorting and its copies.
    SortingWrapper(Env* env, DoubleSorting* main, std::vector<DoubleSorting*> copies);
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* env) override;

    // New handles of the sorted values, in sorted order.
    std::vector<TermWrapper*> get() const;
    // New handles of the input at each sorted position.
    std::vector<TermWrapper*> getPermutation() const;
    // New handles of the sorted position of each input.
    std::vector<TermWrapper*> getPermutationInverse() const;
    // A new handle of the sorted value at position i.
    TermWrapper* get(int i) const;
    // A new handle of the sorted position of input i.
    TermWrapper* getPosition(int i) const;
    // A new handle of the input at sorted position i.
    TermWrapper* getOriginalPosition(int i) const;

    ExtremeSorting* extreme = nullptr;             // the partial sorting, or null
    std::vector<ExtremeSorting*> extremeCopies;    // its copies
    LongSorting* longSorting = nullptr;            // the integer sorting, or null
    std::vector<LongSorting*> longCopies;          // its copies
    DoubleSorting* doubleSorting = nullptr;        // the real sorting, or null
    std::vector<DoubleSorting*> doubleCopies;      // its copies

private:
    using Outputs = std::vector<MutableData*> Sorting::*;
    // The sorting that is set (double, then integer, then partial).
    const Sorting* mainSorting() const;
    // Its copies, in slot order.
    std::vector<const Sorting*> copies() const;
    // A new handle of output i of one family; i outside the inputs is refused.
    TermWrapper* handle(Outputs outputs, int i) const;
    // New handles of every output of one family.
    std::vector<TermWrapper*> handles(Outputs outputs) const;
};

}  // namespace Vekton_Impl
