/*
 * Runs the local search on small models with a known optimum and checks the result, the state left
 * behind, the printed progress and the clean-up. A ModelCase feeds a Fixture, which joins
 * evaluator, learned parameters and search; tests then set hooks on the evaluator, such as target,
 * to watch the assignments being scored. Random draws are seeded by a free function, not per
 * search, so the tests that run a search seed before they build the Fixture. Time is counted in
 * evaluations, except in the test that goes back to the steady clock.
 */
#include "ZORBELIB/local_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "ZORBELIB/clock.h"
#include "ZORBELIB/random.h"
#include "support/default_models.h"
#include "support/function_eval.h"

namespace {

using Corrobane::LocalSearch;
using Corrobane::Variable;
using TestSupport::FunctionEval;

// A model with a known optimum: its records, start, objective and extra set-up.
struct ModelCase {
    // Becomes the suffix of the generated test's name, so it must differ between cases and consist
    // of letters and digits.
    std::string name;
    std::vector<Variable> records;
    std::vector<double> start;
    FunctionEval::Function objective;
    double optimum;
    double tolerance;  // how close the best objective must come
    // Called by Fixture once the evaluator exists and before the search is built on it, so that
    // groups of variables are declared by the time the search is constructed.
    std::function<void(FunctionEval&)> setUp = [](FunctionEval&) {};
    // Checked on every assignment the search evaluates.
    std::function<bool(const std::vector<double>&)> invariant = [](const std::vector<double>&) { return true; };
};

std::vector<Variable> repeat(const Variable& v, int count) { return std::vector<Variable>(count, v); }

// The minimum is 2.5, reached at the centre, which lies inside the [-10, 10] bounds. Being above
// zero, it lets tests use targets such as 0 or -1 that cannot be met.
double quadratic(const std::vector<double>& x) {
    const double centre[] = {1.5, -2.25, 3.0};
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += (x[i] - centre[i]) * (x[i] - centre[i]);
    return 2.5 + sum;
}

bool isPermutation(const std::vector<double>& x, int first, int count) {
    std::vector<bool> seen(count, false);
    for (int k = 0; k < count; ++k) {
        const double p = x[first + k];
        // The order of these checks matters: a value must be whole and within [0, count) before it
        // is used as an index into seen. With count 6, the values 0 1 2 3 4 4 fail at the second
        // 4.
        if (p != std::round(p) || p < 0 || p >= count || seen[static_cast<int>(p)]) return false;
        seen[static_cast<int>(p)] = true;
    }
    return true;
}

// Normalised weights of a combination: raw weights divided by their sum.
std::vector<double> normalised(const std::vector<double>& x) {
    double sum = 0;
    for (double w : x) sum += w;
    std::vector<double> out;
    // Weights that are all 0 count as equal shares, which avoids dividing by zero: four zeros give
    // 0.25 each.
    for (double w : x) out.push_back(sum > 0 ? w / sum : 1.0 / x.size());
    return out;
}

// Other tests pick cases by position (0 the quadratic, 2 the lists, 4 the permutation, 5 the
// convex weights), so new cases belong at the end.
std::vector<ModelCase> modelCases() {
    std::vector<ModelCase> cases;
    cases.push_back({"ContinuousQuadratic", repeat(Variable(0, -10, 10), 3), {9, 9, -9}, quadratic, 2.5, 1e-6});
    cases.push_back({"Integer",
                     repeat(Variable(1, -20, 30), 4),
                     {-20, 30, 0, 5},
                     [](const std::vector<double>& x) {
                         // Zero at 7, -13, 29, 7. The last term ties the fourth variable to the
                         // first: with both at 5, moving the first alone to 6 gains 1 and loses 1,
                         // so single steps there meet a plateau.
                         return std::fabs(x[0] - 7) + std::fabs(x[1] + 13) + 2 * std::fabs(x[2] - 29) +
                                std::fabs(x[3] - x[0]);
                     },
                     0, 0});
    {
        // A list with gaps, filled in by hand: the bounds are its smallest and largest value and
        // range is their difference, 25 - 1 = 24. These fields must agree when the values are
        // changed.
        Variable list;
        list.type = 2;
        list.lower = 1;
        list.upper = 25;
        list.range = 24;
        list.values = list.valuesCopy = {1, 4, 9, 16, 25};
        std::vector<Variable> records = {list, list, Variable(1, 0, 2), Variable(2, -3, 3)};
        cases.push_back({"Categorical",
                         records,
                         {1, 1, 0, -3},
                         [](const std::vector<double>& x) {
                             // Zero at 16, 9, 1, 2. Equal values in the two lists cost 5 more, so
                             // the choice for one depends on the other, and the start, with both
                             // at 1, pays that penalty.
                             return std::fabs(x[0] - 16) + std::fabs(x[1] - 9) + 3 * std::fabs(x[2] - 1) +
                                    std::fabs(x[3] - 2) + (x[0] == x[1] ? 5 : 0);
                         },
                         0, 0});
    }
    cases.push_back({"Mixed",
                     {Variable(0, -5, 5), Variable(1, 0, 100), Variable(2, 0, 4), Variable(0, 0, 1)},
                     {-5, 0, 0, 1},
                     [](const std::vector<double>& x) {
                         // The extra 1 above 50 puts a jump in the objective on the far side of
                         // the optimum at 42. The other variables want 0.75, 3 and 0.25.
                         return (x[0] - 0.75) * (x[0] - 0.75) + std::fabs(x[1] - 42) + std::fabs(x[2] - 3) +
                                std::fabs(x[3] - 0.25) + (x[1] > 50 ? 1 : 0);
                     },
                     0, 1e-6});
    {
        // The wanted order is itself a permutation of 0 to 5, so the optimum of 0 can be reached.
        // The seventh variable stays outside the group and wants 1.5, which mixes ordinary moves
        // with those on the permutation.
        const int order[] = {3, 0, 5, 1, 4, 2};
        ModelCase c{"Permutation",
                    repeat(Variable(0, 0, 5), 7),
                    {0, 1, 2, 3, 4, 5, 2},
                    [order](const std::vector<double>& x) {
                        double sum = std::fabs(x[6] - 1.5);
                        for (int k = 0; k < 6; ++k) sum += std::fabs(x[k] - order[k]);
                        return sum;
                    },
                    0,
                    1e-6};
        // The variables are declared continuous; it is this grouping, not their type, that makes
        // whole and distinct values the rule the invariant checks.
        c.setUp = [](FunctionEval& e) { e.addPermutation(0, 6); };
        c.invariant = [](const std::vector<double>& x) { return isPermutation(x, 0, 6); };
        cases.push_back(c);
    }
    {
        ModelCase c{"ConvexWeights",
                    repeat(Variable(0, 0, 1), 4),
                    {0.25, 0.25, 0.25, 0.25},
                    [](const std::vector<double>& x) {
                        const double wanted[] = {0.1, 0.2, 0.3, 0.4};
                        // Only the proportions count, so many plans are optimal: 0.25, 0.5, 0.75,
                        // 1 scores the same as 0.1, 0.2, 0.3, 0.4. The invariant therefore checks
                        // the bounds of the raw weights and not their sum.
                        const std::vector<double> w = normalised(x);
                        double sum = 0;
                        for (int k = 0; k < 4; ++k) sum += (w[k] - wanted[k]) * (w[k] - wanted[k]);
                        return sum;
                    },
                    0,
                    1e-6};
        c.setUp = [](FunctionEval& e) { e.addCombination(0, 4); };
        c.invariant = [](const std::vector<double>& x) {
            return std::all_of(x.begin(), x.end(), [](double w) { return w >= 0 && w <= 1; });
        };
        cases.push_back(c);
    }
    return cases;
}

// A search over one FunctionEval with the default learned parameters. Its
// clock counts the evaluations, 10^5 to the second, so that a seeded search
// takes the same steps on any machine and load.
struct Fixture {
    explicit Fixture(const ModelCase& c, double reportInterval = 1e9,
                     std::vector<std::string> reportNames = {})
        : eval(c.records, c.start, c.objective) {
        // The set-up has to come before the search is made, since the constructor is given the
        // evaluator's size and variables.
        c.setUp(eval);
        search = std::make_unique<LocalSearch>(eval.size(), eval.variables(), &eval, models.models, reportInterval,
                                               reportNames, -1.0, 5.0, 1, -1, 0, false);
        // With this clock a limit of 1.5 allows about 150,000 evaluations. The counter belongs to
        // eval, so eval must live as long as the search; declaring search last has it destroyed
        // first.
        search->clock = Corrobane::WorkClock{&eval.evaluations, 1e-5};
    }
    TestSupport::DefaultModels models;
    FunctionEval eval;
    std::unique_ptr<LocalSearch> search;
};

class SearchReachesOptimum : public ::testing::TestWithParam<ModelCase> {};

TEST_P(SearchReachesOptimum, WithinItsTimeLimit) {
    const ModelCase& c = GetParam();
    Corrobane::seedRandom(12177);
    Fixture f(c);
    int broken = 0;
    // The hook is set after the Fixture is built and returns the same objective, so the search is
    // unchanged while each assignment passed to it is checked.
    f.eval.target = [&](const std::vector<double>& x) {
        if (!c.invariant(x)) ++broken;
        return c.objective(x);
    };
    const double result = f.search->run(1.5, c.optimum + c.tolerance, false);

    EXPECT_LE(result, c.optimum + c.tolerance) << c.name;
    // The limit is 1.5, so a run that ends before 1.45 was stopped by its target and not by the
    // clock.
    EXPECT_LT(f.search->clock.seconds(), 1.45) << c.name << ": the target should end the run";
    EXPECT_EQ(broken, 0) << c.name << ": an evaluated assignment broke the model's invariant";
    // Scoring the returned plan afresh catches a result that drifted from the plan it claims to
    // describe.
    EXPECT_DOUBLE_EQ(result, c.objective(f.search->best().plan()));
    EXPECT_EQ(f.eval.values, f.search->best().plan()) << "the evaluator is left at the best solution";
    for (int i = 0; i < f.eval.size(); ++i) {
        const Variable& v = *f.eval.variables()[i];
        const double x = f.search->best().plan()[i];
        EXPECT_GE(x, v.lower);
        EXPECT_LE(x, v.upper);
        if (v.type == 1 || v.type == 2 || v.type == 3) {
            EXPECT_EQ(x, std::round(x));
        }
        // Being whole and within bounds is not enough for a list: 2 lies in [1, 25] but is not one
        // of 1, 4, 9, 16, 25.
        if (v.type == 2) {
            EXPECT_NE(std::find(v.values.begin(), v.values.end(), std::int64_t(x)), v.values.end());
        }
    }
}

// This covers both TEST_P bodies of the suite, the one below as well, so a new case is run for its
// optimum and for its invariant.
INSTANTIATE_TEST_SUITE_P(Models, SearchReachesOptimum, ::testing::ValuesIn(modelCases()),
                         [](const auto& info) { return info.param.name; });

// Every move kind runs when the target is out of reach; none may break the
// model's invariant (a permutation stays one, weights stay within [0, 1]).
TEST_P(SearchReachesOptimum, KeepsInvariantUnderEveryMove) {
    const ModelCase& c = GetParam();
    Corrobane::seedRandom(31);
    Fixture f(c);
    long evaluations = 0;
    int broken = 0;
    f.eval.target = [&](const std::vector<double>& x) {
        ++evaluations;
        if (!c.invariant(x)) ++broken;
        return c.objective(x);
    };
    // A target 1 below the optimum cannot be met, so the run goes on to its limit, about 25,000
    // evaluations; the check for more than 1000 shows that the invariant was really put to the
    // test.
    f.search->run(0.25, c.optimum - 1, false);
    EXPECT_GT(evaluations, 1000);
    EXPECT_EQ(broken, 0) << c.name;
}

TEST(SearchReachesOptimum, ConvexWeightsStayAConvexCombination) {
    const ModelCase c = modelCases()[5];
    Corrobane::seedRandom(99);
    Fixture f(c);
    f.search->run(1.5, c.tolerance, false);
    const std::vector<double> w = normalised(f.search->best().plan());
    double sum = 0;
    for (double x : w) {
        EXPECT_GE(x, 0);
        sum += x;
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    // The tolerance follows from the objective: a sum of squared errors of at most 1e-6 leaves no
    // single weight more than 1e-3 from its goal.
    EXPECT_NEAR(w[3], 0.4, 1e-3);
}

// Many local minima, so perturbations, walks, line searches and restarts all
// run before the target is met.
double rastrigin(const std::vector<double>& x) {
    // The minimum is 0 at the origin, with local minima near the other whole numbers. The test
    // starts on half numbers, near the crests: 4.5 alone contributes 10 + 20.25 + 10 = 40.25.
    double sum = 10.0 * x.size();
    for (double v : x) sum += v * v - 10 * std::cos(2 * M_PI * v);
    return sum;
}

TEST(SearchTrajectory, RepeatsForTheSameSeed) {
    const ModelCase c{"Rastrigin", repeat(Variable(0, -5.12, 5.12), 8), {4.5, -3.5, 2.5, -4.5, 3.5, 1.5, -2.5, 0.5}, rastrigin, 0, 0.01};
    std::vector<double> logs[2];
    for (auto& log : logs) {
        Corrobane::seedRandom(4242);
        Fixture f(c);
        f.eval.logging = true;
        EXPECT_LE(f.search->run(1.5, c.tolerance, false), c.tolerance);
        f.search->cleanSolution(3, 10000, 2.0);
        log = f.eval.log;
    }
    // Two short or empty logs would agree without proving much, so the length is checked before
    // the logs are compared number by number, with no tolerance.
    EXPECT_GT(logs[0].size(), 10000u);
    EXPECT_EQ(logs[0], logs[1]);

    Corrobane::seedRandom(4243);
    Fixture other(c);
    other.eval.logging = true;
    other.search->run(1.5, c.tolerance, false);
    EXPECT_NE(other.eval.log, logs[0]) << "another seed takes other moves";
}

// Captures std::cout while alive.
struct CaptureOutput {
    CaptureOutput() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CaptureOutput() { std::cout.rdbuf(old); }
    // Must stay declared before old: members are initialised in this order, and the initialiser of
    // old already hands this stream's buffer to std::cout.
    std::ostringstream text;
    std::streambuf* old;
};

// True for "<digits>.<six digits>" followed by `rest`, in `text` from `at`.
bool fixedThen(const std::string& text, std::size_t at, const std::string& rest, std::size_t& end) {
    // Here i stops at the point, so the decimals take i + 1 to i + 6 and rest must start at i + 7.
    // In "00.012345: Objective" read from 0, i is 2 and rest starts at 9. A minus sign does not
    // match. The position in end is meant for use after a true result.
    std::size_t i = at;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == at || i >= text.size() || text[i] != '.') return false;
    for (int k = 1; k <= 6; ++k)
        if (i + k >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + k]))) return false;
    end = i + 7 + rest.size();
    return text.compare(i + 7, rest.size(), rest) == 0;
}

