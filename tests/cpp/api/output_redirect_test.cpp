#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/env.h"
#include "api/output_redirect.h"
#include "api/solve.h"

namespace {

using Vekton::OutputRedirect;
using Vekton::TextSink;

// Collects what a redirection delivers, one entry per delivery.
struct Deliveries {
    std::mutex lock;
    std::vector<std::string> texts;

    std::shared_ptr<TextSink> sink()
    {
        return std::make_shared<TextSink>([this](const std::string& text) {
            std::lock_guard<std::mutex> hold(lock);
            texts.push_back(text);
        });
    }
    std::string all()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::string joined;
        for (const std::string& text : texts) joined += text;
        return joined;
    }
};

// Puts std::cout on a string buffer standing for the process's own output
// for the test's duration.
class Redirection : public ::testing::Test {
protected:
    Redirection() : before(std::cout.rdbuf(&processOutput)) {}
    ~Redirection() override { std::cout.rdbuf(before); }

    std::stringbuf processOutput;
    std::streambuf* before;
};

TEST_F(Redirection, TextReachesTheSinkWhenFlushedWhenFullAndAtTheEnd)
{
    const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
    struct Case {
        const char* name;
        std::string written;
        bool flush;
        std::vector<std::string> beforeEnd;  // deliveries while the redirection lives
    };
    const std::string full(1023, 'a');
    const std::vector<Case> cases = {
        {"held until the end", "abc", false, {}},
        {"flushed", "abc", true, {"abc"}},
        {"1024 bytes", full + "b", false, {full + "b"}},
        {"a character cut at the 1024th byte waits", full + euro.substr(0, 2), false, {full}},
    };
    for (const Case& c : cases) {
        Deliveries deliveries;
        {
            const OutputRedirect redirect(deliveries.sink());
            std::cout << c.written;
            if (c.flush) std::cout.flush();
            EXPECT_EQ(deliveries.texts, c.beforeEnd) << c.name;
        }
        EXPECT_EQ(deliveries.all(), c.written) << c.name;
        EXPECT_EQ(std::cout.rdbuf(), &processOutput) << c.name;
    }
    EXPECT_EQ(processOutput.str(), "");
}

TEST_F(Redirection, OverlappingRedirectionsShareTheFirstSinkAndTheLastRestores)
{
    Deliveries first, second;
    auto outer = std::make_unique<OutputRedirect>(first.sink());
    auto inner = std::make_unique<OutputRedirect>(second.sink());
    std::cout << "one ";
    outer.reset();  // ends before the redirection made after it
    std::cout << "two ";
    EXPECT_NE(std::cout.rdbuf(), &processOutput);
    inner.reset();
    std::cout << "three";
    EXPECT_EQ(first.all(), "one two ");
    EXPECT_EQ(second.all(), "");
    EXPECT_EQ(processOutput.str(), "three");
}

// A gate one thread opens and another waits for (failing after a minute
// instead of hanging).
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(lock);
        opened = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::minutes(1), [this] { return opened; }));
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool opened = false;
};

// An evaluator that, at its tenth call during the solve (inside the search,
// so that the solve's own timing does not include the wait), lets the other
// thread run: it gives up the lock that the threads take turns on (as Python
// threads do on the interpreter lock while a callback runs Python code),
// opens `inside`, waits for `resume` and takes the lock again.
class Yielding : public Vekton::UserEvalTerm {
public:
    Yielding(std::unique_lock<std::mutex>& turn, Gate& inside, Gate& resume)
        : turn(turn), inside(inside), resume(resume)
    {
    }
    double evaluate(std::vector<double> inputs) override
    {
        if (solving && ++calls == 10) {
            turn.unlock();
            inside.open();
            resume.wait();
            turn.lock();
        }
        return (inputs[0] - 3) * (inputs[0] - 3);
    }
    bool incremental() override { return false; }

    bool solving = false;

private:
    std::unique_lock<std::mutex>& turn;
    Gate& inside;
    Gate& resume;
    int calls = 0;
};

// One thread's solve of `seconds` under a redirection, reporting x under
// `name` whenever it can; `inside` opens in the evaluator, which then waits
// for `resume`.
void solveWithProgress(const std::string& name, double seconds, std::mutex& interpreter, Deliveries& deliveries,
                       Gate& inside, Gate& resume)
{
    std::unique_lock<std::mutex> turn(interpreter);
    Vekton::Env env;
    const Vekton::Term x = env.continuous(0, 10, 9);
    Yielding evaluator(turn, inside, resume);
    const Vekton::Term target = env.user_defined_term({x}, evaluator);
    env.set_report(0.0, {x}, {name});
    {
        const OutputRedirect redirect(deliveries.sink());
        evaluator.solving = true;
        Vekton::minimize(env, target, seconds);
    }
    env.end();
}

TEST_F(Redirection, TwoSolvesInTwoThreadsThatEndInTheOrderTheyStarted)
{
    std::mutex interpreter;
    Deliveries first, second;
    Gate firstInside, secondInside, firstDone;
    std::thread a([&] {
        solveWithProgress("a", 0.2, interpreter, first, firstInside, secondInside);
        firstDone.open();
    });
    std::thread b([&] {
        firstInside.wait();
        // It waits for the first solve to end: its limit leaves time after that,
        // also for a search that counts the wait as the cost of a step.
        solveWithProgress("b", 1.5, interpreter, second, secondInside, firstDone);
    });
    a.join();
    b.join();

    EXPECT_EQ(std::cout.rdbuf(), &processOutput);
    std::cout << "after" << std::flush;
    EXPECT_EQ(processOutput.str(), "after");
    // Both solves reported into the redirection installed first.
    const std::string reported = first.all();
    EXPECT_NE(reported.find("a = "), std::string::npos);
    EXPECT_NE(reported.find("b = "), std::string::npos);
    EXPECT_EQ(second.all(), "");
}

}  // namespace
