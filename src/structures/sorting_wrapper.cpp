/*
 * Turns the outputs of a sorting into term handles. A constructor fills one of three pairs and
 * registers the wrapper; each accessor names an output family by member pointer, which is read
 * first from the main sorting and then from its copies, so one path serves all three sorting
 * classes.
 */
#include "structures/sorting_wrapper.h"

#include <stdexcept>
#include <utility>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "structures/sorting_term.h"

namespace Vekton_Impl {

SortingWrapper::SortingWrapper(Env* e, ExtremeSorting* main, std::vector<ExtremeSorting*> c)
    : extreme(main), extremeCopies(std::move(c)) {
    setEnv(e);
}

SortingWrapper::SortingWrapper(Env* e, LongSorting* main, std::vector<LongSorting*> c)
    : longSorting(main), longCopies(std::move(c)) {
    setEnv(e);
}

SortingWrapper::SortingWrapper(Env* e, DoubleSorting* main, std::vector<DoubleSorting*> c)
    : doubleSorting(main), doubleCopies(std::move(c)) {
    setEnv(e);
}

void SortingWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

const Sorting* SortingWrapper::mainSorting() const {
    // The constructors leave the other two pointers null, so at most one test succeeds and extreme
    // is the fallback.
    if (doubleSorting != nullptr) return doubleSorting;
    if (longSorting != nullptr) return longSorting;
    return extreme;
}

std::vector<const Sorting*> SortingWrapper::copies() const {
    // The two iterators select the vector's range constructor, which converts each derived pointer
    // to its base.
    if (doubleSorting != nullptr) return {doubleCopies.begin(), doubleCopies.end()};
    if (longSorting != nullptr) return {longCopies.begin(), longCopies.end()};
    return {extremeCopies.begin(), extremeCopies.end()};
}

TermWrapper* SortingWrapper::handle(Outputs outputs, int i) const {
    const Sorting* main = mainSorting();
    // Only the main sorting's n is checked, yet i also indexes each copy, so copies need as many
    // inputs. Throwing before the allocation leaves no half-built handle.
    if (i < 0 || i >= main->n) throw std::runtime_error("Sorting accessed at a position outside its inputs!\n");
    auto* h = new TermWrapper(main->env);
    h->main = (main->*outputs)[static_cast<std::size_t>(i)];
    for (const Sorting* copy : copies()) h->scenarioTerms.push_back((copy->*outputs)[static_cast<std::size_t>(i)]);
    return h;
}

std::vector<TermWrapper*> SortingWrapper::handles(Outputs outputs) const {
    std::vector<TermWrapper*> result;
    for (int i = 0; i < mainSorting()->n; ++i) result.push_back(handle(outputs, i));
    return result;
}

std::vector<TermWrapper*> SortingWrapper::get() const { return handles(&Sorting::sortedValues); }

std::vector<TermWrapper*> SortingWrapper::getPermutation() const { return handles(&Sorting::permutation); }

std::vector<TermWrapper*> SortingWrapper::getPermutationInverse() const {
    return handles(&Sorting::inversePermutation);
}

TermWrapper* SortingWrapper::get(int i) const { return handle(&Sorting::sortedValues, i); }

// Inputs 30, 10, 20 sorted ascending give permutation 1, 2, 0 and inverse 2, 0, 1: input 0 has
// position 2, while position 0 holds input 1.
TermWrapper* SortingWrapper::getPosition(int i) const { return handle(&Sorting::inversePermutation, i); }

TermWrapper* SortingWrapper::getOriginalPosition(int i) const { return handle(&Sorting::permutation, i); }

}  // namespace Vekton_Impl
