/*
 * Builds linear programs and equation systems as terms whose data come from handles, and checks
 * refusals, scenario copies and accessors. A wrong shape or a non-Boolean condition raises a text
 * that says what is wrong, a program the solver cannot take raises another one, and both
 * environments must keep their earlier state. A successful call returns a wrapper with a main term
 * and its copies: none without a scenario environment, one when no input varies, one per slot
 * otherwise. The accessors build handles over the outputs of the main term and of the copies.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mutable_data.h"
#include "model/model_fixture.h"
#include "structures/lp_term.h"
#include "structures/lu_fact.h"
#include "structures/sub_solver_wrapper.h"

namespace model_test {
namespace {

using DataStructures::Value;
using Vekton_Impl::LPWrapper;
using Vekton_Impl::LUFactWrapper;
using Handles = std::vector<TermWrapper*>;
using Rows = std::vector<Handles>;

Handles constants(Env& env, const std::vector<double>& xs) {
    Handles handles;
    for (double x : xs) handles.push_back(env.makeConstant(Value(x, 0)));
    return handles;
}

// Every refused shape raises its text and leaves both environments as they were.
TEST(SubSolverFactories, RefusedShapesLeaveNothingBehind) {
    Env env(true);
    const Handles c = constants(env, {1, 2, 3, 4, 5, 6});
    // One Boolean and one numeric handle: the numeric one is what makes a condition unacceptable.
    TermWrapper* yes = env.makeConstant(Value(true));
    TermWrapper* number = env.makeConstant(Value(1.0, 0));
    const std::string eq = "Error when creating EQSystem Term\n";
    const std::string lp = "Error when creating LP Term\n";
    struct Case {
        std::function<void()> call;
        std::string text;
    };
    // Sparse systems give entries, row indices, column indices and right-hand sides. With
    // right-hand sides of size 2 the valid indices are 0 and 1, so row 2 and column -1 are out of
    // range, and two entries at (1, 0) clash. Linear programs give the objective, two bounds for
    // each variable, two bounds for each matrix row, the matrix, the direction and the condition:
    // two variables need four bounds, so three are refused.
    const std::vector<Case> cases{
        {[&] { env.equationSystem({c[0], c[1]}, {0}, {0, 1}, {}, nullptr); },
         eq + "Must specify row and column indices for each non-zero marix entry!\n"},
        {[&] { env.equationSystem({c[0]}, {0}, {0}, {}, nullptr); },
         eq + "Must provide at least one right-hand-side vector!\n"},
        {[&] { env.equationSystem({c[0]}, {0}, {0}, {{c[1], c[2], c[3]}, {c[4], c[5]}}, nullptr); },
         eq + "Right hand side vectors do not all have the same dimensionality!\n"},
        {[&] { env.equationSystem({}, {}, {}, {{c[1]}}, nullptr); },
         eq + "Must specify at least one non-zero matrix entry!\n"},
        {[&] { env.equationSystem({c[0]}, {2}, {0}, {{c[1], c[2]}}, nullptr); },
         eq + "Row and column indices must lie in [0,n-1], n being the size of the right-hand sides!\n"},
        {[&] { env.equationSystem({c[0]}, {0}, {-1}, {{c[1], c[2]}}, nullptr); },
         eq + "Row and column indices must lie in [0,n-1], n being the size of the right-hand sides!\n"},
        {[&] { env.equationSystem({c[0], c[3]}, {1, 1}, {0, 0}, {{c[1], c[2]}}, nullptr); },
         eq + "Each matrix position may be given only once!\n"},
        {[&] { env.equationSystem({c[0]}, {0}, {0}, {{c[1]}}, number); }, eq + "Condition must be a Boolean term!\n"},
        {[&] { env.equationSystem(Rows{{c[0], c[1]}, {c[2], c[3], c[4]}}, Rows{{c[0], c[1]}}, nullptr); },
         eq + "Matrix is not square!\n"},
        {[&] { env.equationSystem(Rows{{c[0], c[1]}, {c[2], c[3]}}, Rows{{c[0], c[1], c[2]}}, nullptr); },
         eq + "Right hand side vectors must match matrix size!\n"},
        {[&] { env.equationSystem(Rows{{c[0]}}, Rows{{c[1]}}, number); }, eq + "Condition must be a Boolean term!\n"},
        {[&] { env.lp({c[0], c[1]}, {c[0], c[1], c[2]}, {c[0], c[1]}, {{c[0], c[1]}}, false, nullptr); },
         lp + "You must specify lower and upper bound for each variable!\n"},
        {[&] { env.lp({c[0], c[1]}, {c[0], c[1], c[2], c[3]}, {c[0], c[1], c[2]}, {{c[0], c[1]}}, false, nullptr); },
         lp + "You must specify lower and upper bound for each row in the matrix!\n"},
        {[&] {
             // Four row bounds describe two rows, but the matrix has three; objective and variable
             // bounds agree.
             env.lp({c[0], c[1]}, {c[0], c[1], c[2], c[3]}, {c[0], c[1], c[2], c[3]},
                    {{c[0], c[1]}, {c[0], c[1]}, {c[0], c[1]}}, false, nullptr);
         },
         lp + "Matrix does not have the same number of rows as there are upper and lower bounds on them!\n"},
        {[&] { env.lp({c[0], c[1]}, {c[0], c[1], c[2], c[3]}, {c[0], c[1]}, {{c[0], c[1], c[2]}}, false, nullptr); },
         lp + "Matrix does not have the same number of columns as the objective!\n"},
        {[&] { env.lp({c[0]}, {c[0], c[1]}, {}, {}, false, number); }, lp + "Condition must be a Boolean term!\n"},
    };
    for (const Case& k : cases) {
        // Taken anew for each case, so a trace left by one refusal is reported for that case
        // alone.
        const Snapshot before(env);
        try {
            k.call();
            ADD_FAILURE() << "no error for: " << k.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), k.text);
        }
        EXPECT_TRUE(Snapshot(env) == before) << k.text;
    }
    // Same shape as the last refused case, so it was the type of the condition alone that led to
    // the refusal.
    EXPECT_NE(env.lp({c[0]}, {c[0], c[1]}, {}, {}, false, yes), nullptr);
}

// One shared copy over deterministic components; one per slot when a
// component or the condition varies between futures.
TEST(SubSolverFactories, CopiesFollowEveryInputTheConditionIncluded) {
    Env env(true);
    const Handles c = constants(env, {1, 0, 10, 0, 10});
    TermWrapper* randomCost = randomHandle(env, 1.0);
    // The condition is assembled by hand: a main datum marked as varying and one scenario datum
    // per slot, true in the even slots and false in the odd ones.
    auto* flag = new TermWrapper(&env);
    auto* flagTerm = new Vekton_Impl::MutableData(&env, 0, 0, Value(true));
    flagTerm->deterministic = false;
    flag->main = flagTerm;
    for (int j = 0; j < env.sampledCount; ++j)
        flag->scenarioTerms.push_back(new Vekton_Impl::MutableData(env.scenarioEnv.get(), 0, 0, Value(j % 2 == 0)));

    LPWrapper* fixed = env.lp({c[0]}, {c[1], c[2]}, {}, {}, false, nullptr);
    EXPECT_EQ(fixed->copies.size(), 1u);
    EXPECT_TRUE(fixed->main->objective->deterministic);

    LPWrapper* varying = env.lp({randomCost}, {c[1], c[2]}, {}, {}, true, nullptr);
    ASSERT_EQ(varying->copies.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_FALSE(varying->main->objective->deterministic);
    // Slot 7: max (1 + 7) x on [0, 10].
    EXPECT_EQ(varying->copies[7]->objective->current.toDouble(), 80);

    // Costs and bounds are fixed here, so the condition alone brings about one copy per slot. Slot
    // 2 is switched on and reports status 1, slot 3 is switched off and reports 3.
    LPWrapper* switched = env.lp({c[0]}, {c[1], c[2]}, {}, {}, true, flag);
    ASSERT_EQ(switched->copies.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(switched->copies[2]->status->current.toDouble(), 1);
    EXPECT_EQ(switched->copies[3]->status->current.toDouble(), 3);
    EXPECT_FALSE(switched->main->status->deterministic);

    LUFactWrapper* system = env.equationSystem(Rows{{c[2]}}, Rows{{randomCost}}, flag);
    ASSERT_EQ(system->copies.size(), static_cast<std::size_t>(env.sampledCount));
    EXPECT_EQ(system->copies[4]->solutions[0][0]->current.toDouble(), 0.5);  // 10 x = 1 + 4
    // Slot 5 is odd, so its condition is false and the system reports status -1.
    EXPECT_EQ(system->copies[5]->status->current.toDouble(), -1);
    // The sparse form puts the single entry 10 at row 0 and column 0; no input varies, hence one
    // shared copy.
    LUFactWrapper* sparse = env.equationSystem({c[2]}, {0}, {0}, {{c[0]}}, nullptr);
    EXPECT_EQ(sparse->copies.size(), 1u);
    EXPECT_EQ(sparse->main->nonzeroCount, 1);

    Env plain(false);
    LPWrapper* alone = plain.lp(constants(plain, {1}), constants(plain, {0, 1}), {}, {}, false, nullptr);
    EXPECT_TRUE(alone->copies.empty());
    EXPECT_TRUE(alone->getObjective()->scenarioTerms.empty());
}

// The accessors make new handles over the outputs of the term and its copies.
TEST(SubSolverFactories, AccessorsHandOutTheOutputs) {
    Env env(true);
    const Handles c = constants(env, {1, 2, 3, 4, 5, 6, 7});
    LUFactWrapper* system =
        env.equationSystem(Rows{{c[0], c[1]}, {c[2], c[3]}}, Rows{{c[4], c[5]}, {c[6], c[0]}}, nullptr);
    const std::vector<Handles> all = system->getSolutions();
    // Two right-hand sides give two solution vectors of two components each.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(all[1].size(), 2u);
    EXPECT_EQ(all[1][0]->main, system->main->solutions[1][0]);
    EXPECT_EQ(all[1][0]->scenarioTerms, std::vector<Vekton_Impl::Term*>{system->copies[0]->solutions[1][0]});
    EXPECT_NE(system->getSolution(1)[0], all[1][0]);
    // With two right-hand sides the valid indices are 0 and 1.
    EXPECT_THROW(system->getSolution(2), std::runtime_error);
    EXPECT_THROW(system->getSolution(-1), std::runtime_error);
    EXPECT_EQ(system->getSolutionStatus()->main, system->main->status);
}

// A model the solver refuses leaves both environments as they were.
TEST(SubSolverFactories, RefusedModelLeavesNothingBehind) {
    Env env(true);
    // A column whose bounds are both +infinity.
    const Handles c = constants(env, {1, 1e300 * 1e10});
    const Snapshot before(env);
    try {
        // The shape is valid: one variable, two bounds, no rows. The refusal therefore comes with
        // the solver's text rather than with one of the shape texts.
        env.lp({c[0]}, {c[1], c[1]}, {}, {}, false, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("LP SubSolver Cannot Be Initialized. Please report error 800 to ", 0), 0u);
    }
    EXPECT_TRUE(Snapshot(env) == before);
}

}  // namespace
}  // namespace model_test