// "At time <t>: Objective = <x>; Status = <status>" with six decimals, t from 100.
bool isProgressLine(const std::string& text, const std::string& status) {
    // The head takes the first digit of the time, so 100.012345 leaves "00.012345" for fixedThen.
    // A time printed without the offset of 100 would start with 0 and fail here.
    const std::string head = "At time 1";
    std::size_t end = 0;
    if (text.compare(0, head.size(), head) != 0) return false;
    if (!fixedThen(text, head.size(), ": Objective = ", end)) return false;
    // Passing end twice works because the start position is taken by value and the new end is
    // written through the reference.
    if (!fixedThen(text, end, "; Status = ", end)) return false;
    return text.substr(end) == status;
}

TEST(SearchProgress, LinesFollowTheFixedFormat) {
    struct LineCase {
        double violation;
        std::int64_t constraints;
        const char* status;
    };
    // The last case shows that a small violation, 0.0005 on one constraint, is still reported as
    // Feasible, with no score after it.
    for (const LineCase& line : {LineCase{0, 0, "Feasible"}, LineCase{6, 4, "Infeasible (score = 50.000000%)"},
                                 LineCase{0.0005, 1, "Feasible"}}) {
        const ModelCase c = modelCases()[0];
        Corrobane::seedRandom(1);
        // A report interval of 0 makes progress lines appear within a run as short as 0.05; the
        // Fixture's default of 1e9 keeps the other searches quiet.
        Fixture f(c, 0.0);
        f.eval.violation = [&](const std::vector<double>&) { return line.violation; };
        f.eval.constraints = line.constraints;
        f.search->timeOffset = 100;
        std::string out;
        {
            CaptureOutput capture;
            f.search->run(0.05, -1, false);
            // The text is copied while the capture is alive; leaving the block then restores
            // std::cout before the checks below may print.
            out = capture.text.str();
        }
        std::istringstream lines(out);
        int count = 0;
        for (std::string text; std::getline(lines, text); ++count)
            EXPECT_TRUE(isProgressLine(text, line.status)) << text;
        EXPECT_GT(count, 0);
        EXPECT_EQ(out.back(), '\n');
    }
}

