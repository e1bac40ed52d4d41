// What a search keeps however it stops. Seeded random models are solved on
// a clock that counts evaluations, so a solve takes the same steps on any
// machine and load; a user callback raises at a chosen call of a solve
// whose steps up to there are those of the same solve without the raise.
// Every plan the callbacks see is recorded, and the plan the model holds
// after the raise is checked against that record and against values
// computed here from scratch: it had a full score (the start, if nothing
// did), it is no worse than the start, without futures it is the best plan
// evaluated, and every term equals a fresh build at it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/env.h"
#include "api/solve.h"
#include "api/term_operators.h"
#include "api/user_callbacks.h"
#include "engine/env.h"
#include "support/search_trace.h"

namespace {

using Vekton::Term;

constexpr int futureCount = 400;
constexpr double secondsPerEvaluation = 1e-3;

// Raised by the callbacks at the chosen call.
struct Raised : std::runtime_error {
    Raised() : std::runtime_error("raised") {}
};

enum Kind { continuousKind, ordinalKind, categoricalKind };

// A random model: variables of mixed kinds, a weighted sum of squared
// distances with a coupling of neighbours (computed by a callback), plus a
// quarter of the variables' sum; maximised or minimised; optionally the
// variables' sum capped; over futures, the callback's value gains a noise
// per future and the objective takes its mean.
struct Spec {
    bool stochastic = false;
    bool maximize = false;
    bool capped = false;
    std::vector<Kind> kinds;
    std::vector<double> low, high, start, centre, weight;
    double coupling = 0;
    double cap = 0;
    int seed = 0;
    double seconds = 0;
};

std::vector<long long> allowedValues(const Spec& s, int i) {
    std::vector<long long> values;
    for (long long v = static_cast<long long>(s.low[i]); v <= static_cast<long long>(s.high[i]); v += 3)
        values.push_back(v);
    return values;
}

Spec randomSpec(std::mt19937& rng) {
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    Spec s;
    s.stochastic = whole(0, 2) == 0;
    s.maximize = whole(0, 1) == 1;
    s.capped = !s.stochastic && whole(0, 2) == 0;
    const int n = whole(1, 40);
    for (int i = 0; i < n; ++i) {
        const auto kind = static_cast<Kind>(whole(0, 2));
        const double low = whole(-6, 0);
        const double high = low + whole(3, 12);
        s.kinds.push_back(kind);
        s.low.push_back(low);
        s.high.push_back(high);
        s.centre.push_back(uniform(low, high));
        // Maximising, a negative weight makes a peak at the centre.
        s.weight.push_back((s.maximize ? -1 : 1) * uniform(0.2, 3));
    }
    for (int i = 0; i < n; ++i) {
        if (s.kinds[i] == continuousKind) {
            s.start.push_back(uniform(s.low[i], s.high[i]));
        } else if (s.kinds[i] == ordinalKind) {
            s.start.push_back(whole(static_cast<int>(s.low[i]), static_cast<int>(s.high[i])));
        } else {
            const std::vector<long long> values = allowedValues(s, i);
            s.start.push_back(static_cast<double>(values[whole(0, static_cast<int>(values.size()) - 1)]));
        }
    }
    s.coupling = uniform(-0.3, 0.3);
    double total = 0;
    for (double x : s.start) total += x;
    s.cap = total + uniform(-5, 5);
    s.seed = whole(1, 1000000);
    s.seconds = uniform(0.03, 0.4);
    return s;
}

// The callback's value at x, computed here.
double shape(const Spec& s, const std::vector<double>& x) {
    double value = 0;
    for (std::size_t i = 0; i < x.size(); ++i) value += s.weight[i] * (x[i] - s.centre[i]) * (x[i] - s.centre[i]);
    for (std::size_t i = 0; i + 1 < x.size(); ++i) value += s.coupling * x[i] * x[i + 1];
    return value;
}

double noise(int future) { return 0.5 * std::sin(1.7 * future); }

// The objective at x over all futures, computed here.
double objectiveAt(const Spec& s, const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v;
    double mean = 0;
    if (s.stochastic) {
        for (int j = 0; j < futureCount; ++j) mean += noise(j);
        mean /= futureCount;
    }
    return shape(s, x) + mean + 0.25 * sum;
}

double capViolation(const Spec& s, const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v;
    return s.capped ? std::max(0.0, sum - s.cap) : 0;
}

// Counts the calls of one kind (every call, or those over all futures),
// raises at call `raiseAt` of that kind, and records the plans of the calls
// over all futures (every call without futures) that returned before it.
struct Calls {
    long long raiseAt = 0;   // 0: never
    bool countEvery = true;  // count every call, or only those over all futures
    long long counted = 0;
    bool raised = false;
    std::vector<std::vector<double>> returned;

