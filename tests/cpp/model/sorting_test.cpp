/*
 * Sorts handles through the environment and checks the resulting wrapper, its outputs and its
 * scenario copies. Depending on the factory, the wrapper carries one of three kinds of sorting
 * together with the matching list of copies: one copy when the inputs are deterministic, one per
 * slot when an input is random. Its accessors wrap output terms that already exist, so repeated
 * calls share the terms but not the handles.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mutable_data.h"
#include "model/model_fixture.h"
#include "structures/sorting_term.h"
#include "structures/sorting_wrapper.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::SortingWrapper;

std::vector<TermWrapper*> constants(Env& env, const std::vector<double>& xs) {
    std::vector<TermWrapper*> handles;
    for (double x : xs) handles.push_back(env.makeConstant(Value(x, 0)));
    return handles;
}

// One shared copy over deterministic inputs, one per slot with a random
// input; only the pair of the sorting's class is set.
TEST(SortingFactory, MirrorsByTheInputsRule) {
    Env env(true);
    SortingWrapper* fixed = env.intSorting(constants(env, {3, 1, 2}));
    ASSERT_NE(fixed->longSorting, nullptr);
    EXPECT_EQ(fixed->extreme, nullptr);
    EXPECT_EQ(fixed->doubleSorting, nullptr);
    EXPECT_EQ(fixed->longCopies.size(), 1u);
    EXPECT_EQ(fixed->longCopies[0]->env, env.scenarioEnv.get());

    std::vector<TermWrapper*> mixed = constants(env, {0.5, 4});
    mixed.push_back(randomHandle(env, 1.0));
    SortingWrapper* varying = env.floatSorting(mixed);
    ASSERT_EQ(varying->doubleCopies.size(), static_cast<std::size_t>(env.sampledCount));
    // The output at position 0 varies although two of the three inputs are constants, since the
    // random input can change which value lands there.
    EXPECT_FALSE(varying->doubleSorting->sortedValues[0]->deterministic);
    // Slot 9 sorts 0.5, 4 and 10: the random value is last.
    EXPECT_EQ(varying->doubleCopies[9]->sortedValues[2]->current.toDouble(), 10);

    SortingWrapper* front = env.partialSorting(mixed, 1, true);
    ASSERT_NE(front->extreme, nullptr);
    EXPECT_EQ(front->extreme->k, 1);
    EXPECT_TRUE(front->extreme->maximize);
    EXPECT_EQ(front->extremeCopies.size(), static_cast<std::size_t>(env.sampledCount));

    // An empty input list is accepted and still gives a sorting term, unlike k = 0 in the refused
    // partial sorting below.
    SortingWrapper* empty = env.intSorting({});
    ASSERT_NE(empty->longSorting, nullptr);
    EXPECT_TRUE(empty->longSorting->inputs.empty());
}

// Accessors make new handles over the outputs of the sorting and of each copy.
TEST(SortingWrapper, AccessorsMakeNewHandlesOverTheOutputs) {
    Env env(true);
    std::vector<TermWrapper*> in = constants(env, {2, 7});
    in.push_back(randomHandle(env, 5.0));
    SortingWrapper* w = env.intSorting(in);
    const std::vector<TermWrapper*> first = w->get();
    const std::vector<TermWrapper*> second = w->get();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[1], second[1]);
    EXPECT_EQ(first[1]->main, second[1]->main);
    EXPECT_EQ(first[1]->main->current.toDouble(), 5);
    ASSERT_EQ(first[1]->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(first[2]->scenarioTerms[4], w->longCopies[4]->sortedValues[2]);

    EXPECT_EQ(w->getPermutation()[2]->main, w->longSorting->permutation[2]);
    EXPECT_EQ(w->getPermutationInverse()[0]->main, w->longSorting->inversePermutation[0]);
    EXPECT_EQ(w->get(0)->main, w->longSorting->sortedValues[0]);
    // Inputs 2, 7, 5 sort to 2, 5, 7: input 2 lands at position 1, and position 2 is filled by
    // input 1, so both calls give 1.
    EXPECT_EQ(w->getPosition(2)->main->current.toDouble(), 1);
    EXPECT_EQ(w->getOriginalPosition(2)->main->current.toDouble(), 1);

    // Counted after the valid accessors, so only the refused calls can change it.
    const std::size_t wrappers = env.wrappers.size();
    // Three inputs allow positions 0 to 2, so these are the nearest values outside on both sides.
    for (int i : {-1, 3}) {
        try {
            w->getPosition(i);
            FAIL() << "not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Sorting accessed at a position outside its inputs!\n");
        }
    }
    EXPECT_EQ(env.wrappers.size(), wrappers);
}

TEST(SortingFactory, RefusedPartialSortingChangesNothing) {
    Env env(true);
    std::vector<TermWrapper*> in = constants(env, {2, 7});
    in.push_back(randomHandle(env, 5.0));
    const Snapshot before(env);
    EXPECT_THROW(env.partialSorting(in, 0, false), std::runtime_error);
    EXPECT_TRUE(Snapshot(env) == before);
}

}  // namespace
}  // namespace model_test
