#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::BuildScope;
using Vekton_Impl::Env;
using Vekton_Impl::Term;

// A composite whose first evaluation fails, as a user callback can.
class FailingComposite : public Vekton_Impl::CompositeTerm {
public:
    FailingComposite(Env* env, std::vector<Term*> in) : CompositeTerm(env, std::move(in), Value(), true) {
        evaluate(true);
    }
    Value evaluate(bool) override { throw std::runtime_error("callback failed"); }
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
          indexValid(env.variableIndexValid) {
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
             auto* v = new Vekton_Impl::VariableTerm(&env, Vekton_Impl::continuousKind, 0.0, 1.0);
             new FailingComposite(&env, {h->main, v});
         }},
        {"input-less input carried to layer 0, then failure",
         [](Env& env, Term* x, Term*) {
             auto* empty = new testsupport::LoggingSum(&env, {});
             new testsupport::LoggingSum(&env, {empty, x});
             throw std::runtime_error("refused later");
         }},
        {"refused variable after other objects",
         [](Env& env, Term* x, Term*) {
             new testsupport::LoggingSum(&env, {x});
             new Vekton_Impl::VariableTerm(&env, Vekton_Impl::ordinalKind, 0.5, 1.2);
         }},
        {"inner scope committed, outer refused",
         [](Env& env, Term* x, Term* y) {
             {
                 BuildScope inner(env);
                 new testsupport::LoggingSum(&env, {x, y});
                 inner.commit();
             }
             new FailingComposite(&env, {x});
         }},
    };
    for (const Case& c : cases) {
        Env env(false);
        env.variableIndexValid = true;
        auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
        auto* y = new Vekton_Impl::MutableData(&env, 0, 0, Value(2.0, 0));
        auto* kept = new testsupport::LoggingSum(&env, {x, y});
        const Snapshot before(env, {x, y, kept});
        try {
            BuildScope scope(env);
            c.build(env, x, y);
            scope.commit();
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(Snapshot(env, {x, y, kept}) == before) << c.name;
        // The graph still works, and the freed slots are reused first.
        env.allocateChangeStacks();
        testsupport::evaluationLog().clear();
        x->setValue(Value(5.0, 0));
        env.propagate();
        EXPECT_EQ(testsupport::evaluationLog(), (std::vector<const Vekton_Impl::Composite*>{kept})) << c.name;
        EXPECT_EQ(kept->current.toDouble(), 7.0) << c.name;
        EXPECT_EQ(x->dependents.add(nullptr, 0), 2) << c.name;
        x->dependents.remove(2);
    }
}

TEST(BuildScope, ACompositeFailingOutsideAScopeWithdrawsItself) {
    Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
    auto* kept = new testsupport::LoggingSum(&env, {x});
    EXPECT_THROW(new FailingComposite(&env, {x, kept, x}), std::runtime_error);
    EXPECT_EQ(env.composites, (std::vector<Vekton_Impl::Composite*>{kept}));
    EXPECT_EQ(env.compositeDepths.size(), 1u);
    EXPECT_EQ(x->dependents.count, 1);
    EXPECT_EQ(kept->dependents.count, 0);
}

TEST(BuildScope, BuildMakesOneObjectAllOrNothing) {
    Env env(false);
    auto* x = new Vekton_Impl::MutableData(&env, 0, 0, Value(1.0, 0));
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
        inner.commit();
        outer.commit();
    }
    EXPECT_EQ(env.composites.size(), 1u);
    EXPECT_EQ(env.wrappers.size(), 1u);
    EXPECT_EQ(x->dependents.count, 1);
}

}  // namespace
