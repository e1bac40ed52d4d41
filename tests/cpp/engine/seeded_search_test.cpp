// Seeded searches of fixed length take the steps recorded for them. Each
// model's objective passes through a recording user-defined term, so every
// objective value the search evaluates (over the sampled slots and over all
// futures) lands in a trace in the order it was computed; a user-defined
// stochastic term adds the arguments of each of its calls. The solve's clock
// counts evaluations instead of seconds, so a search makes the same moves on
// any machine. A change that leaves every observable behaviour alone
// reproduces the figures bit for bit. They were first recorded when these
// searches were pinned, and recorded again for changes of what a solve
// spends around its runs: every case when runs began to stop while the time
// left holds their closing full score (4e76fd3 -> 554d705); the two
// deterministic cases when a solve without sampled copies began to budget two
// closing evaluations of the whole model before its first run (ce0bf5f); and
// every case when a solve stopped refreshing every value between its runs
// (once at its end now), a run over futures stopped confirming a new best
// over all futures once those confirmations took a quarter of the run (the
// last best is confirmed at its end), a run started reusing the evaluation
// over all futures of an unchanged assignment and, without futures, stopped
// scoring its start and its best twice, and a run's iterations started only
// when they could end before its deadline: the traces lost those
// evaluations, and the searches took other steps from there. The trace of
// "variance under two constraints" was recorded once more when the
// dispersion aggregates came to keep their sums about a reference value: the
// variance over the sampled futures changed in its last bits, which the
// trace holds; the search took the same moves to the same values and result.
// The two deterministic cases were recorded once more when a later run
// began to start only when the time left holds more than an earlier run took
// to read its start and close (the knapsack's last run read its start and
// closed without a move), and a new best without futures stopped being
// scored a second time as its sampled score: the squares took the same
// steps with one evaluation fewer, the knapsack's saved evaluations made
// room for more steps, which reached a better result. The squares were
// recorded once more when a run without futures began to end on the best
// plan it evaluated: its last pass, stopped by the deadline, had tried a
// better plan than it took, which the run now keeps with one more
// evaluation. Three cases over futures were recorded once more when the
// search came to budget its next step and iteration from what steps and
// iterations typically cost, not from the last clock reading, and a walk to
// stop where its next step no longer fits: "mean" and "lp per future"
// search until their limit now (2000 and 1001 evaluations; a reading that
// had taken several steps' time ended them at 1793 and 964), and "cvar
// under a constraint" took other steps at its end; all three reach the same
// values (the CVaR sums them to a result differing in its last bit).

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/condition.h"
#include "api/env.h"
#include "api/solve.h"
#include "api/sub_solvers.h"
#include "api/term_operators.h"
#include "api/user_callbacks.h"
#include "engine/env.h"
#include "support/search_trace.h"

namespace {

using Vekton::Term;
using testsupport::Recorder;
using testsupport::Trace;

// Samples features[0] + features[1] * u with u uniform in [0, 1), drawn from
// the features themselves; records the arguments of every call.
class FeatureSampler : public Vekton::UserStochTerm {
public:
    explicit FeatureSampler(Trace& trace) : trace(trace) {}
    std::vector<double> sample_n(std::vector<double> features, int count) override {
        Trace seed;
        for (double f : features) {
            trace.add(f);
            seed.add(f);
        }
        trace.add(static_cast<std::uint64_t>(count));
        std::uint64_t state = seed.hash;
        std::vector<double> out;
        for (int k = 0; k < count; ++k) {
            state += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            out.push_back(features[0] + features[1] * static_cast<double>(z >> 11) * 0x1.0p-53);
        }
        return out;
    }

private:
    Trace& trace;
};

// What a model hands the solve: its objective, the variables read afterwards and the direction.
struct Model {
    Term objective;
    std::vector<Term> variables;
    bool maximize = false;
};

// What a solve is pinned by.
struct Figures {
    std::uint64_t traceHash;   // the recorded evaluations and sampler calls
    long long traceItems;      // how many values the trace took
    std::uint64_t valuesHash;  // the variables' final values
    long long evaluations;     // the search target's evaluations
    double result;             // the solve's returned objective
    int status;                // the environment's status after the solve
};

struct Case {
    const char* name;
    bool stochastic;
    int seed;
    double seconds;  // of the counted clock, a millisecond per evaluation
    std::function<Model(Vekton::Env&, FeatureSampler&)> build;
    Figures expected;
};

std::vector<Term> continuousVariables(Vekton::Env& env, int n, double low, double high) {
    std::vector<Term> x;
    for (int i = 0; i < n; ++i) x.push_back(env.continuous(low, high));
    return x;
}

// sum_i x_i * r_(i mod |r|)
Term exposure(Vekton::Env& env, const std::vector<Term>& x, const std::vector<Term>& r) {
    std::vector<Term> products;
    for (std::size_t i = 0; i < x.size(); ++i) products.push_back(x[i] * r[i % r.size()]);
    return env.sum(products);
}

Model meanModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> r;
    for (int j = 0; j < 4; ++j) r.push_back(env.continuous_uniform(0, 1));
    r.push_back(env.normal(0.5, 0.2));
    const std::vector<Term> x = continuousVariables(env, 12, 0, 10);
    return {env.aggregate_mean(env.sqr(exposure(env, x, r) - 20)), x, false};
}