// On the steady clock: a run whose target is out of reach uses its limit.
TEST(SearchEndTiming, ByTimeLimitWhenTheTargetIsOutOfReach) {
    // A limit of 0 still has to return a true result: a score, a best plan and an evaluator that
    // agree.
    for (double limit : {0.0, 0.2}) {
        const ModelCase c = modelCases()[0];
        Corrobane::seedRandom(7);
        Fixture f(c);
        // Replaces the evaluation counter set by Fixture, as this test compares the run with real
        // seconds. The upper margin of 0.3 s leaves room for a busy machine.
        f.search->clock = Corrobane::WorkClock{};
        const double start = Corrobane::steadyClockSeconds();
        const double result = f.search->run(limit, 0.0, false);
        const double seconds = Corrobane::steadyClockSeconds() - start;
        // The last iteration starts only when it can end before the limit.
        EXPECT_GE(seconds, 0.9 * limit);
        EXPECT_LT(seconds, limit + 0.3);
        EXPECT_GE(result, 2.5);
        // The start scores 2.5 + 56.25 + 126.5625 + 144 = 329.3125, and the search may not return
        // anything worse.
        EXPECT_LE(result, quadratic(c.start));
        EXPECT_DOUBLE_EQ(result, f.search->best().score());
        EXPECT_DOUBLE_EQ(f.search->best().objective(), result);
        EXPECT_EQ(f.eval.values, f.search->best().plan());
    }
}

