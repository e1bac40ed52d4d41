/*
 * Builds small graphs of data terms and composites in a fresh environment and checks the state
 * that construction leaves behind. A composite gets its id, depth and layer from the environment
 * and its inputs, registers in the dependent lists of those inputs, and computes a first value. An
 * input on a lower layer is replaced by a copy on the layer of the consumer, shared through the
 * environment's tables. Later tests change inputs, or write the reports directly, to check what a
 * composite remembers about changes and when it prefers a full recomputation.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/constant_data.h"
#include "core/function.h"
#include "core/mutable_data.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using testsupport::LoggingSum;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::Term;

// A multi-output node that only records its inputs.
struct Recorder : Vekton_Impl::Function {
    // Both evaluations below return a default Value without touching the inputs, so a null input
    // can be passed in.
    Recorder(Env* env, std::vector<Term*> in) : Function(env, std::move(in)) {}
    Value evaluate(bool) override { return Value(); }
    Value evaluateFull() override { return Value(); }
};

MutableData* datum(Env& env, double x, int layer = 0) { return new MutableData(&env, 0, layer, Value(x, 0)); }

// Ids count up from zero in order of making and index the environment's depth and layer tables.
// Depth is one more than that of the deepest input: c reads b at 2, a at 1 and y at 0, so it lies
// at 3.
TEST(Composite, TakesItsIdAndLiesDeeperThanEachInput) {
    Env env(false);
    auto* x = datum(env, 1);
    auto* y = datum(env, 2);
    auto* a = new LoggingSum(&env, {x, y});
    auto* b = new LoggingSum(&env, {a, x});
    auto* c = new LoggingSum(&env, {b, a, y});
    EXPECT_EQ((std::vector<int>{a->id, b->id, c->id}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ((std::vector<int>{a->depth, b->depth, c->depth}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(env.compositeDepths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(env.compositeLayers, (std::vector<int>{0, 0, 0}));
    // With x = 1 and y = 2, a is 3, b is 3 + 1 = 4 and c is 4 + 3 + 2 = 9. The previous value
    // starts out equal to the current one.
    EXPECT_EQ(c->current.toDouble(), 9.0);  // initial value computed from scratch
    EXPECT_EQ(c->previous.toDouble(), 9.0);
}

// With no input to take a maximum over, depth and layer stay at -1, and the table holds the same
// -1. That puts the term below layer 0, which is why the next test finds it copied.
TEST(Composite, WithoutInputsKeepsDepthAndLayerMinusOne) {
    Env env(false);
    auto* empty = new LoggingSum(&env, {});
    EXPECT_EQ(empty->depth, -1);
    EXPECT_EQ(empty->layer, -1);
    EXPECT_EQ(env.compositeDepths[empty->id], -1);
}

TEST(Composite, InputWithoutInputsIsCarriedOntoTheLayerOfItsConsumer) {
    Env env(false);
    auto* empty = new LoggingSum(&env, {});
    auto* x = datum(env, 4);
    auto* sum = new LoggingSum(&env, {empty, x});
    ASSERT_EQ(env.copyTransductors.size(), 1u);
    ASSERT_EQ(env.copyTransductors[0].size(), 1u);
    Term* copy = env.copyTransductors[0][0].output;
    // The consumer's own input slot holds the copy in place of the term passed in. The copy is
    // keyed by source and target layer, so a lookup needs both.
    EXPECT_EQ(sum->inputs[0], copy);
    EXPECT_EQ(copy->layer, 0);
    EXPECT_EQ(env.layerCopies.at({empty, 0}), copy);
    EXPECT_EQ(sum->layer, 0);
    EXPECT_EQ(sum->current.toDouble(), 4.0);
    // A second consumer reads the same copy.
    auto* again = new LoggingSum(&env, {x, empty});
    // The position among the inputs plays no part in finding the copy: here the empty sum comes
    // second, and no further transductor is added.
    EXPECT_EQ(again->inputs[1], copy);
    EXPECT_EQ(env.copyTransductors[0].size(), 1u);
}

TEST(Composite, ReadsAndRegistersWithTheCopyOfALowerLayerInput) {
    Env env(false);
    env.setLayerCount(2, env.futureCount);  // as the making of a higher layer leaves the tables
    auto* low = datum(env, 3, 0);
    auto* high = datum(env, 4, 1);
    auto* sum = new LoggingSum(&env, {low, high});
    EXPECT_EQ(sum->layer, 1);
    EXPECT_EQ(sum->depth, 1);
    Term* copy = sum->inputs[0];
    ASSERT_NE(copy, low);
    EXPECT_EQ(copy->layer, 1);
    EXPECT_EQ(copy->depth, 0);
    EXPECT_EQ(copy->current.toDouble(), 3.0);
    // The sum is registered with the copy alone, so the source's own list stays empty even though
    // the sum depends on its value.
    EXPECT_EQ(low->dependents.count, 0);
    EXPECT_EQ(copy->dependents.count, 1);
    EXPECT_EQ(env.copyTransductors[1].size(), 1u);
    EXPECT_EQ(env.copyTransductors[1][0].source, low);
    EXPECT_EQ(sum->current.toDouble(), 7.0);

    auto* random = datum(env, 5, 0);
    // The flag has to be cleared before the consumer is made, because construction decides then
    // how the input is carried over.
    random->deterministic = false;
    auto* stochastic = new LoggingSum(&env, {random, high});
    Term* replayed = stochastic->inputs[0];
    EXPECT_EQ(replayed, env.layerCopies.at({random, 1}));
    EXPECT_FALSE(replayed->deterministic);
    EXPECT_EQ(replayed->layer, 1);
    // The copy of a nondeterministic term is entered in layerCopies but gets no transductor: the
    // one counted here is still that of the first input.
    EXPECT_EQ(env.copyTransductors[1].size(), 1u);
    EXPECT_EQ(high->dependents.count, 2);
}

// A null input takes slot 0, which stands for no registration, so the slot at position i belongs
// to the input at position i. Detaching relies on this pairing. x and y both show slot 1 because
// each is first in its own list. The null adds nothing to the depth.
TEST(Composite, NullInputsKeepSlotsAlignedWithPositions) {
    Env env(false);
    auto* x = datum(env, 1);
    auto* y = datum(env, 2);
    auto* f = new Recorder(&env, {x, nullptr, y});
    EXPECT_EQ(f->dependentSlots, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(f->depth, 1);
    f->detachInputs();
    EXPECT_EQ(x->dependents.count, 0);
    EXPECT_EQ(y->dependents.count, 0);
}

// Each report adds an entry, so two changes of x give index 0 twice, while -1 adds none. The sum
// still waits only once after three reports.
TEST(Composite, ReportedInputsAreKeptInOrderWithRepeats) {
    Env env(false);
    auto* x = datum(env, 1);
    auto* y = datum(env, 2);
    auto* sum = new LoggingSum(&env, {x, y});
    env.allocateChangeStacks();
    x->setValue(Value(5.0, 0));
    x->setValue(Value(6.0, 0));
    sum->inputChanged(-1);  // reschedules without naming an input
    EXPECT_EQ(sum->changedInputs, (std::vector<int>{0, 0}));
    EXPECT_EQ(env.waiting.size(), 1);
}

// Reports are counted with their repeats, and the comparison is strict. Two reports for six inputs
// are exactly a third and stay incremental; three are more, even when two name the same input. For
// five inputs, index 0 reported twice counts as two, and 2 * 3 > 5 forces the full recomputation.
TEST(Composite, MoreThanAThirdOfTheInputsChangedForcesAFullRecomputation) {
    struct Case {
        int inputs;
        std::vector<int> reported;
        bool full;
    };
    const std::vector<Case> cases = {
        {2, {0}, true}, {2, {0, 0}, true}, {3, {1}, false}, {3, {1, 2}, true},
        {6, {1, 3}, false}, {6, {1, 3, 3}, true}, {5, {4}, false}, {5, {0, 0}, true},
    };
    for (const Case& c : cases) {
        Env env(false);
        std::vector<Term*> in;
        for (int i = 0; i < c.inputs; ++i) in.push_back(datum(env, i));
        auto* sum = new LoggingSum(&env, in);
        // Writing the reports directly tests the threshold alone, without a change having to
        // travel through the graph.
        sum->changedInputs = c.reported;
        EXPECT_EQ(sum->manyChanged(), c.full) << c.inputs << " inputs, " << c.reported.size() << " reports";
    }
}

// The same term given twice is registered twice, each entry carrying its own input position, so
// slot 2 leads back to position 1.
TEST(Composite, RegistersWithEveryInputOrWithNoneWhenAskedNotTo) {
    Env env(false);
    auto* x = datum(env, 1);
    auto* sum = new LoggingSum(&env, {x, x});
    EXPECT_EQ(sum->dependentSlots, (std::vector<int>{1, 2}));
    EXPECT_EQ(x->dependents.entry(2).inputIndex, 1);

    struct Silent : Vekton_Impl::CompositeTerm {
        // The final false turns registration off. All slots are then 0, and the count of x stays
        // at the two entries made by the sum.
        Silent(Env* env, std::vector<Term*> in) : CompositeTerm(env, std::move(in), Value(), false) {}
        Value evaluate(bool) override { return current; }
        Value evaluateFull() override { return current; }
    };
    auto* silent = new Silent(&env, {x, x, x});
    EXPECT_EQ(silent->dependentSlots, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(x->dependents.count, 2);
}

// Terms made with a null environment are adopted when a composite first takes them as inputs, and
// join dataTerms in input order.
TEST(Composite, AttachesInputsThatHaveNoEnvironmentYet) {
    Env env(false);
    auto* loose = new MutableData(nullptr, 0, 0, Value(3.0, 0));
    auto* k = new Vekton_Impl::ConstantData(nullptr, Value(2LL, 0));
    auto* sum = new LoggingSum(&env, {loose, k});
    EXPECT_EQ(loose->env, &env);
    EXPECT_EQ(k->env, &env);
    EXPECT_EQ(env.dataTerms, (std::vector<Term*>{loose, k}));
    EXPECT_EQ(sum->current.toDouble(), 5.0);
}

// A null input does not count against determinism. The flag is set before the consumers are made,
// since they derive theirs from it on construction.
TEST(Composite, IsDeterministicExactlyWhenEveryInputIs) {
    Env env(false);
    auto* x = datum(env, 1);
    auto* random = datum(env, 2);
    random->deterministic = false;
    EXPECT_TRUE((new LoggingSum(&env, {x, nullptr}))->deterministic);
    EXPECT_FALSE((new LoggingSum(&env, {x, random}))->deterministic);
    EXPECT_FALSE((new Recorder(&env, {random}))->deterministic);
}

// The setters keep the term and the tables in step; the tables are read by id.
TEST(Composite, DepthChangesAreWrittenToTheEnvironmentTable) {
    Env env(false);
    auto* sum = new LoggingSum(&env, {datum(env, 1)});
    sum->setDepth(7);
    sum->setLayer(2);
    EXPECT_EQ(env.compositeDepths[sum->id], 7);
    EXPECT_EQ(env.compositeLayers[sum->id], 2);
}

}  // namespace
