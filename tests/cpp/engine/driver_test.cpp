#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/status_type.h"
#include "core/composite.h"
#include "engine/engine_fixture.h"
#include "engine/solve_fixture.h"
#include "structures/canvas.h"
#include "structures/convex_combination.h"
#include "structures/nd_array.h"

namespace solve_test {
namespace {

constexpr double noLowerBound = -1e20;
constexpr double noUpperBound = 1e20;
constexpr double feasible = 0.001;

double totalViolation(const Env& env) {
    double total = 0;
    for (const TermWrapper* c : env.constraints) total += valueOf(c);
    return total;
}

// x, y on [0, 10], both starting at `start`.
std::vector<TermWrapper*> pair(Env& env, double start) {
    return {env.makeVariable(0, 0, 10, true, start), env.makeVariable(0, 0, 10, true, start)};
}

struct StatusCase {
    std::string name;
    std::function<void(Env&)> build;  // builds the model and sets env.objective
    double timeLimit;
    double bound;
    bool maximize;
    int status;
    std::function<void(const Env&, double)> check;  // the model after the solve and the returned objective
};

// minimise x + 2y subject to x + y >= 4 ("demand"): the best objective is 4.
void demandModel(Env& env, double start) {
    std::vector<TermWrapper*> v = pair(env, start);
    env.enforceGeq(sum(env, v), constant(env, 4), "demand");
    env.objective = sum(env, {v[0], v[1], v[1]});
}

std::vector<StatusCase> statusCases() {
    return {
        {"NothingToDecide", [](Env& env) { env.objective = constant(env, 5); }, 1, noLowerBound, false,
         Vekton::optimal, [](const Env&, double obj) { EXPECT_EQ(obj, 5); }},
        {"NoVariablesConstraintHolds",
         [](Env& env) {
             env.enforceLeq(constant(env, 1), constant(env, 2), "holds");
             env.objective = constant(env, 2);
         },
         1, noLowerBound, false, Vekton::optimal, [](const Env&, double obj) { EXPECT_EQ(obj, 2); }},
        {"NoVariablesConstraintFails",
         [](Env& env) {
             env.enforceLeq(constant(env, 3), constant(env, 2), "fails");
             env.objective = constant(env, 2);
         },
         1, noLowerBound, false, Vekton::infeasibleProblem, [](const Env&, double obj) { EXPECT_EQ(obj, 2); }},
        {"MinimiseToTheBound", [](Env& env) { env.objective = sum(env, pair(env, 9)); }, 1, 3, false,
         Vekton::bounded, [](const Env&, double obj) { EXPECT_LE(obj, 3); }},
        {"MaximiseToTheBound", [](Env& env) { env.objective = sum(env, pair(env, 0)); }, 1, 15, true,
         Vekton::bounded, [](const Env&, double obj) { EXPECT_GE(obj, 15); }},
        {"UnconstrainedTimeout", [](Env& env) { env.objective = sum(env, pair(env, 9)); }, 0.2, noLowerBound,
         false, Vekton::timeout, [](const Env&, double obj) { EXPECT_NEAR(obj, 0, 0.01); }},
        {"CleanUpAfterTheSearch",
         [](Env& env) {
             env.objective = sum(env, pair(env, 9));
             env.cleanUp = true;
             env.cleanUpRounds = 3;
         },
         0.2, noLowerBound, false, Vekton::timeout, [](const Env&, double obj) { EXPECT_NEAR(obj, 0, 1e-3); }},
        {"FeasibleStartThenBound", [](Env& env) { demandModel(env, 9); }, 1, 4.5, false, Vekton::bounded,
         [](const Env& env, double obj) {
             EXPECT_LE(obj, 4.5);
             EXPECT_LT(totalViolation(env), feasible);
         }},
        {"FeasibilityPhaseThenBound", [](Env& env) { demandModel(env, 0); }, 1, 4.5, false, Vekton::bounded,
         [](const Env& env, double obj) {
             EXPECT_LE(obj, 4.5);
             EXPECT_LT(totalViolation(env), feasible);
         }},
        {"ConstrainedTimeout", [](Env& env) { demandModel(env, 9); }, 0.3, noLowerBound, false, Vekton::timeout,
         [](const Env& env, double obj) {
             EXPECT_NEAR(obj, 4, 0.05);
             EXPECT_LT(totalViolation(env), feasible);
         }},
        {"ConstrainedMaximise",
         [](Env& env) {
             std::vector<TermWrapper*> v = pair(env, 0);
             env.enforceLeq(sum(env, {v[0], v[1], v[1]}), constant(env, 10), "budget");
             env.objective = sum(env, v);
         },
         1, 9.5, true, Vekton::bounded,
         [](const Env& env, double obj) {
             EXPECT_GE(obj, 9.5);
             EXPECT_LT(totalViolation(env), feasible);
         }},
        // No time at all: the solve still reads its start and sets a status.
        {"NegativeTimeLimit", [](Env& env) { env.objective = sum(env, pair(env, 9)); }, -1, noLowerBound, false,
         Vekton::timeout, [](const Env&, double obj) { EXPECT_LE(obj, 18); }},
        {"NegativeTimeLimitFeasibleStart", [](Env& env) { demandModel(env, 9); }, -1, noLowerBound, false,
         Vekton::timeout,
         [](const Env& env, double obj) {
             EXPECT_EQ(obj, 27);
             EXPECT_EQ(env.objectiveBounds.size(), 1u);  // the bound phase began, then ended at once
         }},
        // The bound phase ends before any search, as the start already
        // meets the bound; clean-up starts from that assignment.
        {"CleanUpWithoutASearch",
         [](Env& env) {
             demandModel(env, 9);
             env.cleanUp = true;
             env.cleanUpRounds = 0;
         },
         1, 30, false, Vekton::bounded,
         [](const Env& env, double obj) {
             EXPECT_EQ(obj, 27);
             EXPECT_LT(totalViolation(env), feasible);
         }},
        {"InfeasibleSolution",
         [](Env& env) {
             TermWrapper* x = continuous(env, 0, 10);
             env.enforceGeq(x, constant(env, 20), "too high");
             env.enforceLeq(x, constant(env, 30), "fine");
             env.objective = x;
         },
         0.2, noLowerBound, false, Vekton::infeasibleSolution,
         [](const Env& env, double obj) {
             EXPECT_EQ(env.infeasibleConstraintNames(), std::vector<std::string>{"too high"});
             EXPECT_NEAR(obj, 10, 1e-6);  // as close to 20 as x gets
         }},
    };
}

class DriverStatus : public ::testing::TestWithParam<std::tuple<StatusCase, bool>> {};

TEST_P(DriverStatus, SetsTheStatusAndReturnsTheFinalObjective) {
    const StatusCase& c = std::get<0>(GetParam());
    Env env(std::get<1>(GetParam()));
    c.build(env);
    CoutCapture out;
    const double obj = env.optimize(c.timeLimit, Value(c.bound, 0), c.maximize);
    EXPECT_EQ(env.status, c.status);
    // The returned value describes the assignment the environment holds.
    EXPECT_EQ(obj, valueOf(env.objective));
    c.check(env, obj);
    // The objective and the constraints the search left behind equal their
    // recomputation from scratch.
    std::vector<TermWrapper*> results = env.constraints;
    results.push_back(env.objective);
    for (TermWrapper* handle : results)
        if (auto* composite = dynamic_cast<Vekton_Impl::Composite*>(handle->main)) {
            const double incremental = valueOf(handle);
            EXPECT_NEAR(composite->evaluate(true).toDouble(), incremental, 1e-9);
        }
    EXPECT_EQ(env.searchTarget, nullptr);
    for (Corrobane::LP* model : env.parameterModels) EXPECT_EQ(model, nullptr);
    const std::string header = "The following constraints are infeasible:\n";
    if (c.status == Vekton::infeasibleSolution) {
        const std::string text = out.str();
        EXPECT_NE(text.find(header + "too high\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("fine"), std::string::npos) << text;
    } else {
        EXPECT_EQ(out.str().find(header), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DriverStatus, ::testing::Combine(::testing::ValuesIn(statusCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<DriverStatus::ParamType>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Stochastic" : "");
                         });

// Position variables of a permutation and the weights of a convex
// combination, built in the environment: the search moves positions only by
// swaps and keeps the weights a convex combination while reaching the
// optimum (positions 3 0 5 1 4 2, weights 0.1 0.2 0.3 0.4).
TEST(Driver, PermutationAndConvexWeightsReachTheirOptimum) {
    for (bool stochastic : {false, true}) {
        Env env(stochastic);
        const std::vector<TermWrapper*> positions = engine_test::permutation(env, 6);
        auto* combination = new Vekton_Impl::ConvexCombination(&env, 4);
        const long long order[] = {3, 0, 5, 1, 4, 2};
        const double wanted[] = {0.1, 0.2, 0.3, 0.4};
        constexpr int absoluteDifference = 8;
        constexpr int squaredDifference = 9;
        std::vector<TermWrapper*> parts;
        for (int k = 0; k < 6; ++k)
            parts.push_back(TermWrapper::makeBinaryConstRight(absoluteDifference, positions[k], Value(order[k], 0)));
        for (int k = 0; k < 4; ++k)
            parts.push_back(
                    TermWrapper::makeBinaryConstRight(squaredDifference, combination->weights[k], Value(wanted[k], 0)));
        env.objective = sum(env, parts);
        CoutCapture out;
        const double obj = env.optimize(20, Value(1e-7, 0), false);
        EXPECT_EQ(env.status, Vekton::bounded) << stochastic;
        EXPECT_LE(obj, 1e-7);

        std::vector<bool> taken(6, false);
        for (int k = 0; k < 6; ++k) {
            const double p = valueOf(positions[k]);
            EXPECT_EQ(p, order[k]);
            ASSERT_TRUE(p >= 0 && p < 6 && !taken[static_cast<int>(p)]) << "not a permutation";
            taken[static_cast<int>(p)] = true;
            EXPECT_EQ(valueOf(env.permutationElements[0][static_cast<int>(p)]), k) << "element at position " << p;
        }
        double total = 0;
        for (int k = 0; k < 4; ++k) {
            const double w = valueOf(combination->weights[k]);
            EXPECT_GE(w, 0);
            EXPECT_NEAR(w, wanted[k], 1e-3);
            total += w;
        }
        EXPECT_NEAR(total, 1, 1e-12);
    }
}

// An undefined objective ends the solve as malformed with the text of the
// check that found it: the search target's check without constraints, the
// objective's own check with them.
TEST(Driver, UndefinedObjectiveIsMalformed) {
    const std::string reason =
            "Term value is undefined!\nAn objective or constraint is malformed and cannot be evaluated for all "
            "allowed variable settings\n";
    for (bool constrained : {false, true}) {
        Env env(false);
        TermWrapper* x = continuous(env, 0, 10);
        if (constrained) env.enforceLeq(x, constant(env, 5), "cap");
        env.objective = env.makeConstant(Value(1.0, 1));
        try {
            env.optimize(1, Value(noLowerBound, 0), false);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), (constrained ? "S1: " : "S3: ") + reason);
        }
        EXPECT_EQ(env.status, Vekton::malformed);
        for (Corrobane::LP* model : env.parameterModels) EXPECT_EQ(model, nullptr);
    }
}

// The bound phase moves the bound to every better objective the search
// finds: the bound ends between the final objective and the feasible start.
TEST(Driver, BoundPhaseTightensTheBound) {
    for (bool maximize : {false, true}) {
        Env env(false);
        std::vector<TermWrapper*> v = pair(env, 5);  // objective 15 at the start
        env.enforceLeq(sum(env, v), constant(env, 12), "cap");
        env.objective = sum(env, {v[0], v[1], v[1]});
        const double obj = env.optimize(0.3, Value(maximize ? noUpperBound : noLowerBound, 0), maximize);
        ASSERT_EQ(env.objectiveBounds.size(), 1u);
        const double bound = valueOf(env.objectiveBounds[0].holder);
        // The bound took the objective as the search's running sums held it;
        // the solve returns it summed afresh, which may differ in the last bits.
        const double lastBits = 1e-12;
        if (maximize) {
            EXPECT_NEAR(obj, 22, 0.05);  // x = 2, y = 10
            EXPECT_GT(bound, 15);
            EXPECT_LE(bound, obj + lastBits);
        } else {
            EXPECT_NEAR(obj, 0, 0.05);
            EXPECT_LT(bound, 15);
            EXPECT_GE(bound, obj - lastBits);
        }
        EXPECT_EQ(env.status, Vekton::timeout);
        // The bound term scores the final objective against the bound:
        // negative when the objective is better, 1 and more when it only
        // reaches it (the last run found nothing better). It is retired with
        // the solve, so it is recomputed here.
        auto* score = static_cast<Vekton_Impl::Composite*>(env.objectiveBounds[0].score->main);
        const bool better = maximize ? obj > bound : obj < bound;
        EXPECT_EQ(score->evaluate(true).toDouble() < 0, better);
    }
}

TEST(Driver, RefusesAFluctuatingObjectiveForABound) {
    Env env(true);
    TermWrapper* x = continuous(env, 0, 10);
    x->main->deterministic = false;
    const std::size_t handles = env.wrappers.size();
    try {
        env.setMinimizeTarget(x, Value(1.0, 0));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Optimizing a term that fluctuates over different futures. Please use an aggregated term as "
                     "optimization target\n");
    }
    EXPECT_EQ(env.wrappers.size(), handles);
    EXPECT_TRUE(env.objectiveBounds.empty());
}

// The terms a solve builds for its own search (total violation, bound term,
// bound-phase target, negated objective) are retired when the solve ends,
// however it ends: the model's terms keep exactly the registrations they had
// before, so that repeated solves do not make every later move evaluate the
// targets of all earlier ones.
TEST(Driver, ASolveLeavesTheRegistrationsOfTheModelAsItFoundThem) {
    struct Case {
        const char* name;
        bool stochastic, constrained, maximize, undefined, switching;
    };
    const Case cases[] = {
            {"minimise", false, false, false, false, false},
            {"maximise", false, false, true, false, false},
            {"constrained minimise", false, true, false, false, false},
            {"constrained maximise", false, true, true, false, false},
            {"stochastic maximise", true, false, true, false, false},
            {"stochastic constrained minimise", true, true, false, false, false},
            {"undefined objective", false, true, false, true, false},
            // Terms that move their registrations as their inputs change
            // keep one per input they read through the end-of-solve refresh.
            {"if-then-else, tensor and canvas index, canvas element", false, true, true, false, true},
    };
    constexpr int difference = 0;
    constexpr int quotient = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env(c.stochastic);
        std::vector<TermWrapper*> v = pair(env, 5);
        TermWrapper* total = sum(env, v);
        std::vector<TermWrapper*> watched = {v[0], v[1], total};
        if (c.constrained) {
            env.enforceLeq(total, constant(env, 12), "cap");
            watched.push_back(env.constraints[0]);
        }
        env.objective = c.undefined ? TermWrapper::makeBinary(quotient, total, TermWrapper::makeBinary(difference, v[0], v[0]))
                                    : total;
        std::vector<Vekton_Impl::Composite*> switching;
        if (c.switching) {
            TermWrapper* k = ordinal(env, 0, 1);
            TermWrapper* chosen = env.if_({k, v[0], v[1]});
            TermWrapper* read = env.index({k}, env.tensor(Vekton_Impl::NdArray<TermWrapper*>(v)));
            // The canvas reads come in mirrored pairs like the two above, so
            // the registrations on v[0] and v[1] add up whatever k ends at.
            Vekton_Impl::CanvasWrapper* grid = env.canvas(Vekton_Impl::NdArray<TermWrapper*>(v));
            Vekton_Impl::CanvasWrapper* mirrored = env.canvas(Vekton_Impl::NdArray<TermWrapper*>({v[1], v[0]}));
            TermWrapper* picked = env.index({k}, grid);
            TermWrapper* mirroredPick = env.index({k}, mirrored);
            TermWrapper* element = grid->unpack(1).data[1];
            env.objective = sum(env, {chosen, read, picked, mirroredPick, element, total});
            watched.push_back(k);
            for (TermWrapper* h : {chosen, read, picked, mirroredPick, element}) {
                auto* composite = dynamic_cast<Vekton_Impl::Composite*>(h->main);
                ASSERT_NE(composite, nullptr);
                switching.push_back(composite);
            }
        }
        watched.push_back(env.objective);
        auto registrations = [&] {
            std::vector<int> counts;
            for (const Vekton_Impl::Composite* t : switching) counts.push_back(static_cast<int>(t->inputs.size()));
            for (const TermWrapper* h : watched) {
                counts.push_back(h->main->dependents.count);
                if (c.stochastic) counts.push_back(h->scenarioTerm(0)->dependents.count);
            }
            return counts;
        };
        const std::vector<int> before = registrations();
        for (int solve = 1; solve <= 2; ++solve) {
            CoutCapture out;
            try {
                env.optimize(0.05, Value(c.maximize ? noUpperBound : noLowerBound, 0), c.maximize);
                EXPECT_FALSE(c.undefined);
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(c.undefined);
            }
            EXPECT_EQ(registrations(), before) << "after solve " << solve;
        }
    }
}

// A solve reseeds the random engine with the seed plus 7 times the process
// id when the id is not negative, and keeps the sum as the new seed; the sum
// wraps around instead of overflowing.
TEST(Driver, ReseedsWithTheProcessId) {
    TempFolder install("zentrivox_driver_seed");
    ::setenv("VektonPath", install.path.c_str(), 1);
    struct Case {
        int processID;
        int afterFirst, afterSecond;
    };
    for (const Case& c : std::vector<Case>{{-1, 12177, 12177}, {0, 12177, 12177}, {3, 12198, 12219}, {300000000, 2100012177, -94955119}}) {
        Env env(c.processID, 5, false);
        env.objective = constant(env, 1);
        env.optimize(1, Value(noLowerBound, 0), false);
        EXPECT_EQ(env.seedValue, c.afterFirst) << c.processID;
        const int drawn = Corrobane::drawRandomInt(0, 1000000);
        Corrobane::seedRandom(c.afterFirst);
        if (c.processID <= 0) {
            EXPECT_EQ(drawn, Corrobane::drawRandomInt(0, 1000000)) << c.processID;
        }
        env.optimize(1, Value(noLowerBound, 0), false);
        EXPECT_EQ(env.seedValue, c.afterSecond) << c.processID;
    }
    ::unsetenv("VektonPath");
}

// Every random choice of a solve follows the environment's seed: two
// environments with the same model and seed take the same moves (the same
// number of evaluations to the same assignment); another seed takes others.
// The solves end at their bound, not by the clock.
TEST(Driver, SameSeedTakesTheSameMoves) {
    struct Run {
        std::int64_t evaluations;
        std::vector<double> values;
    };
    auto solve = [](int seed) {
        Env env(false);
        std::vector<TermWrapper*> v;
        for (int i = 0; i < 6; ++i)
            v.push_back(i % 2 == 0 ? continuous(env, 0, 10) : ordinal(env, 0, 10));
        for (int i = 0; i < 6; ++i)
            env.variablePriority(env.variableTerms[i], constant(env, i));
        env.variableBlock(env.variableTerms[5], env.makeConstant(Value(true)));
        env.enforceGeq(sum(env, {v[0], v[1]}), constant(env, 3), "demand");
        env.objective = sum(env, v);
        env.seed(seed);
        CoutCapture out;
        env.optimize(10, Value(3.05, 0), false);
        EXPECT_EQ(env.status, Vekton::bounded);
        std::vector<double> values;
        for (TermWrapper* x : v) values.push_back(valueOf(x));
        return Run{env.evaluationCount, values};
    };
    const Run first = solve(77);
    const Run second = solve(77);
    EXPECT_EQ(first.evaluations, second.evaluations);
    EXPECT_EQ(first.values, second.values);
    EXPECT_NE(solve(78).evaluations, first.evaluations);
}

}  // namespace
}  // namespace solve_test