TEST(SearchEnd, ResamplesFuturesOnlyForAStochasticModel) {
    for (bool stochastic : {false, true}) {
        const ModelCase c = modelCases()[0];
        Corrobane::seedRandom(7);
        Fixture f(c);
        f.eval.stochastic = stochastic;
        f.search->run(0.1, 0.0, false);
        // One resampling would not do for a stochastic model: the futures have to be drawn again
        // during the run. Otherwise the count must stay at 0.
        if (stochastic) {
            EXPECT_GT(f.eval.resampleCalls, 1);
        } else {
            EXPECT_EQ(f.eval.resampleCalls, 0);
        }
        EXPECT_EQ(f.eval.values, f.search->best().plan());
    }
}

TEST(SearchEnd, ResumedRunAtItsTargetMakesNoMove) {
    const ModelCase c = modelCases()[0];
    Corrobane::seedRandom(7);
    Fixture f(c);
    f.search->run(0.1, 0.0, false);
    const double reached = f.search->best().score();
    // Logging starts after the first run, so the log holds the resumed run alone. An entry of -1.0
    // is what the check below takes as the mark of a move.
    f.eval.logging = true;
    EXPECT_DOUBLE_EQ(f.search->run(5.0, reached, true), reached);
    for (double entry : f.eval.log) EXPECT_NE(entry, -1.0) << "no move was tried";
}

