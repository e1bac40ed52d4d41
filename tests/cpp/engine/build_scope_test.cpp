/*
 * Checks that a build cut short by an exception leaves the environment as it was, and that a
 * committed build stays. The first tests throw from constructors or lambdas, mostly inside a
 * BuildScope, and compare registry sizes and consumer counts before and after. The parameterized
 * test instead lets one allocation after another fail inside a factory call. Objects are made with
 * plain new and not deleted here: they enter the environment's registries while being constructed,
 * and a scope that ends without commit takes them out again.
 */
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "structures/convex_combination.h"
#include "support/allocation_count.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::BuildScope;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

// A composite whose first evaluation fails, as a user callback can.
class FailingComposite : public Vekton_Impl::CompositeTerm {
public:
    // The throw comes after the CompositeTerm base is complete, so C++ runs the base destructor
    // but not one for this class. Whatever the base registered with the environment and the inputs
    // has to be undone from there or by a scope.
    FailingComposite(Env* env, std::vector<Term*> in) : CompositeTerm(env, std::move(in), Value(), true) {
        evaluate(true);
    }
    Value evaluate(bool) override { throw std::runtime_error("callback failed"); }
    Value evaluateFull() override { return evaluate(false); }
};

// A composite whose first evaluation leaves its first input and joins it
// again, as a switch between inputs can.
class RejoiningComposite : public Vekton_Impl::CompositeTerm {
public:
    RejoiningComposite(Env* env, std::vector<Term*> in) : CompositeTerm(env, std::move(in), Value(), true) {
        evaluate(true);
    }
    Value evaluate(bool) override {
        // Leaving and joining during construction changes the registration with input 0 after the
        // base has made it, so undoing the build cannot count on the first registration still
        // being in place.
        leaveInput(0);
        joinInput(0);
        return Value();
    }
    Value evaluateFull() override { return evaluate(false); }
};

// What a refused call must leave exactly as it was.
struct Snapshot {
    explicit Snapshot(const Env& env, const std::vector<Term*>& inputs)
        : composites(env.composites.size()),
          depths(env.compositeDepths.size()),
          dataTerms(env.dataTerms.size()),
          wrappers(env.wrappers.size()),
          variables(env.variableTerms.size()),
          copies(env.layerCopies.size()),
          transductors(env.copyTransductors[0].size()),
          indexValid(env.priorities.everyVariableListed) {
        // -1 marks a term that has no consumer list yet, which keeps it distinct from one whose
        // list exists but is empty.
        for (Term* t : inputs) registrations.push_back(t->dependents ? t->dependents.count : -1);
    }
    bool operator==(const Snapshot& o) const {
        return composites == o.composites && depths == o.depths && dataTerms == o.dataTerms &&
               wrappers == o.wrappers && variables == o.variables && copies == o.copies &&
               transductors == o.transductors && indexValid == o.indexValid && registrations == o.registrations;
    }
    size_t composites, depths, dataTerms, wrappers, variables, copies, transductors;
    bool indexValid;
    std::vector<int> registrations;
};