Model varianceModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> r;
    for (int j = 0; j < 4; ++j) r.push_back(env.normal(1 + 0.1 * j, 0.2 + 0.1 * j));
    const std::vector<Term> x = continuousVariables(env, 8, 0, 1);
    const Term returns = exposure(env, x, r);
    env.enforce_leq(env.sum(x), 2);
    env.enforce_geq(env.sum(x), 1);
    return {env.aggregate_variance(returns) - 0.1 * env.aggregate_mean(returns), x, false};
}

Model cvarModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> r;
    for (int j = 0; j < 6; ++j) r.push_back(env.normal(0.05 * j, 0.1 + 0.05 * j));
    const std::vector<Term> x = continuousVariables(env, 6, 0, 1);
    const Term loss = 0.0 - exposure(env, x, r);
    env.enforce_geq(env.sum(x), 1);
    return {env.aggregate_cvar(loss, 0.05, true), x, false};
}

Model quantileModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> r;
    for (int j = 0; j < 3; ++j) r.push_back(env.continuous_exponential(1 + j, 0, 5));
    std::vector<Term> x;
    for (int i = 0; i < 9; ++i) x.push_back(env.ordinal(0, 5));
    return {env.aggregate_quantile(env.sqr(exposure(env, x, r) - 10), 0.9, true), x, false};
}

Model conditionedModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> r;
    for (int j = 0; j < 5; ++j) r.push_back(env.continuous_uniform(0, 1));
    const std::vector<Term> x = continuousVariables(env, 10, 0, 5);
    std::vector<Term> products;
    std::vector<Vekton::IntervalCondition> conditions;
    for (std::size_t i = 0; i < x.size(); ++i) {
        products.push_back(x[i] * r[i % r.size()]);
        conditions.push_back(env.interval_condition(r[i % r.size()]));
    }
    const Term counted = env.sum_if(products, conditions, 0.3, 1.0);
    return {env.aggregate_mean(env.sqr(counted - 8)), x, false};
}

Model userStochasticModel(Vekton::Env& env, FeatureSampler& sampler) {
    const Term low = env.ordinal(0, 5);
    const Term spread = env.continuous(0, 2);
    const Term aim = env.continuous(0, 8);
    const Term demand = env.user_defined_stochastic_term({low, spread}, sampler);
    const Term r = env.continuous_uniform(0, 1);
    return {env.aggregate_mean(env.sqr(demand - aim) + spread * r), {low, spread, aim}, false};
}

// max c.y over 0 <= y_k <= 10 with y_0 + y_1 + y_2 <= b and y_0 - y_1 <= d,
// the costs random, b and d decisions: always feasible (y = 0).
Model lpModel(Vekton::Env& env, FeatureSampler&) {
    std::vector<Term> costs;
    for (int k = 0; k < 3; ++k) costs.push_back(env.continuous_uniform(1, 2 + k));
    const Term b = env.continuous(1, 5);
    const Term d = env.continuous(0, 3);
    const Term zero = env.convert(0.0);
    const Term ten = env.convert(10.0);
    const Term none = env.convert(-1e30);
    const Term one = env.convert(1.0);
    const Vekton::LP lp = env.lp(costs, {zero, ten, zero, ten, zero, ten}, {none, b, none, d},
                                 {{one, one, one}, {one, env.convert(-1.0), zero}}, true);
    return {env.aggregate_mean(lp.get_objective()) - 0.7 * env.sqr(b) - 0.3 * d, {b, d}, true};
}

Model wideDeterministicModel(Vekton::Env& env, FeatureSampler&) {
    const int n = 10000;
    std::vector<Term> x = continuousVariables(env, n, 0, 10);
    std::vector<Term> parts;
    for (int i = 0; i < n; ++i) parts.push_back(env.sqr(x[i] - static_cast<double>((i * 7919) % 10)));
    for (int i = 0; i + 1 < n; i += 10) parts.push_back(0.01 * x[i] * x[i + 1]);
    return {env.sum(parts), x, false};
}