TEST(SearchCleanUp, SweepsEveryVariableToACoordinateOptimum) {
    ModelCase c{"Separable", repeat(Variable(1, -50, 50), 30), std::vector<double>(30, -50),
                [](const std::vector<double>& x) {
                    // Each variable has its own goal, a multiple of 3 from 0 to 18 (variable 8
                    // wants 3), and no terms are shared, so sweeping one variable at a time can
                    // solve the model.
                    double sum = 0;
                    for (int i = 0; i < 30; ++i) sum += std::fabs(x[i] - (i % 7) * 3);
                    return sum;
                },
                0, 0};
    for (int seed : {3, 11, 19}) {
        Corrobane::seedRandom(seed);
        Fixture f(c);
        // A run without time gives the clean-up a best solution to start from; the ASSERT makes
        // sure that it still leaves something to improve.
        f.search->run(0.0, -1, false);
        const double before = f.search->best().score();
        ASSERT_GT(before, 0);
        EXPECT_DOUBLE_EQ(f.search->cleanSolution(0, 10000, 2.0), before) << "no rounds change nothing";
        EXPECT_EQ(f.search->best().plan(), std::vector<double>(f.eval.values)) << "no rounds leave best in place";
        // Sweeps stop after one that changes nothing; integer probes are rounded
        // outwards, so each variable ends at its optimum or next to it.
        const double after = f.search->cleanSolution(40, 10000, 2.0);
        EXPECT_LT(after, before);
        EXPECT_DOUBLE_EQ(f.search->best().score(), after);
        for (int i = 0; i < 30; ++i) EXPECT_NEAR(f.search->best().plan()[i], (i % 7) * 3, 1.0) << i;
    }
}

