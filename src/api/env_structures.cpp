// Structured decisions and sortings of the facade: partitions and packings,
// permutations, convex combinations, the three sortings and the indicator of
// an item lying in a set. The implementation environment checks the
// contents of initial assignments; the facade checks handles and sizes.

#include <climits>
#include <iostream>
#include <stdexcept>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "engine/env.h"
#include "engine/build_scope.h"
#include "structures/convex_combination.h"
#include "structures/partition.h"

namespace Vekton {

namespace {

// The number of sets of a packing: one more than asked for, for the items left out.
int packingSets(int numberOfSets)
{
    // Adding one to INT_MAX would overflow a signed int, which is undefined, so that count is
    // refused first. Otherwise a request for 3 sets yields 4.
    if (numberOfSets == INT_MAX) throw std::runtime_error("Error in Partition Initialization!\nToo many sets\n");
    return numberOfSets + 1;
}

}  // namespace

// The result has one entry per term in the same order, with duplicates kept. Callers depend on
// this when position carries meaning, as in the rows of a matrix or the terms of a sorting.
std::vector<Vekton_Impl::TermWrapper*> Env::ownAll(const std::vector<Term>& terms) const
{
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(terms.size());
    for (const Term& t : terms) handles.push_back(own(t.ref()));
    return handles;
}

Partition Env::partition(int numberOfPartitions, int numberOfItems, const std::vector<int>& init)
{
    // The returned object carries link_ beside the wrapper, which ties it to this facade's
    // environment. The other structures are returned the same way.
    return Partition(modelEnv()->partition(numberOfPartitions, numberOfItems, init), link_);
}

Partition Env::partition(int numberOfPartitions, int numberOfItems)
{
    return Partition(modelEnv()->partition(numberOfPartitions, numberOfItems), link_);
}

Partition Env::packing(int numberOfSets, int numberOfItems, const std::vector<int>& init)
{
    // The environment is obtained in a statement of its own, so its check comes before packingSets
    // can throw.
    Vekton_Impl::Env* env = modelEnv();
    return Partition(env->partition(packingSets(numberOfSets), numberOfItems, init), link_);
}

Partition Env::packing(int numberOfSets, int numberOfItems)
{
    Vekton_Impl::Env* env = modelEnv();
    return Partition(env->partition(packingSets(numberOfSets), numberOfItems), link_);
}

Permutation Env::permutation(int numberOfPositions)
{
    // The empty braces stand for no initial order, so the size alone describes the permutation.
    // The overload below works the other way and takes the size from the list: 2, 0, 1 gives three
    // positions.
    return Permutation(modelEnv()->permutation(numberOfPositions, {}), link_);
}

Permutation Env::permutation(const std::vector<int>& init)
{
    return Permutation(modelEnv()->permutation(static_cast<int>(init.size()), init), link_);
}

ConvexCombination Env::convex_combination(int size)
{
    // The structure is built through build() on the environment instead of by a member of it. The
    // argument type, a size here and a list of values below, selects the constructor.
    return ConvexCombination(Vekton_Impl::build<Vekton_Impl::ConvexCombination>(*modelEnv(), size), link_);
}

ConvexCombination Env::convex_combination(const std::vector<double>& init)
{
    return ConvexCombination(Vekton_Impl::build<Vekton_Impl::ConvexCombination>(*modelEnv(), init), link_);
}

Sorting Env::int_sorting(const std::vector<Term>& terms)
{
    // The environment is checked before ownAll touches any term, so an ended environment is
    // noticed first in all three sortings.
    Vekton_Impl::Env* env = requireEnv();
    return Sorting(env->intSorting(ownAll(terms)), link_);
}

Sorting Env::float_sorting(const std::vector<Term>& terms)
{
    Vekton_Impl::Env* env = requireEnv();
    return Sorting(env->floatSorting(ownAll(terms)), link_);
}

Sorting Env::partial_sorting(const std::vector<Term>& terms, int topNumber, bool maximize)
{
    Vekton_Impl::Env* env = requireEnv();
    return Sorting(env->partialSorting(ownAll(terms), topNumber, maximize), link_);
}

Term Env::bool_(const Partition& partition, int item, int index)
{
    // An ended environment is answered with the empty term before the partition's handle is read.
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    Vekton_Impl::PartitionWrapper* wrapper = partition.live();
    // Wrappers are matched by the address of their environment. A mismatch ends the process and
    // does not throw, like the other indicators.
    if (wrapper->env != env)
        Vekton_Impl::fatalExit(std::cerr, "Bool operator on terms that do not share the same environment!\n");
    return made(env->bool_(wrapper, item, index));
}

}  // namespace Vekton
