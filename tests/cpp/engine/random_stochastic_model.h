#pragma once

// Random stochastic models built alike in every environment given the same
// seed: products of any arity, sums, scalar products, extremes and their positions,
// differences, quotients, comparisons and unary functions, logic and other
// aggregations and choices (`if_`) over random data (continuous, with
// repeated values, with zeros) and decision variables, means over the
// futures, and probes that keep every list of changes they are given. The
// kinds beyond products, sums and operators are asked for apart, and so are
// kinds that keep a layer off the blocks of futures (sums conditioned on
// the data; `if_` among them) and the conditioned kinds: aggregations whose
// inputs interval, switch and partition conditions switch on and off, and
// indicators of such conditions, the conditions shared between several of
// them; and, asked for apart, comparisons, negations, the violations of
// relations, and/or, sums over them, and choices by any term or a
// comparison whose branches may be their condition, each other or a constant.

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/transductor.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"
#include "stochastic/mean.h"

namespace random_stochastic_model {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::TermWrapper;

// The same number, kind and mark (a NaN equals a NaN of the same bits).
inline bool sameBits(const Value& a, const Value& b) {
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0 &&
           a.content.kind == b.content.kind && a.undefined == b.undefined;
}

// A composite that reads the order of its changes: it keeps each list it is
// given, future after future, and never moves. One without a column form
// stands for a term a block of futures evaluates future by future (a
// user-defined term).
class OrderProbe : public Vekton_Impl::Composite {
public:
    // A probe not `alone` claims no pure update, so that no propagation trace holds it.
    OrderProbe(Env* env, std::vector<Term*> inputs, bool alone = true, bool columnar = true)
        : Composite(env, std::move(inputs), Value(0LL, 0), true), alone(alone), columnar(columnar) {}
    Value evaluate(bool full) override {
        if (!full) lists.emplace_back(changedInputs.begin(), changedInputs.end());
        changedInputs.clear();
        return current;
    }
    Value evaluateFull() override { return evaluate(true); }
    bool hasColumnForm() const override { return columnar; }
    void evaluateColumn(const Vekton_Impl::ColumnSource*, const Vekton_Impl::ColumnChanges* changes, Value* out,
                        long width) override {
        for (long k = 0; k < width; ++k) {
            const Vekton_Impl::ColumnChanges& given = changes[k];
            if (given.count > 0) {
                // A list of unknown order reads as -1s, which no list given in order equals.
                std::vector<int> list(given.size(), -1);
                if (given.list != nullptr) list.assign(given.list, given.list + given.count);
                lists.push_back(std::move(list));
            }
            out[k] = current;
        }
    }
    bool readsChangeOrder(int count) const override { return count >= 2; }
    // It keeps its lists, tells nobody and cannot fail.
    bool updatesAlone() const override { return alone; }

    std::vector<std::vector<int>> lists;  // the changes of every evaluation, in the order given
    bool alone;
    bool columnar;
};

// A value to move a variable now holding `now` to, drawn by below(n) (a
// draw in [0, n)): mostly one in [-10, 10] in steps of 0.01, else zero, the
// same value or one less than the tolerance away.
template <class Below>
double drawMove(double now, Below& below) {
    const double x = static_cast<double>(below(2001)) / 100.0 - 10.0;
    switch (below(8)) {
        case 0: return 0;
        case 1: return now;
        case 2: return now + 1e-10;
        default: return x;
    }
}

// A random model, built alike in every environment given the same seed.
struct RandomModel {
    std::vector<TermWrapper*> variables;
    std::vector<TermWrapper*> reductions;  // means over the futures, on layer 1
    std::vector<OrderProbe*> probes;       // over random terms of the model
    std::vector<OrderProbe*> slotProbes;   // over random terms' copies in one scenario slot each