TEST(SearchCleanUp, ImprovesListsAndPermutations) {
    for (int index : {2, 4}) {
        const ModelCase c = modelCases()[index];
        Corrobane::seedRandom(5);
        Fixture f(c);
        f.search->run(0.0, -1, false);
        EXPECT_LE(f.search->cleanSolution(10, 10000, 2.0), f.search->best().score() + 1e-12);
        EXPECT_TRUE(c.invariant(f.search->best().plan())) << c.name;
        // The starts score 36 for the lists (15 + 8 + 3 + 5 and the penalty of 5) and 12.5 for the
        // permutation, and the clean-up must end strictly below that.
        EXPECT_LT(f.search->best().score(), c.objective(c.start)) << c.name;
    }
}

TEST(SearchDomain, ListsEmptiedByRemovalsAreLeftAlone) {
    for (std::vector<std::int64_t> left : {std::vector<std::int64_t>{}, std::vector<std::int64_t>{4}}) {
        Variable list(2, 0, 9);
        // The bounds stay 0 to 9 while the values shrink to none or to the current 4, so a move
        // drawn from the bounds would be noticed. The objective ignores this variable, so moving
        // it would cost the search nothing.
        list.values = left;
        ModelCase c{"Emptied", {list, Variable(0, -1, 1)}, {4, 1},
                    [](const std::vector<double>& x) { return x[1] * x[1]; }, 0, 0};
        Corrobane::seedRandom(8);
        Fixture f(c);
        int moved = 0;
        f.eval.target = [&](const std::vector<double>& x) {
            if (x[0] != 4) ++moved;
            return c.objective(x);
        };
        f.search->run(0.2, -1, false);
        EXPECT_EQ(moved, 0) << left.size() << " values left";
        EXPECT_EQ(f.search->best().plan()[0], 4);
    }
}

// Every new best removes a value from each list while passes may be
// walking the lists; half the variables start at their optimum, so their
// scans run through the whole sample.
TEST(SearchDomain, ListsShrinkingDuringPassesAreReadSafely) {
    const int n = 60;
    std::vector<double> start(n);
    // Even variables start at their goal of 12, odd ones at 0 with a goal of 30, so there are new
    // bests to find and removals to trigger.
    for (int i = 0; i < n; ++i) start[i] = i % 2 ? 0 : 12;
    ModelCase c{"Shrinking", repeat(Variable(2, 0, 40), n), start,
                [](const std::vector<double>& x) {
                    double sum = 0;
                    for (int i = 0; i < n; ++i) sum += std::fabs(x[i] - (i % 2 ? 30 : 12));
                    return sum;
                },
                0, 0};
    Corrobane::seedRandom(9);
    Fixture f(c, 0.0);
    f.eval.shrinkingLists = true;
    {
        CaptureOutput capture;
        f.search->run(0.3, -1, false);
    }
    EXPECT_GT(f.eval.removalCalls, 0);
    // However many removals took place, at least two values must be left in each list, so there is
    // still a choice to make.
    for (int i = 0; i < n; ++i) EXPECT_GE(f.eval.variables()[i]->values.size(), 2u);
}

TEST(SearchDomain, ClampRoundsIntegralKindsFirst) {
    Variable list;
    list.type = 2;
    list.lower = 1;
    list.upper = 9;
    list.values = {1, 5, 9};
    FunctionEval eval({Variable(0, -1, 1), Variable(1, 0, 10), list}, {0, 0, 0},
                      [](const std::vector<double>&) { return 0.0; });
    TestSupport::DefaultModels models;
    LocalSearch search(3, eval.variables(), &eval, models.models, 1e9, {}, -1, 5, 1, -1, 0, false);
    struct ClampCase {
        int variable;
        double in, out;
    };
    // Half a unit rounds up (3.5 gives 4), -2.2 ends at the lower bound 0 and 10.4 at 10, while
    // the continuous -0.3 is kept as it is.
    for (const ClampCase& k : {ClampCase{0, 1.7, 1}, ClampCase{0, -0.3, -0.3}, ClampCase{1, 3.5, 4},
                               ClampCase{1, -2.2, 0}, ClampCase{1, 10.4, 10}, ClampCase{2, 0.2, 1}}) {
        double values[3] = {0, 0, 0};
        values[k.variable] = k.in;
        // The result is both returned and written back into the array, and the two must agree.
        EXPECT_DOUBLE_EQ(search.clampToDomain(k.variable, values), k.out);
        EXPECT_DOUBLE_EQ(values[k.variable], k.out);
    }
}

}  // namespace
