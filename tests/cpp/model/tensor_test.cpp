/*
 * Builds tensors of handles and index terms that read them, and checks the layer, depth and
 * scenario copies of both. A tensor brings its elements to one common layer, and an index term
 * works on the higher of the tensor's layer and its indices' layers. In the scenario environment
 * both the tensor and the indices decide the number of copies: one when neither varies, one per
 * slot otherwise. Refused calls must leave the environments and the inputs' registrations
 * unchanged.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mutable_data.h"
#include "engine/support_contact.h"
#include "model/model_fixture.h"
#include "structures/index_term.h"
#include "structures/tensor.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::GenIndexTensor;
using Vekton_Impl::NdArray;
using Vekton_Impl::TensorWrapper;

// A handle over a datum of the given depth and layer (no scenario copies).
TermWrapper* datum(Env& env, double x, int depth, int layer) {
    // Only the main term is set, so such handles suit environments without scenarios.
    auto* handle = new TermWrapper(&env);
    handle->main = new Vekton_Impl::MutableData(&env, depth, layer, Value(x, 0));
    return handle;
}

// A 2 by 2 tensor lies one deeper than its deepest element and on its
// highest layer; elements of lower layers are replaced by their copies.
TEST(TensorFactory, DepthAndLayerOfTheElements) {
    Env env(false);
    env.setLayerCount(2, env.futureCount);
    // The deepest element lies at depth 3, which gives tensor depth 3 + 1 = 4, and the third
    // element alone lies on layer 1, which becomes the tensor's layer.
    std::vector<TermWrapper*> h = {datum(env, 1, 0, 0), datum(env, 2, 3, 0), datum(env, 3, 1, 1), datum(env, 4, 2, 0)};
    TensorWrapper* t = env.tensor(NdArray<TermWrapper*>(std::vector<std::vector<TermWrapper*>>{{h[0], h[1]}, {h[2], h[3]}}));
    EXPECT_EQ(t->tensorDepth, 4);
    EXPECT_EQ(t->tensorLayer, 1);
    EXPECT_EQ(t->scenarioDepth, 1);
    EXPECT_TRUE(t->scenarioTerms.empty());
    EXPECT_EQ(t->terms->data[2], h[2]->main);
    // The elements from layer 0 have been replaced by terms on layer 1 with the same values, 1, 2
    // and 4, while the element already on layer 1 is used directly.
    for (int k : {0, 1, 3}) {
        EXPECT_NE(t->terms->data[k], h[k]->main);
        EXPECT_EQ(t->terms->data[k]->layer, 1);
        EXPECT_EQ(t->terms->data[k]->current.toDouble(), k + 1);
    }

    // An index term on layer 0 is carried to the tensor's layer.
    TermWrapper* i = env.makeVariable(1, 0, 3, false, 0);
    TermWrapper* read = env.index({i, i}, t);
    EXPECT_EQ(read->main->layer, 1);
    EXPECT_GE(read->main->depth, 4);
    EXPECT_EQ(read->main->current.toDouble(), 1);
}

// Index terms above the tensor's layer read the elements' copies on their
// own layer; the carried array is made once per layer.
TEST(TensorFactory, IndicesAboveTheTensorReadCopiesOnTheirLayer) {
    Env env(false);
    env.setLayerCount(2, env.futureCount);
    TensorWrapper* t = env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{datum(env, 5, 0, 0), datum(env, 6, 0, 0)}));
    TermWrapper* high = datum(env, 1, 0, 1);
    // The index has value 1 and lies on layer 1, so the second element, 6, is read through a copy
    // on that layer.
    TermWrapper* first = env.index({high}, t);
    TermWrapper* second = env.index({high}, t);
    for (TermWrapper* read : {first, second}) {
        EXPECT_EQ(read->main->layer, 1);
        EXPECT_EQ(inputOf(read->main, 1)->layer, 1);
        EXPECT_EQ(read->main->current.toDouble(), 6);
    }
    // The second index term reuses the array made for layer 1, so the tensor keeps one entry for
    // that layer.
    EXPECT_EQ(dynamic_cast<GenIndexTensor*>(first->main)->array, dynamic_cast<GenIndexTensor*>(second->main)->array);
    EXPECT_EQ(t->layerArrays.size(), 1u);
}

// An empty tensor of handles is accepted here, while the same call with a scenario environment is
// refused with error 108 below.
TEST(TensorFactory, EmptyTensorWithoutScenarioEnvironment) {
    Env env(false);
    TensorWrapper* t = env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{}));
    EXPECT_EQ(t->tensorDepth, 1);
    EXPECT_EQ(t->tensorLayer, 0);
    EXPECT_EQ(t->dimensionCount, 1);
    EXPECT_EQ(env.wrappers.back(), t);
}

// One shared scenario array over deterministic elements, one per slot with
// a random one; index copies follow the tensor's and the indices' flags.
TEST(TensorFactory, ScenarioArraysAndIndexCopies) {
    Env env(true);
    TermWrapper* a = env.makeConstant(Value(1LL, 0));
    TermWrapper* b = env.makeVariable(0, 0, 5, true, 2);
    TensorWrapper* fixed = env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{a, b}));
    EXPECT_TRUE(fixed->deterministic);
    ASSERT_EQ(fixed->scenarioTerms.size(), 1u);
    EXPECT_EQ(fixed->scenarioTerms[0]->data[1], b->scenarioTerms[0]);

    TermWrapper* i = env.makeVariable(1, 0, 1, true, 1);
    TermWrapper* shared = env.index({i}, fixed);
    ASSERT_EQ(shared->scenarioTerms.size(), 1u);
    EXPECT_EQ(shared->scenarioTerms[0]->current.toDouble(), 2);

    TermWrapper* random = randomHandle(env, 10.0);
    // Twelve elements alternate between 1 and 2, so the odd positions hold 2. The random index is
    // 10 + j in slot j.
    TermWrapper* byRandom = env.index({random}, env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{a, b, a, b, a, b, a, b, a, b, a, b})));
    ASSERT_EQ(byRandom->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(byRandom->scenarioTerms[1]->current.toDouble(), 2);  // slot 1 reads position 11

    TensorWrapper* varying = env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{a, random}));
    EXPECT_FALSE(varying->deterministic);
    ASSERT_EQ(varying->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    // The index is deterministic, yet the tensor varies, so there is one copy per slot; slot 5
    // reads 10 + 5 = 15.
    TermWrapper* perSlot = env.index({i}, varying);
    ASSERT_EQ(perSlot->scenarioTerms.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(perSlot->scenarioTerms[5]->current.toDouble(), 15);
    EXPECT_FALSE(perSlot->main->deterministic);

    TensorWrapper* constants = env.constantTensor(NdArray<double>(std::vector<double>{0.5, 1.5}));
    TermWrapper* constant = env.index({i}, constants);
    ASSERT_EQ(constant->scenarioTerms.size(), 1u);
    EXPECT_EQ(constant->scenarioTerms[0]->current.toDouble(), 1.5);
}

// Refused tensors and index terms leave both environments as they were.
TEST(TensorFactory, RefusalsLeaveNothingBehind) {
    Env env(true);
    TermWrapper* a = env.makeConstant(Value(1LL, 0));
    TermWrapper* i = env.makeVariable(1, 0, 1, false, 0);
    TensorWrapper* grid = env.tensor(NdArray<TermWrapper*>(std::vector<std::vector<TermWrapper*>>{{a, a}, {a, a}}));
    TensorWrapper* empty = env.constantTensor(NdArray<long long>(std::vector<long long>{}));
    const Snapshot before(env);
    // Counted apart from the Snapshot: a refused index term must not stay registered with the
    // index that it would have read.
    const int registrations = i->main->dependents.count;
    auto refused = [&](auto call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), text);
        }
        EXPECT_TRUE(Snapshot(env) == before);
        EXPECT_EQ(i->main->dependents.count, registrations);
    };
    refused([&] { env.tensor(NdArray<TermWrapper*>(std::vector<TermWrapper*>{})); },
            std::string("Vekton Internal Error! Please report error code 108 to ") + Vekton_Impl::supportContact + "\n");
    // The grid has two dimensions, so one index and three indices are both refused.
    refused([&] { env.index({i}, grid); }, Vekton_Impl::indexCountText);
    refused([&] { env.index({i, i, i}, grid); }, Vekton_Impl::indexCountText);
    // The number of indices fits here, and the refusal is due to the tensor having no elements.
    refused([&] { env.index({i}, empty); }, Vekton_Impl::indexEmptyText);
}

}  // namespace
}  // namespace model_test