    // With `statistics`, statistics over the scenario slots of random terms of the model too (extremes,
    // logic, geometric means, tail means, quantiles, shares meeting a threshold).
    RandomModel(Env& env, unsigned seed, bool withUnsupported, bool everyKind = false, bool conditioned = false,
                bool logic = false, bool statistics = false) {
        std::mt19937 draw(seed);
        auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
        Corrobane::seedRandom(static_cast<int>(seed));
        env.futureCount = 40 + below(120);
        env.sampledCount = 8;
        env.sampleIndices = {0, 1, 2, 3, 4, 5, 6, 7};
        std::vector<TermWrapper*> pool;
        const int dataCount = 1 + below(5);
        for (int j = 0; j < dataCount; ++j) {
            switch (below(5)) {
                case 0: pool.push_back(env.continuousUniform(0, 1)); break;
                case 1: pool.push_back(env.discreteUniform(0, 2)); break;
                case 2: pool.push_back(env.bernoulli(0.3)); break;
                case 3: pool.push_back(env.normal(0, 1e6)); break;
                default: pool.push_back(env.normal(0, 1e-3)); break;
            }
        }
        const int variableCount = 1 + below(6);
        for (int i = 0; i < variableCount; ++i) {
            const bool integral = below(3) == 0;
            variables.push_back(env.makeVariable(integral ? Vekton_Impl::ordinalKind : Vekton_Impl::continuousKind,
                                                 -10, 10, true, 0));
            pool.push_back(variables.back());
        }
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        std::vector<Vekton_Impl::SwitchConditionWrapper*> switches;
        Vekton_Impl::PartitionWrapper* partition = nullptr;
        const int compositeCount = 3 + below(30);
        auto any = [&] { return pool[static_cast<std::size_t>(below(static_cast<int>(pool.size())))]; };
        for (int t = 0; t < compositeCount; ++t) {
            // Conditioned models leave `if_` out, drawing as they always drew: choices under
            // conditions are drawn by random models of their own in the future columns test.
            int kind = below(conditioned ? 26 : everyKind ? 22 : 14);
            if (conditioned && kind >= 20) kind += 2;
            auto some = [&](int fewest, int most) {
                std::vector<TermWrapper*> inputs;
                for (int n = fewest + below(most - fewest + 1); n > 0; --n) inputs.push_back(any());
                return inputs;
            };
            // A condition made anew, or one made before: conditions shared between dependents.
            auto interval = [&] {
                if (intervals.empty() || below(2) == 0) intervals.push_back(env.intervalCondition(any()));
                return intervals[static_cast<std::size_t>(below(static_cast<int>(intervals.size())))];
            };
            auto switchOn = [&] {
                if (switches.empty() || below(2) == 0) {
                    // Cases 0, 1, 2, or the values of three terms of the pool.
                    switches.push_back(below(2) == 0 ? env.switchCondition(any(), 3)
                                                     : env.switchCondition({any(), any(), any(), any()}));
                }
                return switches[static_cast<std::size_t>(below(static_cast<int>(switches.size())))];
            };
            if (kind >= 22) {
                static const int aggregations[] = {Vekton::Sum, Vekton::Sum, Vekton::Product, Vekton::Min,
                                                   Vekton::Max, Vekton::ArgMax, Vekton::And, Vekton::Or, Vekton::Mean};
                static const double bounds[][2] = {{-0.5, 0.5}, {0, 1}, {0.2, 0.8}, {-1e6, 0}, {1, 2}};
                const int aggregation = aggregations[below(9)];
                const double* range = bounds[below(5)];
                std::vector<TermWrapper*> inputs = some(1, 8);
                if (kind < 24) {
                    std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
                    for (std::size_t i = 0; i < inputs.size(); ++i) conditions.push_back(interval());
                    pool.push_back(env.aggregateIf(aggregation, inputs, conditions, range[0], range[1]));
                } else if (kind < 26) {
                    std::vector<Vekton_Impl::SwitchConditionWrapper*> conditions;
                    std::vector<int> cases;
                    for (std::size_t i = 0; i < inputs.size(); ++i) {
                        conditions.push_back(switchOn());
                        cases.push_back(below(3));
                    }
                    pool.push_back(env.aggregateIf(aggregation, inputs, conditions, cases));
                } else if (kind == 26) {
                    pool.push_back(below(2) == 0 ? env.bool_(interval(), range[0], range[1])
                                                 : env.bool_(switchOn(), below(3)));
                } else {
                    // Items of a partition of the decision variables' own, its sets switching random inputs.
                    constexpr int items = 4;
                    if (partition == nullptr) partition = env.partition(3, items);
                    if (below(3) == 0) {
                        pool.push_back(env.bool_(partition, below(items), below(3)));
                    } else {
                        std::vector<TermWrapper*> each;
                        for (int i = 0; i < items; ++i) each.push_back(any());
                        pool.push_back(env.aggregateIf(aggregation, each, partition, below(3)));
                    }
                }
            } else if (kind >= 20) {
                // A choice between two terms by a comparison of a datum with a variable.
                TermWrapper* datum = pool[static_cast<std::size_t>(below(dataCount))];
                TermWrapper* variable = pool[static_cast<std::size_t>(dataCount + below(variableCount))];
                pool.push_back(env.if_({TermWrapper::makeBinary(13, datum, variable), any(), any()}));
            } else if (kind >= 14) {
                static const int extremes[] = {Vekton::Min, Vekton::Max, Vekton::ArgMin, Vekton::ArgMax};
                static const int others[] = {Vekton::And, Vekton::Or, Vekton::Mean, Vekton::Norm_1, Vekton::Variance,
                                             Vekton::Geometric_Mean};
                if (kind < 16) {
                    pool.push_back(env.aggregate(extremes[below(4)], some(1, 6)));
                } else if (kind < 18) {
                    pool.push_back(env.aggregate(Vekton::Product, some(3, 10)));
                } else if ((kind == 18 || !withUnsupported) && below(4) == 0) {
                    std::vector<TermWrapper*> sides = some(1, 3);
                    const int pairs = static_cast<int>(sides.size());
                    for (TermWrapper* y : some(pairs, pairs)) sides.push_back(y);
                    pool.push_back(env.scalarProduct(sides));
                } else if (kind == 18 || !withUnsupported) {
                    pool.push_back(env.aggregate(others[below(6)], some(1, 12)));
                } else if (below(2) == 0) {
                    pool.push_back(env.if_({TermWrapper::makeBinary(13, any(), any()), any(), any()}));
                } else {
                    std::vector<TermWrapper*> inputs = some(2, 6);
                    std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
                    for (std::size_t i = 0; i < inputs.size(); ++i) conditions.push_back(env.intervalCondition(any()));
                    pool.push_back(env.aggregateIf(Vekton::Sum, inputs, conditions, -0.5, 0.5));
                }
            } else if (kind >= 10) {
                // Differences, quotients, powers, comparisons; negation, abs, log, exp, sqrt.
                static const int binaries[] = {0, 1, 4, 6, 8, 10, 13, 14, 16};
                static const int unaries[] = {0, 1, 2, 3, 13};
                pool.push_back(kind < 12 ? TermWrapper::makeBinary(binaries[below(9)], any(), any())
                                         : TermWrapper::makeUnary(unaries[below(5)], any()));
            } else if (kind < 5) {
                pool.push_back(env.aggregate(Vekton::Product, {pool[below(static_cast<int>(pool.size()))],
                                                               pool[below(static_cast<int>(pool.size()))]}));
            } else if (kind < 9 || !withUnsupported) {
                std::vector<TermWrapper*> inputs;
                const int n = 1 + below(16);
                for (int i = 0; i < n; ++i) inputs.push_back(pool[below(static_cast<int>(pool.size()))]);
                pool.push_back(env.aggregate(Vekton::Sum, inputs));
            } else {
                // A product of three over the first term of the pool.
                pool.push_back(env.aggregate(Vekton::Product, {pool[0], pool[below(static_cast<int>(pool.size()))],
                                                               pool[below(static_cast<int>(pool.size()))]}));
            }
        }
        const int logicCount = logic ? 4 + below(24) : 0;
        for (int t = 0; t < logicCount; ++t) {
            switch (below(8)) {
                case 0: pool.push_back(TermWrapper::makeBinary(10 + below(6), any(), any())); break;
                case 1: pool.push_back(TermWrapper::makeUnary(14, any())); break;
                case 2: pool.push_back(env.makeRelation(below(6), any(), any())); break;
                case 3: {
                    std::vector<TermWrapper*> inputs;
                    for (int n = 1 + below(6); n > 0; --n) inputs.push_back(any());
                    pool.push_back(env.aggregate(below(2) == 0 ? Vekton::And : Vekton::Or, inputs));
                    break;
                }
                case 4: {
                    // A sum, whose rounding reads the order its changes reach it in.
                    std::vector<TermWrapper*> inputs;
                    for (int n = 2 + below(7); n > 0; --n) inputs.push_back(any());
                    pool.push_back(env.aggregate(Vekton::Sum, inputs));
                    break;
                }
                default: {
                    // A choice by any term or a comparison, its branches apart, alike, or its condition.
                    TermWrapper* condition =
                            below(2) == 0 ? any() : TermWrapper::makeBinary(10 + below(6), any(), any());
                    TermWrapper* then = below(5) == 0 ? condition : any();
                    TermWrapper* otherwise = then;
                    if (below(5) != 0) {
                        if (below(6) == 0) otherwise = env.makeConstant(Value(static_cast<long long>(below(3)), 0));
                        else otherwise = any();
                    }
                    pool.push_back(env.if_({condition, then, otherwise}));
                    break;
                }
            }
        }
        const int reductionCount = 1 + below(3);
        for (int k = 0; k < reductionCount; ++k) {
            const int made = compositeCount + logicCount;
            TermWrapper* h = pool[static_cast<std::size_t>(dataCount + variableCount + below(made))];
            if (h->main->deterministic) continue;
            Term* scenario = env.makeSlotAggregate(Vekton::Mean, env.scenarioEnv.get(), h);
            reductions.push_back(env.reduceOverFutures(
                h->main, 1,
                [&env](int store) {
                    return new Vekton_Impl::ScenarioTransductor(&env, 1, store, Vekton_Impl::Mean::reduceFutures);
                },
                scenario));
        }
        for (int k = statistics ? 2 + below(5) : 0; k > 0; --k) {
            TermWrapper* h = any();
            if (h->main->deterministic) continue;
            static const int codes[] = {Vekton::Min, Vekton::Max, Vekton::Geometric_Mean};
            static const double ratios[] = {0, 0.1, 0.5, 0.9, 1};
            switch (below(6)) {
                case 0:
                    // Over the term, or over an extreme of it and another, which a move changes in some slots.
                    if (below(2) == 0) h = env.aggregate(below(2) == 0 ? Vekton::Min : Vekton::Max, {h, any()});
                    env.aggregateScenarios(h, codes[below(3)]);
                    break;
                case 1:
                    // Logic over a comparison, which a move turns in some slots and not in others.
                    env.aggregateScenarios(TermWrapper::makeBinary(10 + below(6), h, any()),
                                           below(2) == 0 ? Vekton::And : Vekton::Or);
                    break;
                case 2: env.aggregateCvar(h, ratios[below(5)], below(2) == 0); break;
                case 3: env.aggregateQuantile(h, ratios[below(5)], below(2) == 0); break;
                case 4: env.aggregateRelativeFrequency(Value(0.5, 0), h, below(3) - 1); break;
                default: {
                    // A threshold that moves: a decision variable.
                    TermWrapper* threshold = variables[static_cast<std::size_t>(below(variableCount))];
                    env.aggregateRelativeFrequency(threshold, h, below(3) - 1);
                }
            }
        }
        for (int p = 1 + below(3); p > 0; --p) {
            std::vector<Term*> inputs;
            for (int k = 2 + below(8); k > 0; --k) inputs.push_back(pool[below(static_cast<int>(pool.size()))]->main);
            probes.push_back(new OrderProbe(&env, inputs, true, below(2) == 0));
        }
        for (int p = 1 + below(3); p > 0; --p) {
            const auto slot = static_cast<std::size_t>(below(env.sampledCount));
            std::vector<Term*> inputs;
            for (int k = 2 + below(8); k > 0; --k)
                inputs.push_back(pool[below(static_cast<int>(pool.size()))]->scenarioTerm(slot));
            slotProbes.push_back(new OrderProbe(env.scenarioEnv.get(), inputs, below(3) != 0));
        }
        env.allocateChangeStacks();
    }
};

}  // namespace random_stochastic_model
