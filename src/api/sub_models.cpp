/*
 * Turns the engine's sub-model objects into public term handles. Accessors first obtain the object
 * through a check that its environment still lives, then wrap one stored or newly made term
 * handle, or a whole list, together with the same environment link. That shared link lets the
 * resulting terms notice the end of the environment too. Most index checks go through one bounds
 * helper; the sorting accessors give their index to the wrapper.
 */
#include "api/sub_models.h"

#include <stdexcept>

#include "api/term_wrapper.h"
#include "structures/canvas.h"
#include "structures/convex_combination.h"
#include "structures/partition.h"
#include "structures/permutation_wrapper.h"
#include "structures/sorting_wrapper.h"

namespace Vekton {

void checkIndex(int i, std::size_t size)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned value. With
    // size 3 the indices 0 to 2 pass; with size 0 none does.
    if (i < 0 || static_cast<std::size_t>(i) >= size) throw std::runtime_error("Index out of range!\n");
}

template <class Wrapper>
Wrapper* SubModel<Wrapper>::live() const
{
    // A default-constructed handle has no link and is refused with the same text as one whose
    // environment has ended.
    if (!link_ || link_->env == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
    return wrapper_;
}

template <class Wrapper>
std::vector<Term> SubModel<Wrapper>::terms(const std::vector<Vekton_Impl::TermWrapper*>& handles) const
{
    std::vector<Term> result;
    result.reserve(handles.size());
    for (Vekton_Impl::TermWrapper* h : handles) result.emplace_back(h, link_);
    return result;
}

template <class Wrapper>
Term SubModel<Wrapper>::entry(const std::vector<Vekton_Impl::TermWrapper*>& handles, int i) const
{
    checkIndex(i, handles.size());
    return Term(handles[static_cast<std::size_t>(i)], link_);
}

// The member templates are defined in this source file, so other translation units link against
// these instantiations; a further wrapper type needs its own line here.
template class SubModel<Vekton_Impl::EfficientPermutationWrapper>;
template class SubModel<Vekton_Impl::ConvexCombination>;
template class SubModel<Vekton_Impl::PartitionWrapper>;
template class SubModel<Vekton_Impl::SortingWrapper>;
template class SubModel<Vekton_Impl::CanvasWrapper>;

std::vector<Term> Permutation::get_permutation() const { return terms(live()->permutation); }

// live() runs while the arguments are evaluated, so an ended environment is reported before a bad
// index.
Term Permutation::get_permutation(int i) const { return entry(live()->permutation, i); }

std::vector<Term> Permutation::get_permutation_inverse() const { return terms(live()->inverse); }

Term Permutation::get_permutation_inverse(int i) const { return entry(live()->inverse, i); }

std::vector<Term> Permutation::get_variables() const { return terms(live()->variables); }

Term Permutation::get_variable(int i) const { return entry(live()->variables, i); }

std::vector<Term> ConvexCombination::get_combination() const { return terms(live()->weights); }

Term ConvexCombination::get_combination(int i) const { return entry(live()->weights, i); }

std::vector<Term> ConvexCombination::get_variables() const { return terms(live()->variables); }

Term ConvexCombination::get_variable(int i) const { return entry(live()->variables, i); }

std::vector<Term> Partition::get_variables() const { return terms(live()->getVariables()); }

Term Partition::get_variable(int i) const
{
    // Checked against the item count first, because getVariables() makes new handles on each call
    // and a refused index should leave none behind. live() has already passed here, so raw()
    // suffices below.
    checkIndex(i, live()->main->itemVariables.size());
    return entry(raw()->getVariables(), i);
}

std::vector<Term> Sorting::get() const { return terms(live()->get()); }

// Asks the wrapper for a single handle instead of building the whole list and picking from it.
Term Sorting::get(int i) const { return Term(live()->get(i), link()); }

std::vector<Term> Sorting::get_permutation() const { return terms(live()->getPermutation()); }

std::vector<Term> Sorting::get_permutation_inverse() const { return terms(live()->getPermutationInverse()); }

Term Sorting::get_position(int i) const { return Term(live()->getPosition(i), link()); }

Term Sorting::get_original_position(int i) const { return Term(live()->getOriginalPosition(i), link()); }

}  // namespace Vekton