TEST(BuildScope, RefusedBuildsLeaveTheEnvironmentAsBefore) {
    struct Case {
        const char* name;
        void (*build)(Env& env, Term* x, Term* y);
    };
    const std::vector<Case> cases = {
        {"first evaluation throws",
         [](Env& env, Term* x, Term* y) { new FailingComposite(&env, {x, y, x}); }},
        {"handle and terms, then a failing consumer",
         [](Env& env, Term* x, Term* y) {
             auto* h = new Vekton_Impl::TermWrapper(&env);
             h->main = new testsupport::LoggingSum(&env, {x, y});
             // The failing consumer takes one input from the wrapper and one fresh variable, so a
             // wrapper, a composite and a variable must all be withdrawn along with it.
             auto* v = new Vekton_Impl::VariableTerm(&env, Vekton_Impl::continuousKind, 0.0, 1.0);
             new FailingComposite(&env, {h->main, v});
         }},
        {"input-less input carried to layer 0, then failure",
         [](Env& env, Term* x, Term*) {
             auto* empty = new testsupport::LoggingSum(&env, {});
             new testsupport::LoggingSum(&env, {empty, x});
             // Both sums are complete by now, so no constructor is left to clean up and only the
             // scope can take them back.
             throw std::runtime_error("refused later");
         }},
        {"refused variable after other objects",
         [](Env& env, Term* x, Term*) {
             new testsupport::LoggingSum(&env, {x});
             // Here the variable's own constructor throws, with a finished sum already registered
             // before it.
             new Vekton_Impl::VariableTerm(&env, Vekton_Impl::ordinalKind, 0.5, 1.2);
         }},
        {"an input left and joined again, then a failing consumer",
         [](Env& env, Term* x, Term* y) { new FailingComposite(&env, {new RejoiningComposite(&env, {x, y})}); }},
        {"inner scope committed, outer refused",
         [](Env& env, Term* x, Term* y) {
             {
                 BuildScope inner(env);
                 new testsupport::LoggingSum(&env, {x, y});
                 // Committing the inner scope does not settle its sum for good: the outer scope
                 // never commits, so the sum must go as well.
                 inner.commit();
             }
             new FailingComposite(&env, {x});
         }},
    };
    for (const Case& c : cases) {
        Env env(false);
        // Set to true so that the Snapshot comparison notices a refused build that leaves the flag
        // cleared.
        env.priorities.everyVariableListed = true;
        auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
        auto* y = new Vekton_Impl::MutableData(&env, 0, 0, Value(2.0, 0));
        auto* kept = new testsupport::LoggingSum(&env, {x, y});
        const Snapshot before(env, {x, y, kept});
        try {
            BuildScope scope(env);
            c.build(env, x, y);
            scope.commit();
            // Reached only when neither the build nor the commit threw; other exception types are
            // not caught and fail the test on their own.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(Snapshot(env, {x, y, kept}) == before) << c.name;
        // The graph still works, and the freed slots are reused first.
        env.allocateChangeStacks();
        // Clearing the log leaves only the evaluations caused by the new value of x. It must then
        // hold kept exactly once, and kept must be 5 + 2 = 7.
        testsupport::evaluationLog().clear();
        x->setValue(Value(5.0, 0));
        env.propagate();
        EXPECT_EQ(testsupport::evaluationLog(), (std::vector<const Vekton_Impl::Composite*>{kept})) << c.name;
        EXPECT_EQ(kept->current.toDouble(), 7.0) << c.name;
        // kept holds the one registration left with x, so the next slot handed out must be 2; a
        // higher number would mean that slots of the refused build were not given back. The entry
        // has no consumer and is removed again at once.
        EXPECT_EQ(x->dependents.add(nullptr, 0), 2) << c.name;
        x->dependents.remove(2);
    }
}

TEST(BuildScope, ACompositeFailingOutsideAScopeWithdrawsItself) {
    Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    auto* kept = new testsupport::LoggingSum(&env, {x});
    // x is passed twice, so two registrations must be withdrawn from it while the one made by kept
    // remains.
    EXPECT_THROW(new FailingComposite(&env, {x, kept, x}), std::runtime_error);
    EXPECT_EQ(env.composites, (std::vector<Vekton_Impl::Composite*>{kept}));
    EXPECT_EQ(env.compositeDepths.size(), 1u);
    EXPECT_EQ(x->dependents.count, 1);
    EXPECT_EQ(kept->dependents.count, 0);
}

TEST(BuildScope, BuildMakesOneObjectAllOrNothing) {
    Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    // No scope is opened here: build has to undo the failed object itself and still let the
    // original exception through.
    EXPECT_THROW(Vekton_Impl::build<FailingComposite>(env, std::vector<Term*>{x, x}), std::runtime_error);
    EXPECT_TRUE(env.composites.empty());
    EXPECT_EQ(x->dependents.count, 0);
    auto* sum = Vekton_Impl::build<testsupport::LoggingSum>(env, std::vector<Term*>{x, x});
    EXPECT_EQ(env.composites, (std::vector<Vekton_Impl::Composite*>{sum}));
    EXPECT_EQ(sum->current.toDouble(), 2.0);
}

TEST(BuildScope, CommittedBuildsStay) {
    Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    {
        BuildScope scope(env);
        new testsupport::LoggingSum(&env, {x});
        scope.commit();
    }
    {
        BuildScope outer(env);
        BuildScope inner(env);
        new Vekton_Impl::TermWrapper(&env);
        // The inner scope is declared last and destroyed first, so it also commits first.
        inner.commit();
        outer.commit();
    }
    EXPECT_EQ(env.composites.size(), 1u);
    EXPECT_EQ(env.wrappers.size(), 1u);
    EXPECT_EQ(x->dependents.count, 1);
}

// What a failed build must leave as it was in one environment and its
// scenario environment: every registry, the permutation tables, the stores,
// the layers and the bytes the object arena holds.
std::vector<std::size_t> registries(const Env& env) {
    std::vector<std::size_t> sizes;
    // Sizes are appended for each environment along the scenario chain, so a scenario environment
    // left behind by a failed call makes the vector longer and the comparison fail.
    for (const Env* e = &env; e != nullptr; e = e->scenarioEnv.get()) {
        sizes.insert(sizes.end(),
                     {e->composites.size(), e->compositeDepths.size(), e->compositeLayers.size(),
                      e->dataTerms.size(), e->wrappers.size(), e->variableTerms.size(), e->searchVariables.size(),
                      e->permutationPositions.size(), e->permutationElements.size(),
                      static_cast<std::size_t>(e->maxPermutationSize), e->stochasticStores.size(),
                      static_cast<std::size_t>(e->layerCount)});
    }
    sizes.push_back(env.objectArena->reserved(Vekton_Impl::ObjectArena::Stream::graph));
    sizes.push_back(env.objectArena->reserved(Vekton_Impl::ObjectArena::Stream::side));
    return sizes;
}

// The call is a plain function pointer, so the lambdas cannot capture anything and get the
// environment and x as arguments.
struct FactoryCase {
    std::string name;
    void (*call)(Env& env, TermWrapper* x);
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the parameter.
void PrintTo(const FactoryCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemory : public testing::TestWithParam<std::tuple<FactoryCase, bool>> {};

// The factory call runs with its k-th allocation failing, for k = 1, 2, ..
// until it succeeds: after each failure the deterministic or stochastic
// environment is exactly as before, the arena's memory included, and once
// the call succeeds the model evaluates as a fresh one would.
TEST_P(OutOfMemory, EveryFailedAllocationLeavesTheEnvironmentAsBefore) {
    const auto& [factory, stochastic] = GetParam();
    Env env(stochastic);
    TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 2, true, 1.5);
    env.aggregate(Vekton::Sum, {x, x});
    // Taken once, before the loop: every failure has to lead back to this same state, whatever k
    // was.
    const std::vector<std::size_t> before = registries(env);
    int failures = 0;
    for (long k = 1;; ++k) {
        // The allocation count keeps running across attempts, so the target is set relative to it:
        // with 40 allocations so far and k = 3, number 43 fails.
        test_support::failingAllocation = test_support::allocationCount + k;
        try {
            factory.call(env, x);
        } catch (const std::bad_alloc&) {
            // Switched off before anything else, because registries and the assertion messages
            // allocate memory too.
            test_support::failingAllocation = 0;
            ++failures;
            ASSERT_EQ(registries(env), before) << factory.name << ", allocation " << k;
            continue;
        }
        test_support::failingAllocation = 0;
        break;
    }
    // Without at least one failure the loop would have ended at k = 1 and shown nothing about
    // undoing a build.
    EXPECT_GT(failures, 0) << factory.name;
    env.allocateChangeStacks();
    EXPECT_EQ(env.variableTerms.size(), env.searchVariables.size());
    // Search variables and variable terms are paired by index, so an entry left in just one of the
    // two lists would shift the pairs after it.
    for (std::size_t i = 0; i < env.searchVariables.size(); ++i)
        EXPECT_EQ(env.searchVariables[i]->handle->main, env.variableTerms[i]) << factory.name << ", variable " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Factories, OutOfMemory,
    testing::Combine(
        testing::Values(
            FactoryCase{"Continuous",
                        [](Env& env, TermWrapper*) { env.makeVariable(Vekton_Impl::continuousKind, 0, 1, false, 0); }},
            FactoryCase{"Categorical", [](Env& env, TermWrapper*) { env.categorical(0, 9, {1, 4, 9}, 4); }},
            FactoryCase{"Permutation", [](Env& env, TermWrapper*) { env.permutation(6, {}); }},
            FactoryCase{"Partition", [](Env& env, TermWrapper*) { env.partition(3, 5); }},
            FactoryCase{"ConvexCombination",
                        [](Env& env, TermWrapper*) { Vekton_Impl::build<Vekton_Impl::ConvexCombination>(env, 5); }},
            FactoryCase{"Sum", [](Env& env, TermWrapper* x) { env.aggregate(Vekton::Sum, {x, x, x}); }},
            FactoryCase{"FloatSorting", [](Env& env, TermWrapper* x) { env.floatSorting({x, x, x, x}); }},
            FactoryCase{"If", [](Env& env, TermWrapper* x) { env.if_({x, x, x}); }}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<FactoryCase, bool>>& info) {
        // Test names must be unique and free of spaces, hence the joined form, such as
        // SumStochastic; eight factories in two modes give 16 tests.
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Stochastic" : "Deterministic");
    });

}  // namespace