Model knapsackModel(Vekton::Env& env, FeatureSampler&) {
    const int n = 10000;
    std::vector<Term> x, weighted, valued;
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        x.push_back(env.ordinal(0, 1));
        const long long weight = 10 + (i * 37) % 90;
        total += weight;
        weighted.push_back(static_cast<double>(weight) * x.back());
        valued.push_back(static_cast<double>(weight + (i * 13) % 20) * x.back());
    }
    env.enforce_leq(env.sum(weighted), static_cast<double>(total / 3));
    return {env.sum(valued), x, true};
}

Figures solve(const Case& c) {
    Trace trace;
    Recorder recorder(trace);
    FeatureSampler sampler(trace);
    Vekton::Env env(c.stochastic);
    env.seed(c.seed);
    if (c.stochastic) env.set_stochastic_parameters(1000, 0);
    const Model model = c.build(env, sampler);
    const Term objective = env.user_defined_term({model.objective}, recorder);
    env.impl()->secondsPerEvaluation = 1e-3;
    const double result = model.maximize ? Vekton::maximize(env, objective, c.seconds)
                                         : Vekton::minimize(env, objective, c.seconds);
    Trace values;
    for (const Term& v : model.variables) values.add(v.get_value());
    const Figures f{trace.hash, trace.items, values.hash, env.get_number_evaluations(), result,
                    static_cast<int>(env.get_status())};
    env.end();
    return f;
}

// The figures as a case's initializer, to read a mismatch by.
std::string initializer(const Figures& f) {
    char text[256];
    std::snprintf(text, sizeof text, "{0x%016" PRIx64 "ULL, %lld, 0x%016" PRIx64 "ULL, %lld, %.17g, %d}",
                  f.traceHash, f.traceItems, f.valuesHash, f.evaluations, f.result, f.status);
    return text;
}

TEST(SeededSearch, FixedLengthSearchesTakeTheRecordedSteps)
{
    const std::vector<Case> cases = {
            {"mean", true, 11, 2.0, meanModel,
             {0xa21b9cac0f0a104dULL, 1720, 0xb5eb3fe140ee2cd0ULL, 2000, 20.527826824588757, 4}},
            {"variance under two constraints", true, 12, 2.0, varianceModel,
             {0xb1c1e49e01a8834dULL, 1661, 0xa8f2af5d4f659ce5ULL, 2000, -0.13602850355792559, 4}},
            {"cvar under a constraint", true, 13, 2.0, cvarModel,
             {0xc740a822a762ab07ULL, 1715, 0x41ccf01abbe96c45ULL, 2000, 0.057727265127037242, 4}},
            {"quantile of ordinals", true, 14, 2.0, quantileModel,
             {0x34ca9062e5ff9846ULL, 1240, 0xabc2a25543bc5db8ULL, 2002, 0.43774651945998505, 4}},
            {"conditioned sum", true, 15, 2.0, conditionedModel,
             {0xb7094d685da3acb3ULL, 1605, 0xc6196ada43cf3494ULL, 2002, 6.3969755677358098, 4}},
            {"user stochastic term", true, 16, 2.0, userStochasticModel,
             {0x903f9e203b03a949ULL, 4562, 0x81d23fd7003c2305ULL, 1988, 0, 4}},
            {"lp per future", true, 17, 1.0, lpModel,
             {0x7d639fe4540cd892ULL, 825, 0x397393722dea0573ULL, 1001, 2.5998076667388128, 4}},
            {"10^4 squares", false, 18, 3.0, wideDeterministicModel,
             {0x8fdd6b771e3fc73cULL, 2677, 0xd6ae16b64954bb47ULL, 3001, 283381.33545657468, 4}},
            {"10^4 knapsack", false, 19, 3.0, knapsackModel,
             {0x9082a89f38852f8bULL, 1094, 0x16bc93e92aeb3bf8ULL, 2999, 61210, 4}},
    };
    for (const Case& c : cases) {
        const Figures f = solve(c);
        const Figures& e = c.expected;
        const bool same = f.traceHash == e.traceHash && f.traceItems == e.traceItems &&
                          f.valuesHash == e.valuesHash && f.evaluations == e.evaluations &&
                          std::memcmp(&f.result, &e.result, sizeof f.result) == 0 && f.status == e.status;
        EXPECT_TRUE(same) << c.name << ": " << initializer(f) << " instead of " << initializer(e);
    }
}

}  // namespace
