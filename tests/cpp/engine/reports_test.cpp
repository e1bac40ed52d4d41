/*
 * Sets up small models in an Env, fills the matching lists of reported terms and names, and
 * compares what the engine prints or returns with expected text and numbers. Printed output is
 * read through a CoutCapture declared just before the call under test, so the setup comes first.
 * One test checks the report's layout alone, one the values behind it, one how often a running
 * solve prints it, and the last an entry point that must throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/solve_fixture.h"

namespace solve_test {
namespace {

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(Reports, FourItemsShareALine) {
    struct Case {
        std::vector<std::string> names;
        std::vector<double> values;
        std::string printed;
    };
    const std::vector<Case> cases{
            {{}, {}, ""},
            {{"a"}, {1.5}, "\ta = 1.500000; \n"},
            {{"a", "b", "c", "d", "e"},
             {1, -2, 0.25, 1e6, 3},
             "\ta = 1.000000; b = -2.000000; c = 0.250000; d = 1000000.000000; \n\te = 3.000000; \n"},
            // Every digit of a large value is printed (2^200).
            {{"big"}, {-0x1p200},
             "\tbig = -1606938044258990275541962092341162602522202993782792835301376.000000; \n"},
    };
    for (const Case& c : cases) {
        Env env(false);
        env.reportNames = c.names;
        CoutCapture out;
        env.printReport(c.values);
        EXPECT_EQ(out.str(), c.printed);
    }
}

TEST(Reports, ValuesOfTheReportedTerms) {
    Env env(false);
    TermWrapper* x = env.makeVariable(0, 0, 10, true, 2.5);
    env.reportTerms = {x, sum(env, {x, constant(env, 1)})};
    env.reportNames = {"x", "x + 1"};
    EXPECT_EQ(env.reportValues(), (std::vector<double>{2.5, 3.5}));
}

// A solve prints a progress line, followed by the reported terms, each time
// the report interval has passed; none when the interval exceeds the solve.
// The solve's clock counts evaluations, so the count of lines is the same
// on any machine and load.
TEST(Reports, PrintedAtTheirInterval) {
    struct Case {
        double interval;
        std::size_t fewest, most;
    };
    for (const Case& c : std::vector<Case>{{0.05, 2, 8}, {50, 0, 0}}) {
        Env env(false);
        TermWrapper* x = env.makeVariable(0, 0, 10, true, 9);
        TermWrapper* y = env.makeVariable(0, 0, 10, true, 9);
        env.objective = sum(env, {x, y});
        env.reportTerms = {x};
        env.reportNames = {"x"};
        env.reportInterval = c.interval;
        env.secondsPerEvaluation = 1e-5;
        CoutCapture out;
        // The clock advances 1e-5 s per evaluation, so 0.3 s is about 30000 evaluations. An
        // interval of 0.05 fits six times, within the bounds 2 and 8; an interval of 50 never
        // passes.
        env.optimize(0.3, Value(-1e20, 0), false);
        const std::string text = out.str();
        const std::size_t lines = count(text, "At time ");
        EXPECT_GE(lines, c.fewest) << text;
        EXPECT_LE(lines, c.most) << text;
        EXPECT_EQ(count(text, "; Status = Feasible\n\tx = "), lines) << text;
    }
}

TEST(Reports, EvaluationCheckIsNotSupported) {
    Env env(false);
    continuous(env, 0, 1);
    CoutCapture out;
    try {
        env.safeEvalcheck();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 matches only at the start, so this checks the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Internal Error! Please report error code 105 to ", 0), 0u) << e.what();
    }
    EXPECT_EQ(out.str(), "\n\nrunning safeEvalcheck\n");
}

}  // namespace
}  // namespace solve_test
