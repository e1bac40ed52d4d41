/*
 * Tests how terms of layer 0 become inputs on layer 1. A deterministic term gets a copy that its
 * users on the layer share, while a stochastic one gets a carrier loaded from a store that layer 0
 * feeds. A reference gets a copy of its own, pointing at the copy of its target. The tests read
 * the environment's registries, such as layerCopies, copyTransductors, storeFeeds and loadPairs,
 * to see which route was taken and what an abandoned build leaves.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/reference_term.h"
#include "core/transductor.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "engine/support_contact.h"
#include "engine_fixture.h"

namespace {

using namespace engine_test;
using Vekton_Impl::MutableData;
using Vekton_Impl::ReferenceTerm;

// A two-layer environment without scenario environment and a layer-1 leaf,
// over which composites land on layer 1.
class Transduction : public testing::Test {
protected:
    void SetUp() override {
        env.futureCount = 3;
        env.sampledCount = 3;
        env.setLayerCount(2, env.futureCount);
        // The arguments after the environment are depth 0 and layer 1.
        top = new MutableData(&env, 0, 1, Value(100LL, 0));
    }

    // The presence of top puts the sum on layer 1, so a layer-0 t has to be transduced and
    // inputs[1] holds its carrier instead of t.
    InputSum* above(Term* t) { return new InputSum(&env, {top, t}); }

    Env env{false};
    MutableData* top = nullptr;
};

TEST_F(Transduction, DeterministicTermsTravelByOneCopyPerLayerRefreshedByTheLayeredEvaluation) {
    auto* t = new MutableData(&env, 0, 0, Value(4LL, 0));
    InputSum* first = above(t);
    InputSum* second = above(t);
    ASSERT_NE(first->inputs[1], t);
    EXPECT_EQ(first->inputs[1], second->inputs[1]);
    EXPECT_EQ(first->inputs[1]->layer, 1);
    EXPECT_EQ(first->inputs[1]->depth, 0);
    EXPECT_EQ(first->current.toInteger(), 104);
    // Two sums use t, yet one transductor is registered, because the second sum finds the first
    // one's copy.
    ASSERT_EQ(env.copyTransductors[1].size(), 1u);

    env.allocateChangeStacks();
    t->setValue(Value(6LL, 0));
    // Propagation leaves the copy at 4, so the sums stay at 100 + 4. The evaluation refreshes the
    // copy and moves them to 100 + 6.
    env.propagate();
    EXPECT_EQ(second->current.toInteger(), 104);  // the copy waits for its layer
    env.evaluate(false);
    EXPECT_EQ(second->current.toInteger(), 106);
}

TEST_F(Transduction, StochasticTermsTravelThroughTheirStore) {
    auto* r = new MutableData(&env, 0, 0, Value(2.5, 0));
    // The flag has to be cleared before the sum is built, since it decides between copy and store
    // at that moment.
    r->deterministic = false;
    try {
        // Constructing a Transductor directly on r skips the choice of route, so its constructor
        // has to refuse the term itself.
        Vekton_Impl::Transductor copy(&env, 1, r);
        FAIL() << "a stochastic term was copied";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Error in Transductor!\nTransducing from non-deterministic Term. Must use Stochastic "
                              "instead! Please report Error 802 to ") +
                      Vekton_Impl::supportContact + "\n");
    }
    InputSum* sum = above(r);
    Term* carried = sum->inputs[1];
    EXPECT_FALSE(carried->deterministic);
    EXPECT_FALSE(sum->deterministic);
    EXPECT_EQ(env.layerCopies.at({r, 1}), carried);
    // One store index joins both ends: layer 0 writes r into that store, and layer 1 loads the
    // carrier from it.
    const int store = env.storeIndexOfTerm.at(r);
    EXPECT_EQ(env.storeFeeds[0], (std::vector<std::pair<Term*, int>>{{r, store}}));
    // The first member of a load pair is a position in env.dataTerms, the second is the store
    // index.
    ASSERT_EQ(env.loadPairs[1].size(), 1u);
    EXPECT_EQ(env.dataTerms[env.loadPairs[1][0].first], carried);
    EXPECT_EQ(env.loadPairs[1][0].second, store);
}

TEST_F(Transduction, AnAbandonedBuildTakesItsCopiesAndStoresBack) {
    auto* t = new MutableData(&env, 0, 0, Value(4LL, 0));
    auto* r = new MutableData(&env, 0, 0, Value(1LL, 0));
    r->deterministic = false;
    // Counted after t and r exist, so that only what the scope adds must disappear.
    const std::size_t dataTerms = env.dataTerms.size();
    {
        Vekton_Impl::BuildScope scope(env);
        // t needs a copy and r a store, while top lies on layer 1 already, which makes two entries
        // in layerCopies.
        std::vector<Term*> inputs{t, r, top};
        env.transduceInputs(inputs, 1);
        EXPECT_EQ(env.layerCopies.size(), 2u);
    }
    EXPECT_EQ(env.dataTerms.size(), dataTerms);
    EXPECT_TRUE(env.layerCopies.empty());
    EXPECT_TRUE(env.copyTransductors[1].empty());
    EXPECT_TRUE(env.stochasticStores.empty());
    EXPECT_TRUE(env.storeIndexOfTerm.empty());
    EXPECT_TRUE(env.storeFeeds[0].empty());
    EXPECT_TRUE(env.loadPairs[1].empty());
}

// Here r refers to a layer-0 term and s to top, so only r is replaced in the list.
TEST_F(Transduction, ReferencesPointAtTheCopyOfTheirTargetOnTheLayer) {
    auto* target = new TermWrapper(&env);
    target->main = new MutableData(&env, 0, 0, Value(5LL, 0));
    auto* other = new TermWrapper(&env);
    other->main = new MutableData(&env, 0, 0, Value(9LL, 0));
    auto* onTop = new TermWrapper(&env);
    onTop->main = top;
    auto* r = new ReferenceTerm(&env, 0, 0, target);
    auto* s = new ReferenceTerm(&env, 0, 0, onTop);

    std::vector<ReferenceTerm*> refs{r, s};
    env.transduceReferences(refs, 1);
    EXPECT_EQ(refs[1], s);  // its target lies on the layer already
    ReferenceTerm* copy = refs[0];
    ASSERT_NE(copy, r);
    EXPECT_EQ(copy->layer, 1);
    EXPECT_EQ(copy->depth, r->depth + 1);
    EXPECT_EQ(copy->target->main, env.layerCopies.at({target->main, 1}));
    // A second transduction of the same reference finds the existing copy instead of making
    // another.
    std::vector<ReferenceTerm*> again{r};
    env.transduceReferences(again, 1);
    EXPECT_EQ(again[0], copy);

    // Re-pointing the source reaches the copy at the next transduction.
    auto* otherCopy = env.valueCopy(other->main, 1);
    // The layer-1 copy of other's term is made before this, so the transduction has a term to
    // point at.
    r->setTarget(other);
    testing::internal::CaptureStdout();
    env.copyTransductors[1][1].transduce();  // after the copy of the target
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "transducting reference!\n");
    EXPECT_EQ(copy->target->main, otherCopy);
}

// Error 900 comes from transducing a reference to a stochastic term. Error 801 comes from a
// Transductor built directly on a reference whose target has no copy on layer 1, a copy that
// transduceReferences would have provided.
TEST_F(Transduction, ReferenceFailuresNameTheirErrors) {
    auto* stochastic = new TermWrapper(&env);
    auto* data = new MutableData(&env, 0, 0, Value(1LL, 0));
    data->deterministic = false;
    stochastic->main = data;
    auto* plain = new TermWrapper(&env);
    plain->main = new MutableData(&env, 0, 0, Value(1LL, 0));
    const std::string contact = Vekton_Impl::supportContact;
    struct Case {
        TermWrapper* target;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {stochastic, "Vekton internal error! Non-deterministic reference. Please report Error number 900 to " +
                              contact + "\n"},
             {plain, "Vekton Internal Error! Transductor finds not matching term. Please report Error 801 to " +
                         contact + "!"}}) {
        auto* r = new ReferenceTerm(&env, 0, 0, c.target);
        try {
            if (c.target == stochastic) {
                std::vector<ReferenceTerm*> refs{r};
                env.transduceReferences(refs, 1);
            } else {
                Vekton_Impl::Transductor copy(&env, 1, r);
            }
            FAIL() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

}  // namespace
