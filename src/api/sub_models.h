#pragma once

#include <utility>
#include <vector>

#include "api/env_link.h"
#include "api/term.h"

namespace Vekton_Impl {
class ConvexCombination;
class EfficientPermutationWrapper;
class PartitionWrapper;
class SortingWrapper;
}  // namespace Vekton_Impl

namespace Vekton {

// What every sub-model handle is: a pointer to an implementation object
// owned by an environment, with the link of that environment. Copied by
// value; owns nothing. Every accessor refuses a handle whose environment
// was ended ("Environment has been ended!\n") and an index outside the
// list it reads, before anything is made.
template <class Wrapper>
class SubModel {
public:
    // A handle of nothing (never given to Python).
    SubModel() = default;
    // A handle of `wrapper`, made by the environment behind `link`.
    SubModel(Wrapper* wrapper, Vekton_Impl::EnvLinkPtr link) : wrapper_(wrapper), link_(std::move(link)) {}

    // The object without any check.
    Wrapper* raw() const { return wrapper_; }
    // The link of the environment that made the object.
    const Vekton_Impl::EnvLinkPtr& link() const { return link_; }
    // The object; throws "Environment has been ended!\n" once its environment was ended.
    Wrapper* live() const;

protected:
    // Public handles of term handles of the object's environment.
    std::vector<Term> terms(const std::vector<Vekton_Impl::TermWrapper*>& handles) const;
    // Entry i of a list of term handles; an index outside the list is refused.
    Term entry(const std::vector<Vekton_Impl::TermWrapper*>& handles, int i) const;

private:
    Wrapper* wrapper_ = nullptr;
    Vekton_Impl::EnvLinkPtr link_;
};

// Refuses an index outside [0, size).
void checkIndex(int i, std::size_t size);

// A permutation: its position variables (the element at each position),
// its element terms (the position of each element) and its decision
// variables. The accessors return the stored handles: the same every call.
class Permutation : public SubModel<Vekton_Impl::EfficientPermutationWrapper> {
public:
    using SubModel::SubModel;
    // The element at each position.
    std::vector<Term> get_permutation() const;
    // The element at position i.
    Term get_permutation(int i) const;
    // The position of each element.
    std::vector<Term> get_permutation_inverse() const;
    // The position of element i.
    Term get_permutation_inverse(int i) const;
    // The decision variables (the position variables; none for one position).
    std::vector<Term> get_variables() const;
    // Decision variable i.
    Term get_variable(int i) const;
};

// A convex combination: weight terms that are never negative and sum to 1,
// and the decision variables behind them. Accessors return stored handles.
class ConvexCombination : public SubModel<Vekton_Impl::ConvexCombination> {
public:
    using SubModel::SubModel;
    // The weights.
    std::vector<Term> get_combination() const;
    // Weight i.
    Term get_combination(int i) const;
    // The decision variables behind the weights.
    std::vector<Term> get_variables() const;
    // Decision variable i.
    Term get_variable(int i) const;
};

// A partition of items into sets: one decision variable per item holding its
// set. Every call makes new handles of the same item variables.
class Partition : public SubModel<Vekton_Impl::PartitionWrapper> {
public:
    using SubModel::SubModel;
    // New handles of the item variables, in item order.
    std::vector<Term> get_variables() const;
    // A new handle of the variable of item i.
    Term get_variable(int i) const;
};

// A full or partial sorting: its sorted values, for each sorted position the
// input there, for each input its sorted position. Every call makes new
// handles of the same output terms.
class Sorting : public SubModel<Vekton_Impl::SortingWrapper> {
public:
    using SubModel::SubModel;
    // The sorted values, in sorted order.
    std::vector<Term> get() const;
    // The sorted value at position i.
    Term get(int i) const;
    // For each sorted position, the input position of the value there.
    std::vector<Term> get_permutation() const;
    // For each input, its sorted position.
    std::vector<Term> get_permutation_inverse() const;
    // The sorted position of input i.
    Term get_position(int i) const;
    // The input position of the value at sorted position i.
    Term get_original_position(int i) const;
};

}  // namespace Vekton
