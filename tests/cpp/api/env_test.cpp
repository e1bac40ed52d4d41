/*
 * Drives an environment through its public members and checks the effect on the internal state
 * behind impl(): sampling, settings, seeds, reports, variable rules, counters, the parameter table
 * and solution files. Several tests first store good values, then make refused calls and confirm
 * that the stored values are unchanged. The last two tests cover use after end(), where operators
 * return empty terms and the other members tried raise an error, and a length mismatch that ends
 * the process.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZORBELIB/random.h"
#include "api_support.h"

namespace {

using api_test::errorOf;

using DataStructures::Value;

// A test may end env itself: a repeated end() is allowed, as the first test checks.
class Facade : public ::testing::Test {
protected:
    ~Facade() override { env.end(); }
    Vekton::Env env;
};

TEST_F(Facade, VersionAndRepeatedEnd)
{
    EXPECT_EQ(env.version(), "Calderune Vekton Version 2.0.0");
    env.end();
    env.end();
    EXPECT_EQ(env.impl(), nullptr);
    EXPECT_EQ(env.version(), "Calderune Vekton Version 2.0.0");
}

TEST_F(Facade, StochasticParametersDeriveTheSampledCount)
{
    struct Case {
        int futures;
        double speed;
        int sampled;
    };
    // The expected counts fit 300 * (1 - speed), with speed held to 0..1 and the result held
    // between 1 and the number of futures. So 0.25 gives 225, -5 counts as 0 and gives 300, 2
    // counts as 1 and gives 1, and 100 futures cap 300 at 100. The 1e300 speeds check that extreme
    // values reach the same limits.
    for (const Case& c : {Case{1000, 0.25, 225}, Case{100, 0, 100}, Case{1000, 2, 1}, Case{1000, -5, 300},
                          Case{1000, 0.5, 150}, Case{1000, -1e300, 300}, Case{1000, 1e300, 1}}) {
        env.set_stochastic_parameters(c.futures, c.speed);
        Vekton_Impl::Env* e = env.impl();
        EXPECT_EQ(e->sampledCount, c.sampled) << c.futures << " " << c.speed;
        EXPECT_EQ(e->futureCount, c.futures);
        ASSERT_EQ(e->sampleIndices.size(), static_cast<std::size_t>(c.sampled));
        for (int i = 0; i < c.sampled; ++i) EXPECT_EQ(e->sampleIndices[i], i);
    }
}

TEST_F(Facade, StochasticParametersRefuseWhatCannotBeSampled)
{
    // Speed 0.5 samples 150 of the 500 futures; both refused calls below must leave these numbers.
    env.set_stochastic_parameters(500, 0.5);
    EXPECT_EQ(errorOf([&] { env.set_stochastic_parameters(1000, std::nan("")); }),
              "Error in set_stochastic_parameters! Speed must be a number!\n");
    EXPECT_EQ(errorOf([&] { env.set_stochastic_parameters(0, 0.5); }),
              "Error in set_stochastic_parameters! There must be at least one future!\n");
    EXPECT_EQ(env.impl()->futureCount, 500);
    EXPECT_EQ(env.impl()->sampledCount, 150);
}

TEST_F(Facade, SettingsAreStored)
{
    Vekton_Impl::Env* e = env.impl();
    env.set_parallel_coordination_parameters(2.5, 7);
    EXPECT_EQ(e->coordinationInterval, 2.5);
    EXPECT_EQ(e->initialCoordinationAfter, 7);
    env.prune_seeds();
    EXPECT_TRUE(e->pruneSeeds);
    env.do_not_prune_seeds();
    EXPECT_FALSE(e->pruneSeeds);
    env.clean_solution();
    EXPECT_TRUE(e->cleanUp);
    EXPECT_EQ(e->cleanUpRounds, 10);
    env.clean_solution(3);
    EXPECT_EQ(e->cleanUpRounds, 3);
}

TEST_F(Facade, SeedReachesBothEnvironments)
{
    Vekton::Env stochastic(true);
    stochastic.seed(99);
    EXPECT_EQ(stochastic.impl()->seedValue, 99);
    EXPECT_EQ(stochastic.impl()->scenarioEnv->seedValue, 99);
    // Copies the state of the global engine. Reseeding with 99 must reach the same state, which
    // shows that seed() also seeded this engine and that nothing has drawn from it since.
    const auto afterSeed = Corrobane::randomEngine;
    Corrobane::seedRandom(99);
    EXPECT_EQ(Corrobane::randomEngine, afterSeed);
    stochastic.end();
}

TEST_F(Facade, ReportChecksLengthsThenDeterminism)
{
    Vekton_Impl::Env* e = env.impl();
    const Vekton::Term x = env.continuous(0, 1);
    const Vekton::Term random = env.convert(2.0);
    // The flag is cleared by hand, so a plain constant is treated as a distribution in the checks
    // below.
    api_test::mainOf(random)->deterministic = false;
    env.set_report(5, {x}, {"x"});
    struct Case {
        std::vector<Vekton::Term> terms;
        std::vector<std::string> names;
        std::string error;
    };
    // The first row breaks both rules and expects the length error, so lengths are compared before
    // determinism. Each refused call must keep the report stored above.
    const std::vector<Case> cases = {
        {{random}, {}, "Error in set_report! The vectors of terms and their associated IDs must have the same length!\n"},
        {{x, random}, {"x", "r"}, "Error in set_report! Cannot report values of terms that represent distributions!\n"},
        {{x, Vekton::Term()}, {"x", "e"}, "Term is empty!\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { env.set_report(9, c.terms, c.names); }), c.error);
        EXPECT_EQ(e->reportInterval, 5);
        EXPECT_EQ(e->reportTerms.size(), 1u);
    }
    // Without lists the call clears the stored terms and names as well as setting the interval.
    env.set_report(7);
    EXPECT_TRUE(e->reportTerms.empty());
    EXPECT_TRUE(e->reportNames.empty());
    EXPECT_EQ(e->reportInterval, 7);
}

TEST_F(Facade, PriorityAndBlockNeedADecisionVariable)
{
    const Vekton::Term x = env.continuous(0, 1);
    const Vekton::Term expression = env.sqr(x);
    EXPECT_EQ(errorOf([&] { env.variable_priority(expression, x); }), "Must provide a variable to set variable priority!");
    EXPECT_EQ(errorOf([&] { env.variable_block(expression, x); }), "Must provide a variable to block with variable_block!");
    const Vekton::Term condition = env.convert(true);
    env.variable_priority(x, expression);
    env.variable_block(x, condition);
    env.variable_block(x, condition);
    auto* v = dynamic_cast<Vekton_Impl::VariableTerm*>(api_test::mainOf(x));
    // Priorities are keyed by the variable's main term and hold the expression's wrapper; the
    // repeated block is stored twice, not merged.
    EXPECT_EQ(env.impl()->priorities.byVariable[v], std::vector<Vekton_Impl::TermWrapper*>{expression.wrapper()});
    EXPECT_EQ(env.impl()->blocks.byVariable[v].size(), 2u);
}

TEST_F(Facade, CategoricalRemovalRulesKeepValueVariableCondition)
{
    const Vekton::Term c1 = env.convert(true), c2 = env.convert(false);
    const Vekton::Term v1 = env.categorical(0, 5), v2 = env.categorical(0, 9);
    env.remove_categorical(c1, v1, 3);
    // Lists are paired by position: value 4 goes with v1 and c1, value 5 with v2 and c2.
    env.remove_categorical({c1, c2}, {v1, v2}, {4, 5});
    const auto& rules = env.impl()->categoricalRemovals;
    ASSERT_EQ(rules.size(), 3u);
    const long long values[] = {3, 4, 5};
    const Vekton::Term* variables[] = {&v1, &v1, &v2};
    const Vekton::Term* conditions[] = {&c1, &c1, &c2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rules[i].value, values[i]);
        EXPECT_EQ(rules[i].variable, variables[i]->wrapper());
        EXPECT_EQ(rules[i].condition, conditions[i]->wrapper());
    }
    // The first pair is valid, but the empty second variable refuses the whole call, so no rule is
    // added.
    EXPECT_EQ(errorOf([&] { env.remove_categorical({c1, c2}, {v1, Vekton::Term()}, {1, 2}); }), "Term is empty!\n");
    EXPECT_EQ(rules.size(), 3u);
}

TEST_F(Facade, CountersAndStatus)
{
    Vekton::Env stochastic(true);
    stochastic.impl()->evaluationCount = 5;
    stochastic.impl()->scenarioEnv->evaluationCount = 7;
    // Evaluations of the environment and its scenario environment are added: 5 + 7.
    EXPECT_EQ(stochastic.get_number_evaluations(), 12);
    stochastic.end();

    env.continuous(0, 1);
    // An interval of one point becomes a constant, so it is left out of the two variables counted
    // below.
    env.continuous(2, 2);
    env.enforce_leq(env.continuous(0, 3), 2);
    EXPECT_EQ(env.get_number_variables(), 2);
    EXPECT_EQ(env.get_number_constraints(), 1);
    EXPECT_EQ(env.get_status(), Vekton::unoptimized);
    env.impl()->status = 4;
    EXPECT_EQ(env.get_status(), Vekton::timeout);
}

TEST_F(Facade, SizeSettersAddressTheirParameterRows)
{
    struct Case {
        std::function<void()> set;
        std::vector<int> rows;  // rows whose bias becomes ln(1/0.2 - 1)
    };
    const std::vector<Case> cases = {
        {[&] { env.set_local_improvement_size(0.2); }, {0, 6}},
        {[&] { env.set_global_improvement_size(0.2); }, {4}},
        {[&] { env.set_exploration_size(0.2, 0.2); }, {8, 9}},
        {[&] { env.set_restart_likelihood(0.2); }, {12}},
    };
    const std::vector<double> defaults = env.impl()->parameterTable;
    for (const Case& c : cases) {
        // Restoring the defaults keeps rows set by the previous case from showing up in this one.
        env.impl()->parameterTable = defaults;
        c.set();
        for (int row = 0; row < 15; ++row) {
            const bool set = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
            // The table has 12 numbers per row with the bias last, at index 11. A size of 0.2
            // becomes ln(1/0.2 - 1) = ln 4; rows not named by the case must keep their default.
            const double expected = set ? std::log(4.0) : defaults[row * 12 + 11];
            EXPECT_NEAR(env.impl()->parameterTable[row * 12 + 11], expected, 1e-12) << "row " << row;
        }
    }
}

TEST_F(Facade, ParameterListsOfTheWrongSizeChangeNothingAndAnEmptyOneRestoresTheDefaults)
{
    const std::vector<double> before = env.impl()->parameterTable;
    EXPECT_EQ(errorOf([&] { env.set_default_parameters(std::vector<double>(14, 0.5)); }),
              "Error in Parameter Structure!\n");
    // One short of the full 15 * 12 = 180 numbers.
    EXPECT_EQ(errorOf([&] { env.set_parameters(std::vector<double>(179, 1)); }), "Error in Parameter Structure!\n");
    EXPECT_EQ(env.impl()->parameterTable, before);
    env.set_default_parameters(std::vector<double>(16, 0.5));
    // A size of 0.5 gives a bias of ln(1/0.5 - 1) = ln 1 = 0.
    for (int row = 0; row < 15; ++row) EXPECT_EQ(env.impl()->parameterTable[row * 12 + 11], 0.0);
    env.set_parameters(std::vector<double>{});
    EXPECT_EQ(env.impl()->parameterTable, before);
}

TEST_F(Facade, EvaluateBringsEveryTermUpToDate)
{
    const Vekton::Term x = env.continuous(0, 10);
    const Vekton::Term y = env.sqr(x);
    // Setting the variable directly does not update y, which still holds the square of the
    // starting value 0 until evaluate() runs.
    dynamic_cast<Vekton_Impl::VariableTerm&>(*api_test::mainOf(x)).setValue(3);
    EXPECT_EQ(y.get_value(), 0.0);
    env.evaluate();
    EXPECT_EQ(y.get_value(), 9.0);
}

TEST_F(Facade, SolutionFilesRoundTrip)
{
    env.continuous(0, 10, 2.5);
    env.ordinal(0, 10, 7);
    const std::string path = ::testing::TempDir() + "facade_solution.bin";
    env.write_solution(path);
    testing::internal::CaptureStdout();
    env.initialize_solution(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "reading initial solution\nREADING INITIAL FROM " + path + "\n");
    EXPECT_FALSE(env.impl()->noInitialSolution);
    // Values come back as doubles in the order the variables were created.
    EXPECT_EQ(env.impl()->initialSolution, (std::vector<double>{2.5, 7}));
    std::remove(path.c_str());
}

TEST_F(Facade, ConvertOfABoolIsABoolConstant)
{
    const Vekton::Term t = env.convert(true);
    EXPECT_EQ(api_test::valueOf(t).kind(), Value::boolKind);
    EXPECT_EQ(t.get_value(), 1.0);
}

TEST_F(Facade, EndedEnvironmentRefusesEverythingButTheOperators)
{
    Vekton::Env ended;
    const Vekton::Term x = ended.continuous(0, 1);
    ended.end();
    EXPECT_EQ(ended.sqrt(x).wrapper(), nullptr);
    EXPECT_EQ(ended.div(x, 2.0).wrapper(), nullptr);
    EXPECT_EQ(ended.power(2, x).wrapper(), nullptr);
    // Even a call with an empty list, as for and_, must raise the error rather than return early.
    const std::vector<std::function<void()>> uses = {
        [&] { ended.seed(1); },
        [&] { ended.set_stochastic_parameters(10, 0); },
        [&] { ended.evaluate(); },
        [&] { ended.get_status(); },
        [&] { ended.get_number_variables(); },
        [&] { ended.continuous(0, 1); },
        [&] { ended.categorical(0, 9, std::vector<long long>{1, 2}); },
        [&] { ended.convert(std::vector<int>{1}); },
        [&] { ended.infeasbility(); },
        [&] { ended.and_(std::vector<Vekton::Constraint>{}); },
        [&] { ended.set_local_improvement_size(0.5); },
    };
    for (const auto& use : uses) EXPECT_EQ(errorOf(use), "Environment has been ended!\n");
}

TEST(FacadeDeath, RemovalListsOfDifferentLengthsEndTheProcess)
{
    Vekton::Env env;
    const Vekton::Term c = env.convert(true);
    const Vekton::Term v = env.categorical(0, 5);
    // EXPECT_EXIT matches its pattern against stderr, so the child first sends stdout there. The
    // redirect sits inside the statement and therefore leaves the parent's stdout alone.
    EXPECT_EXIT(
        {
            api_test::stdoutToStderr();
            env.remove_categorical({c}, {v, v}, {1, 2});
        },
        ::testing::ExitedWithCode(231), "Error in Env::Remove_categorical!\nVector sizes do not match\n");
    env.end();
}

}  // namespace