    void see(const std::vector<double>& x, bool whole) {
        if (raised) return;
        if (countEvery || whole) {
            ++counted;
            if (counted == raiseAt) {
                raised = true;
                throw Raised();
            }
        }
        if (whole) returned.push_back(x);
    }
};

class Observer : public Vekton::UserEvalTerm {
public:
    Observer(const Spec& spec, Calls& calls) : spec(spec), calls(calls) {}
    double evaluate(std::vector<double> inputs) override {
        calls.see(inputs, true);
        return shape(spec, inputs);
    }
    bool incremental() override { return false; }

private:
    const Spec& spec;
    Calls& calls;
};

class Sampler : public Vekton::UserStochTerm {
public:
    Sampler(const Spec& spec, Calls& calls) : spec(spec), calls(calls) {}
    std::vector<double> sample_n(std::vector<double> features, int count) override {
        calls.see(features, count == futureCount);
        std::vector<double> out;
        const double value = shape(spec, features);
        for (int j = 0; j < count; ++j) out.push_back(value + noise(j));
        return out;
    }

private:
    const Spec& spec;
    Calls& calls;
};

// A model built from a spec, its variables starting at `starts`; its environment ends with it.
struct Built {
    Built() = default;
    Built(Built&&) = default;
    ~Built() {
        if (env) env->end();
    }
    std::unique_ptr<Vekton::Env> env;
    std::unique_ptr<Observer> observer;
    std::unique_ptr<Sampler> sampler;
    std::vector<Term> variables;
    std::vector<Term> terms;  // every term worth comparing, the objective last
};

Built build(const Spec& s, const std::vector<double>& starts, Calls& calls) {
    Built b;
    b.env = std::make_unique<Vekton::Env>(s.stochastic);
    if (s.stochastic) b.env->set_stochastic_parameters(futureCount, 0.9);  // 30 sampled
    b.env->seed(s.seed);
    Vekton::Env& env = *b.env;
    for (std::size_t i = 0; i < s.kinds.size(); ++i) {
        switch (s.kinds[i]) {
            case continuousKind:
                b.variables.push_back(env.continuous(s.low[i], s.high[i], starts[i]));
                break;
            case ordinalKind:
                b.variables.push_back(env.ordinal(s.low[i], s.high[i], starts[i]));
                break;
            default:
                b.variables.push_back(env.categorical(s.low[i], s.high[i], allowedValues(s, static_cast<int>(i)),
                                                      starts[i]));
        }
    }
    const Term sum = env.sum(b.variables);
    Term shaped;
    if (s.stochastic) {
        b.sampler = std::make_unique<Sampler>(s, calls);
        shaped = env.aggregate_mean(env.user_defined_stochastic_term(b.variables, *b.sampler));
    } else {
        b.observer = std::make_unique<Observer>(s, calls);
        shaped = env.user_defined_term(b.variables, *b.observer);
    }
    if (s.capped) env.enforce_leq(sum, s.cap);
    b.terms = {sum, shaped, shaped + 0.25 * sum};
    return b;
}

struct Outcome {
    bool raised = false;
    std::vector<double> held;
    std::vector<double> values;  // of b.terms after the solve
    long long calls = 0;
};

Outcome solve(const Spec& s, long long raiseAt, bool countEvery, Calls& calls) {
    calls.countEvery = countEvery;
    Built b = build(s, s.start, calls);
    b.env->impl()->secondsPerEvaluation = secondsPerEvaluation;
    // The calls of the solve count, not those of the build.
    calls.counted = 0;
    calls.raiseAt = raiseAt;
    Outcome o;
    try {
        if (s.maximize)
            Vekton::maximize(*b.env, b.terms.back(), s.seconds);
        else
            Vekton::minimize(*b.env, b.terms.back(), s.seconds);
    } catch (const Raised&) {
        o.raised = true;
    }
    o.calls = calls.counted;
    calls.raiseAt = 0;
    for (const Term& v : b.variables) o.held.push_back(v.get_value());
    for (const Term& t : b.terms) o.values.push_back(t.get_value());
    // The model answers again, at the same plan.
    b.env->evaluate();
    for (std::size_t i = 0; i < b.variables.size(); ++i) EXPECT_EQ(b.variables[i].get_value(), o.held[i]);
    return o;
}

bool close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// `a` is no worse than `b` in the direction the model is optimised, within `slack`.
bool noWorse(const Spec& s, double a, double b, double slack) {
    return s.maximize ? a >= b - slack : a <= b + slack;
}

TEST(KeptBest, ARaiseAtAnyCallLeavesTheBestPlanByTheRules) {
    std::mt19937 rng(6701);
    int raisedInFullScores = 0;
    int raisedAtTheEnd = 0;
    for (int model = 0; model < 100; ++model) {
        const Spec s = randomSpec(rng);
        for (int round = 0; round < 3; ++round) {
            // Over futures, half the raises come in a full score over all of them.
            const bool inFullScores = s.stochastic && round != 1;
            Calls reference;
            const Outcome free = solve(s, 0, !inFullScores, reference);
            ASSERT_FALSE(free.raised);
            if (free.calls == 0) continue;
            // A third of the raises come among the last calls: the closing
            // scores of a run whose last pass the time limit cut.
            const bool atTheEnd = round == 2;
            const long long from = atTheEnd ? std::max(1LL, free.calls - 4) : 1;
            const long long k = std::uniform_int_distribution<long long>(from, free.calls)(rng);
            Calls calls;
            const Outcome o = solve(s, k, !inFullScores, calls);
            const std::string where = "model " + std::to_string(model) + " round " + std::to_string(round) +
                                      " raise at call " + std::to_string(k) + " of " +
                                      std::to_string(free.calls) + (s.stochastic ? " (futures)" : "");
            ASSERT_TRUE(o.raised) << where;
            raisedInFullScores += inFullScores;
            raisedAtTheEnd += atTheEnd;

            // The plan held had a full score, or is the start.
            const std::vector<std::vector<double>>& scored = calls.returned;
            const bool known = o.held == s.start || std::find(scored.begin(), scored.end(), o.held) != scored.end();
            EXPECT_TRUE(known) << where;
            const double held = objectiveAt(s, o.held);
            const double start = objectiveAt(s, s.start);
            if (s.capped && capViolation(s, s.start) >= 0.001)
                EXPECT_LE(capViolation(s, o.held), capViolation(s, s.start) + 1e-9) << where;
            else
                EXPECT_TRUE(capViolation(s, o.held) < 0.001 && noWorse(s, held, start, 1e-9)) << where;
            // Without futures and a cap, every evaluated plan counts: the best is held.
            if (!s.stochastic && !s.capped) {
                double bestSeen = start;
                for (const std::vector<double>& x : scored)
                    if (noWorse(s, objectiveAt(s, x), bestSeen, 0)) bestSeen = objectiveAt(s, x);
                EXPECT_TRUE(noWorse(s, held, bestSeen, 1e-7)) << where << ": " << held << " held, " << bestSeen
                                                               << " evaluated";
            }

            // Every value is that of a fresh build at the held plan.
            Calls none;
            Built fresh = build(s, o.held, none);
            fresh.env->evaluate();
            for (std::size_t t = 0; t < fresh.terms.size(); ++t)
                EXPECT_TRUE(close(o.values[t], fresh.terms[t].get_value()))
                        << where << ": term " << t << " " << o.values[t] << " != " << fresh.terms[t].get_value();
            EXPECT_TRUE(close(o.values.back(), held)) << where;
        }
    }
    EXPECT_GT(raisedInFullScores, 10);
    EXPECT_GT(raisedAtTheEnd, 20);
}

struct LinesCase {
    const char* name;
    bool stochastic;
    double seconds;  // on the counted clock
    int size;
};

struct Solved {
    double result;
    long long evaluations;
    std::uint64_t trace;
    std::vector<double> values;
    std::size_t printed;
};

// A 0-1 knapsack of `size` items whose passes the limit cuts, or over
// futures, the mean of a noisy sum of squares.
Solved solveWithLines(const LinesCase& c, double reportInterval) {
    testsupport::Trace trace;
    testsupport::Recorder recorder(trace);
    Vekton::Env env(c.stochastic);
    env.seed(4242);
    std::vector<Term> x;
    Term objective;
    if (c.stochastic) {
        env.set_stochastic_parameters(500, 0);
        std::vector<Term> parts;
        for (int i = 0; i < c.size; ++i) {
            x.push_back(env.continuous(0, 10));
            parts.push_back(env.sqr(x.back() * env.continuous_uniform(0.5, 1.5) - static_cast<double>(i % 7)));
        }
        objective = env.aggregate_mean(env.sum(parts));
    } else {
        std::vector<Term> weights, values;
        long long total = 0;
        for (int i = 0; i < c.size; ++i) {
            x.push_back(env.ordinal(0, 1));
            const long long weight = 10 + (i * 37) % 90;
            total += weight;
            weights.push_back(static_cast<double>(weight) * x.back());
            values.push_back(static_cast<double>(weight + (i * 13) % 20) * x.back());
        }
        env.enforce_leq(env.sum(weights), static_cast<double>(total / 3));
        objective = env.sum(values);
    }
    const Term recorded = env.user_defined_term({objective}, recorder);
    env.set_report(reportInterval);
    env.impl()->secondsPerEvaluation = secondsPerEvaluation;
    std::ostringstream out;
    std::streambuf* const kept = std::cout.rdbuf(out.rdbuf());
    double result = 0;
    try {
        result = c.stochastic ? Vekton::minimize(env, recorded, c.seconds) : Vekton::maximize(env, recorded, c.seconds);
    } catch (...) {
        std::cout.rdbuf(kept);
        env.end();
        throw;
    }
    std::cout.rdbuf(kept);
    Solved s{result, env.get_number_evaluations(), trace.hash, {}, out.str().size()};
    for (const Term& v : x) s.values.push_back(v.get_value());
    env.end();
    return s;
}

TEST(KeptBest, ProgressLinesChangeOnlyWhatIsPrinted) {
    const LinesCase cases[] = {
            {"knapsack, passes cut by the limit", false, 0.3, 3000},
            {"knapsack, longer", false, 2.0, 3000},
            {"mean over futures", true, 1.0, 30},
    };
    for (const LinesCase& c : cases) {
        const Solved quiet = solveWithLines(c, 1e9);
        const Solved printing = solveWithLines(c, 0);
        EXPECT_EQ(quiet.printed, 0u) << c.name;
        EXPECT_GT(printing.printed, 0u) << c.name;
        EXPECT_EQ(std::memcmp(&quiet.result, &printing.result, sizeof quiet.result), 0)
                << c.name << ": " << quiet.result << " without lines, " << printing.result << " with";
        EXPECT_EQ(quiet.evaluations, printing.evaluations) << c.name;
        EXPECT_EQ(quiet.trace, printing.trace) << c.name;
        EXPECT_EQ(quiet.values, printing.values) << c.name;
    }
}

}  // namespace
