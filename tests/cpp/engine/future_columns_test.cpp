// The futures of a layer evaluated a block at a time must leave exactly what
// the same futures evaluated one at a time leave: every recorded value of
// every future, and every term's value and previous value, bit for bit.
// Random models of products and sums over random data (continuous, with
// repeated values, with zeros) and decision variables are evaluated by two
// environments built alike, one of them running every future alone.
//
// The compensated sums rarely show in their bits the order in which their
// changes were added, so the models also hold probes: composites that keep
// every list of changes they are given, which must then agree list by list.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ZORBELIB/random.h"
#include "api/term_wrapper.h"
#include "api/user_callbacks.h"
#include "core/future_values.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "blocks_alike.h"
#include "random_stochastic_model.h"
#include "stochastic/input_conditions.h"
#include "structures/condition_wrapper.h"
#include "structures/sorting_wrapper.h"
#include "structures/sub_solver_wrapper.h"

namespace {

using blocks_alike::expectBlocksLeaveWhatFuturesAloneLeave;
using blocks_alike::expectSameState;
using random_stochastic_model::RandomModel;
using random_stochastic_model::sameBits;
using random_stochastic_model::Value;
using Vekton_Impl::Env;

// Every scenario slot's terms agree bit for bit.
void expectSameSlots(const Env& blocks, const Env& alone, unsigned seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", slots");
    const Env& a = *blocks.scenarioEnv;
    const Env& b = *alone.scenarioEnv;
    ASSERT_EQ(a.composites.size(), b.composites.size());
    for (std::size_t id = 0; id < a.composites.size(); ++id)
        ASSERT_TRUE(sameBits(a.composites[id]->current, b.composites[id]->current)) << "composite " << id;
}

// A search of fixed length (its clock counts evaluations) minimising a mean
// over the futures; the text of its refusal (an objective undefined), if any.
std::string search(Env& env, const RandomModel& model, unsigned seed) {
    auto* objective = new Vekton_Impl::TermWrapper(&env);
    objective->main = model.reductions.front()->main;
    objective->scenarioTerms = model.reductions.front()->scenarioTerms;
    env.objective = objective;
    env.secondsPerEvaluation = 1e-3;
    Corrobane::seedRandom(static_cast<int>(seed));
    try {
        env.optimize(0.4, Value(-1e20, 0), false);
    } catch (const std::exception& refusal) {
        return refusal.what();
    }
    return "";
}

// Evaluates the random models of `seeds` (those of `conditioned` kinds, or
// every tenth with terms without a column form) over changing assignments,
// in blocks and future by future, and checks they agree after every
// evaluation; returns how many models ran in blocks.
int evaluateAlike(unsigned seeds, bool conditioned) {
    int seedsInBlocks = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const bool withUnsupported = !conditioned && seed % 10 == 0;
        Env blocks(true);
        Env alone(true);
        const RandomModel model(blocks, seed, withUnsupported, true, conditioned);
        const RandomModel reference(alone, seed, withUnsupported, true, conditioned);
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        std::mt19937 moves(seed * 7919u);
        for (int round = 0; round < 6; ++round) {
            const int changes = 1 + static_cast<int>(moves() % 3);
            for (int c = 0; c < changes; ++c) {
                const int v = static_cast<int>(moves() % model.variables.size());
                const double x = moves() % 3 == 0 ? 0.0 : static_cast<double>(moves() % 2001) / 100.0 - 10.0;
                blocks.setVariable(v, x);
                alone.setVariable(v, x);
            }
            blocks.evaluate(false);
            alone.evaluate(false);
            expectSameState(blocks, alone, seed, round);
            if (testing::Test::HasFatalFailure()) return seedsInBlocks;
            for (std::size_t p = 0; p < model.probes.size(); ++p) {
                EXPECT_EQ(model.probes[p]->lists, reference.probes[p]->lists) << "seed " << seed << ", probe " << p;
                if (model.probes[p]->lists != reference.probes[p]->lists) return seedsInBlocks;
            }
        }
        if (blocks.futureColumns && blocks.futureColumns->blocks > 0) ++seedsInBlocks;
    }
    return seedsInBlocks;
}

TEST(FutureColumns, BlocksOfFuturesLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    // Most models, terms without a column form among them, run in blocks.
    EXPECT_GT(evaluateAlike(400, false), 300);
}

// Conditions switching the inputs of their dependents in some futures and
// not in others, the dependents registered and scheduled as they switch.
TEST(FutureColumns, ConditionedModelsInBlocksOfFuturesLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    EXPECT_GT(evaluateAlike(300, true), 200);
}

// A search of the random models of `seeds` in blocks and future by future
// takes the same steps and leaves the same values in every future and slot.
void searchAlike(unsigned seeds, bool conditioned) {
    int searched = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Env blocks(true);
        Env alone(true);
        const RandomModel model(blocks, seed, false, true, conditioned);
        const RandomModel reference(alone, seed, false, true, conditioned);
        if (model.reductions.empty()) continue;
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        blocks.evaluate(false);
        alone.evaluate(false);
        expectSameState(blocks, alone, seed, -1);
        if (testing::Test::HasFatalFailure()) return;
        const std::string refused = search(blocks, model, seed);
        ASSERT_EQ(refused, search(alone, reference, seed)) << "seed " << seed;
        if (!refused.empty()) continue;
        ++searched;
        ASSERT_EQ(blocks.evaluationCount, alone.evaluationCount) << "seed " << seed;
        for (std::size_t v = 0; v < blocks.variableTerms.size(); ++v)
            ASSERT_TRUE(sameBits(blocks.variableTerms[v]->current, alone.variableTerms[v]->current))
                    << "seed " << seed << ", variable " << v;
        blocks.evaluate(false);
        alone.evaluate(false);
        expectSameState(blocks, alone, seed, -2);
        expectSameSlots(blocks, alone, seed);
        if (testing::Test::HasFatalFailure()) return;
        for (std::size_t p = 0; p < model.probes.size(); ++p)
            ASSERT_EQ(model.probes[p]->lists, reference.probes[p]->lists) << "seed " << seed << ", probe " << p;
    }
    // Most models are defined wherever the search goes.
    EXPECT_GT(searched, 50);
}

TEST(FutureColumns, ASearchOverBlocksOfFuturesTakesTheStepsOfASearchOverFuturesOneAtATime) { searchAlike(80, false); }

TEST(FutureColumns, ASearchOverConditionedModelsInBlocksTakesTheStepsOfOneOverFuturesOneAtATime) {
    searchAlike(80, true);
}

// A layer of choices by the data between products and variables, summed
// and averaged over the futures, runs in blocks and leaves what the futures
// one at a time leave, registrations included.
TEST(FutureColumns, ChoicesByTheDataStayOnBlocks) {
    expectBlocksLeaveWhatFuturesAloneLeave(5, 200, [](Env& env) {
        std::vector<Vekton_Impl::TermWrapper*> r;
        for (int j = 0; j < 3; ++j) r.push_back(env.continuousUniform(0, 1));
        std::vector<Vekton_Impl::TermWrapper*> choices;
        for (int i = 0; i < 12; ++i) {
            Vekton_Impl::TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            Vekton_Impl::TermWrapper* datum = r[static_cast<std::size_t>(i % 3)];
            Vekton_Impl::TermWrapper* high = Vekton_Impl::TermWrapper::makeBinaryConstRight(12, datum, Value(0.6, 0));
            choices.push_back(env.if_({high, env.aggregate(Vekton::Product, {x, datum}), x}));
        }
        env.aggregateScenarios(env.aggregate(Vekton::Sum, choices), Vekton::Mean);
    }, {{0, 1.5}, {1, 2.5}, {2, 3.5}, {3, 4.5}});
}

// The second largest of [x, r, y] sets its position in every future where
// it selects; a product of that position with the datum must read it future
// by future, as the heap's telling of the position gives it.
TEST(FutureColumns, ConsumersOfAnOrderStatisticsPositionReadItInEveryFuture) {
    using Vekton_Impl::TermWrapper;
    expectBlocksLeaveWhatFuturesAloneLeave(7, 200, [](Env& env) {
        TermWrapper* r = env.continuousUniform(0, 4);
        TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 3, true, 0);
        TermWrapper* y = env.makeVariable(Vekton_Impl::continuousKind, 0, 3, true, 0);
        const std::vector<TermWrapper*> statistic = env.ithValue(1, {x, r, y}, true);
        TermWrapper* weighted = env.aggregate(Vekton::Product, {statistic[1], r});
        env.aggregateScenarios(env.aggregate(Vekton::Sum, {weighted, statistic[0]}), Vekton::Mean);
    }, {{0, 2.0}, {1, 1.0}, {0, 2.5}, {1, 3.0}}, 0, 0);
}

// Two order statistics over data that tie often, their positions read by
// products: the blocks evaluate one statistic across the futures before the
// next, the futures one at a time both in each future, so the pivots each
// selection draws differ between them. Among values level with the selected
// one the position must not hang on those draws.
TEST(FutureColumns, OrderStatisticsPositionsAmongTiesDoNotHangOnThePivotsDrawn) {
    using Vekton_Impl::TermWrapper;
    expectBlocksLeaveWhatFuturesAloneLeave(11, 200, [](Env& env) {
        TermWrapper* a = env.discreteUniform(0, 1);
        TermWrapper* b = env.discreteUniform(0, 1);
        TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 3, true, 0);
        const std::vector<TermWrapper*> first = env.ithValue(1, {a, b, x, a}, true);
        const std::vector<TermWrapper*> second = env.ithValue(2, {b, x, a, b, a}, false);
        TermWrapper* weighted = env.aggregate(Vekton::Product, {first[1], a});
        TermWrapper* other = env.aggregate(Vekton::Product, {second[1], b});
        env.aggregateScenarios(env.aggregate(Vekton::Sum, {weighted, other, first[0], second[0]}), Vekton::Mean);
    }, {{0, 1.0}, {0, 0.0}, {0, 2.0}, {0, 1.0}}, 0, 0);
}

// The sum and the product of its two inputs, as a user-defined vector;
// incrementally, the product only while the first input is positive.
class SumAndProduct : public Vekton::UserEvalVector {
public:
    std::vector<double> recompute(std::vector<double> in) override { return {in[0] + in[1], in[0] * in[1]}; }
    std::pair<std::vector<int>, std::vector<double>> inc_recompute(std::vector<int>, std::vector<double>,
                                                                   std::vector<double> in) override {
        if (in[0] > 0) return {{0, 1}, {in[0] + in[1], in[0] * in[1]}};
        return {{0}, {in[0] + in[1]}};
    }
    bool incremental() override { return true; }
};

// Terms without a column form that tell through result leaves (a linear
// program, a sorting, an equation system, a user-defined vector) among
// products of random data: each is evaluated future by future inside the
// blocks, its leaves read by sums, products and choices, and by probes that
// keep the order in which leaves and other inputs told them. The blocks
// leave what the futures one at a time leave, every leaf and list included.
TEST(FutureColumns, TermsTellingThroughResultLeavesAreEvaluatedFutureByFutureInTheirBlocks) {
    using random_stochastic_model::OrderProbe;
    using Vekton_Impl::TermWrapper;
    SumAndProduct user;
    auto build = [&user](Env& env, int seed) {
        std::mt19937 draw(static_cast<unsigned>(seed));
        auto constant = [&env](double v) { return env.makeConstant(Value(v, 0)); };
        std::vector<TermWrapper*> r{env.continuousUniform(0, 1), env.discreteUniform(0, 3), env.bernoulli(0.4)};
        std::vector<TermWrapper*> pool;
        for (int i = 0; i < 6; ++i) {
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            pool.push_back(env.aggregate(Vekton::Product, {x, r[static_cast<std::size_t>(i % 3)]}));
        }
        auto any = [&] { return pool[draw() % pool.size()]; };
        std::vector<TermWrapper*> leaves;
        auto keep = [&](const std::vector<TermWrapper*>& made) {
            leaves.insert(leaves.end(), made.begin(), made.end());
        };
        const unsigned kinds = 1 + draw() % 15;
        if (kinds & 1) {
            // The cheaper of two sources covers the shortfall of a product.
            TermWrapper* shortfall = TermWrapper::makeUnary(5, any());
            TermWrapper* zero = constant(0);
            Vekton_Impl::LPWrapper* lp = env.lp({constant(2), constant(3)}, {zero, constant(4), zero, constant(1e9)},
                                                {shortfall, constant(1e9)}, {{constant(1), constant(1)}}, false,
                                                nullptr);
            keep({lp->getObjective(), lp->getSolutionStatus()});
            keep(lp->getSolution());
        }
        if (kinds & 2) keep(env.floatSorting({any(), any(), r[1], any()})->get());
        if (kinds & 4) {
            Vekton_Impl::LUFactWrapper* system = env.equationSystem(
                    {{TermWrapper::makeAggregateConstRight(0, any(), Value(5.0, 0)), r[0]}, {r[2], constant(3)}},
                    {{any(), any()}}, nullptr);
            keep(system->getSolution(0));
        }
        if (kinds & 8) keep(env.userDefinedVector({any(), r[1]}, &user, 2));
        std::vector<TermWrapper*> top = leaves;
        top.push_back(any());
        top.push_back(env.aggregate(Vekton::Product, {leaves.front(), any()}));
        TermWrapper* high = TermWrapper::makeBinaryConstRight(12, r[0], Value(0.5, 0));
        top.push_back(env.if_({high, leaves.back(), any()}));
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
        std::vector<OrderProbe*> probes;
        for (int p = 0; p < 3; ++p) {
            std::vector<Vekton_Impl::Term*> inputs;
            for (int k = 0; k < 4; ++k) inputs.push_back(leaves[draw() % leaves.size()]->main);
            inputs.push_back(any()->main);
            probes.push_back(new OrderProbe(&env, inputs, true, p != 0));
        }
        return probes;
    };
    for (int seed = 31; seed < 47; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Env blocks(true);
        Env alone(true);
        std::vector<OrderProbe*> probes[2];
        for (Env* env : {&blocks, &alone}) {
            Corrobane::seedRandom(seed);
            env->futureCount = 97 + 13 * seed % 200;
            env->sampledCount = 2;
            env->sampleIndices = {0, 1};
            probes[env == &alone ? 1 : 0] = build(*env, seed);
            env->allocateChangeStacks();
        }
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        const std::pair<int, double> moves[] = {{0, 1.5}, {1, -2.5}, {2, 3.25}, {3, -0.75}, {4, 6}, {5, -4.5}};
        for (int round = 0; round < 6; ++round) {
            for (Env* env : {&blocks, &alone}) {
                env->setVariable(moves[round].first, moves[round].second);
                env->evaluate(false);
            }
            expectSameState(blocks, alone, static_cast<unsigned>(seed), round);
            if (testing::Test::HasFatalFailure()) return;
            for (std::size_t p = 0; p < probes[0].size(); ++p)
                ASSERT_EQ(probes[0][p]->lists, probes[1][p]->lists) << "probe " << p << ", round " << round;
        }
        ASSERT_TRUE(blocks.futureColumns);
        EXPECT_GE(blocks.futureColumns->blocks, 6);
    }
}

// A choice whose condition reads a result leaf (of a user-defined vector, a
// sorting, an order statistic's position), beside a sum reading the leaf:
// in each future the term setting the leaf is evaluated before what reads
// it, however the follows of the choice's registrations order the members.
TEST(FutureColumns, ChoicesByAResultLeafReadTheLeafOfTheirOwnFuture) {
    using Vekton_Impl::TermWrapper;
    SumAndProduct user;
    using Kind = std::function<std::vector<TermWrapper*>(Env&, TermWrapper*, TermWrapper*)>;
    const Kind kinds[] = {
            [&user](Env& env, TermWrapper* a, TermWrapper* b) { return env.userDefinedVector({a, b}, &user, 2); },
            [](Env& env, TermWrapper* a, TermWrapper* b) { return env.floatSorting({a, b})->get(); },
            [](Env& env, TermWrapper* a, TermWrapper* b) {
                const std::vector<TermWrapper*> statistic = env.ithValue(0LL, {a, b}, true);
                return std::vector<TermWrapper*>{statistic[1], statistic[0]};
            },
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(testing::Message() << "kind " << k);
        expectBlocksLeaveWhatFuturesAloneLeave(41 + static_cast<int>(k), 64, [&](Env& env) {
            TermWrapper* r = env.continuousUniform(0, 4);
            TermWrapper* s = env.discreteUniform(0, 3);
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, 0, 3, true, 0);
            const std::vector<TermWrapper*> leaves = kinds[k](env, env.aggregate(Vekton::Product, {x, r}), s);
            TermWrapper* high = TermWrapper::makeBinary(12, leaves.front(), s);
            TermWrapper* choice = env.if_({high, s, r});
            env.aggregateScenarios(env.aggregate(Vekton::Sum, {choice, leaves.front(), high}), Vekton::Mean);
        }, {{0, 1.5}, {0, 2.5}, {0, 0.5}}, 0, 0);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// A linear program over random costs, switched off where the first cost is
// below 1: there it keeps the changes it is told until it is switched on
// again, and a future it is evaluated in holds those kept with its own. The
// blocks tell each future's changes alone, as the heap does, whatever the
// future the pattern was taken from had kept. The seeds give the first
// future, which comes before the pattern's, either state.
TEST(FutureColumns, ASwitchedOffProgramKeepsItsChangesAcrossTheFuturesOfABlock) {
    using Vekton_Impl::TermWrapper;
    constexpr int atLeast = 13;
    const double infinity = std::numeric_limits<double>::infinity();
    for (int seed = 61; seed < 67; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        expectBlocksLeaveWhatFuturesAloneLeave(seed, 120, [infinity](Env& env) {
            auto constant = [&env](double v) { return env.makeConstant(Value(v, 0)); };
            TermWrapper* c0 = env.continuousUniform(-1, 3);
            TermWrapper* c1 = env.discreteUniform(1, 4);
            TermWrapper* bound = env.makeVariable(Vekton_Impl::continuousKind, 2, 5, true, 3);
            Vekton_Impl::LPWrapper* lp = env.lp(
                    {c0, c1}, {constant(0), constant(10), constant(0), constant(10)},
                    {constant(-infinity), bound, constant(-infinity), constant(6)},
                    {{constant(1), constant(2)}, {constant(3), constant(1)}}, true,
                    TermWrapper::makeBinaryConstRight(atLeast, c0, Value(1.0, 0)));
            std::vector<TermWrapper*> outputs = lp->getSolution();
            outputs.push_back(lp->getSolutionStatus());
            env.aggregateScenarios(env.aggregate(Vekton::Sum, outputs), Vekton::Mean);
        }, {{0, 2.5}, {0, 4.0}, {0, 2.25}, {0, 5.0}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// A chain of choices, each between a product they share and the choice
// before it, on data that flip seldom: each choice leaves the shared product
// for a future now and then and joins it again, in blocks before the last
// of a run as well as in the last. Its list of consumers must end in the
// order the futures made the joins, and the replays of each block must
// read it so, whichever block made them.
TEST(FutureColumns, ChoicesRejoiningASharedBranchKeepTheOrderOfTheirJoinsAcrossBlocks) {
    using Vekton_Impl::TermWrapper;
    constexpr int less = 10;
    struct Case {
        int seed;
        int futures;
        int choices;
    };
    for (const Case& c : {Case{21, 150, 6}, Case{22, 300, 9}, Case{23, 257, 12}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expectBlocksLeaveWhatFuturesAloneLeave(c.seed, c.futures, [&c](Env& env) {
            TermWrapper* u = env.continuousUniform(0, 1);
            TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            TermWrapper* shared = env.aggregate(Vekton::Product, {x, u});
            TermWrapper* choice = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            std::vector<TermWrapper*> chain;
            for (int i = 0; i < c.choices; ++i) {
                // Flips in one future of 40 to 300: mostly kept for whole blocks.
                TermWrapper* flip = env.bernoulli(1.0 / (40 + 37 * i % 260));
                TermWrapper* kept = TermWrapper::makeBinaryConstRight(less, flip, Value(0.5, 0));
                choice = env.if_({kept, shared, choice});
                chain.push_back(choice);
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, chain), Vekton::Mean);
        }, {{0, 1.5}, {1, -2.5}, {0, 3.25}, {1, 0.75}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// A model of choices of one depth that share one branch outside the data's reach.
struct SharedTermCase {
    int seed;
    int futures;
    int choices;
    int data;             // the data the choices are made by, each choice by one
    bool deeper = false;  // some choices over a unary of their product
};

// Many choices by the data of one depth whose other branch is one shared
// term outside the data's reach (a price the search moves, or a term over
// it), some a level deeper than the others: in one future many join that
// term's list at once, in the order the heap pops them. Its list must end
// in that order, so that the moves of the price after the futures tell the
// choices as the futures one at a time left them.
TEST(FutureColumns, ChoicesJoiningOneSharedTermInOneFutureKeepTheHeapsOrder) {
    using Vekton_Impl::TermWrapper;
    constexpr int greater = 12;
    using Case = SharedTermCase;
    for (const Case& c : {Case{41, 150, 12, 3, false}, Case{42, 300, 30, 4, true}, Case{43, 97, 7, 1, true},
                          Case{44, 257, 40, 5, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expectBlocksLeaveWhatFuturesAloneLeave(c.seed, c.futures, [&c](Env& env) {
            TermWrapper* price = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
            TermWrapper* shared = c.deeper ? TermWrapper::makeAggregateConstRight(1, price, Value(2.0, 0)) : price;
            std::vector<TermWrapper*> r;
            for (int j = 0; j < c.data; ++j) r.push_back(env.continuousUniform(0, 1));
            std::vector<TermWrapper*> choices;
            for (int i = 0; i < c.choices; ++i) {
                TermWrapper* datum = r[static_cast<std::size_t>(i % c.data)];
                TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
                TermWrapper* product = env.aggregate(Vekton::Product, {x, datum});
                if (c.deeper && i % 3 == 0) product = TermWrapper::makeUnary(0, product);
                TermWrapper* high = TermWrapper::makeBinaryConstRight(greater, datum, Value(0.6, 0));
                choices.push_back(env.if_({high, product, i % 4 == 3 ? price : shared}));
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, choices), Vekton::Mean);
        }, {{0, 1.5}, {1, -2.5}, {0, 3.25}, {2, 0.75}, {0, 7.5}, {1, 4.0}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Many choices of one depth, a few on each of some data that are 1 in
// almost every future, take a shared price while their datum is 1: those of
// one datum join the price's list together in the future after its last 0,
// often in a block before the run's last, which then joins nothing. The
// list must end in the order the heap popped them there.
TEST(FutureColumns, ChoicesJoiningOneSharedTermInABlockBeforeTheLastKeepTheHeapsOrder) {
    using Vekton_Impl::TermWrapper;
    constexpr int greater = 12;
    using Case = SharedTermCase;
    for (const Case& c : {Case{51, 300, 12, 3}, Case{52, 257, 30, 4}, Case{53, 400, 9, 2}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expectBlocksLeaveWhatFuturesAloneLeave(c.seed, c.futures, [&c](Env& env) {
            TermWrapper* price = env.makeVariable(Vekton_Impl::continuousKind, 0, 10, true, 0);
            std::vector<TermWrapper*> flags;
            for (int j = 0; j < c.data; ++j) flags.push_back(env.bernoulli(0.97 + 0.01 * (j % 3)));
            std::vector<TermWrapper*> choices;
            for (int i = 0; i < c.choices; ++i) {
                TermWrapper* flag = flags[static_cast<std::size_t>(i % c.data)];
                TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
                TermWrapper* product = env.aggregate(Vekton::Product, {x, flag});
                TermWrapper* set = TermWrapper::makeBinaryConstRight(greater, flag, Value(0.5, 0));
                choices.push_back(env.if_({set, price, product}));
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, choices), Vekton::Mean);
        }, {{0, 1.5}, {1, -2.5}, {0, 3.25}, {2, 0.75}, {0, 7.5}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Choices by the data against thresholds the search moves, summed: a
// future replays its propagation for the order of the sum's changes, and
// the next evaluation follows that replay while its pushes are the same.
// Moving a threshold changes which choices flip in a future, setting a
// factor to zero which products move: the pushes differ from the kept
// replay there, which is left for a heap. Factors far apart in size make
// the order of the moves show in the sum's bits.
TEST(FutureColumns, ReplaysKeptForTheNextEvaluationAreLeftWherePushesDiffer) {
    using Vekton_Impl::TermWrapper;
    constexpr int greater = 12;
    constexpr int choices = 24;
    struct Case {
        int seed;
        int futures;
        std::vector<std::pair<int, double>> moves;  // (variable, value): factors first, then thresholds
    };
    const std::vector<Case> cases{
            {31, 120, {{0, 2.5}, {0, 3.5}, {choices, 0.2}, {1, 0.0}, {choices + 1, 0.95}, {2, 7.0}, {2, 7.5}}},
            {32, 300, {{3, 1e7}, {choices + 3, 0.1}, {choices + 3, 0.9}, {3, 0.0}, {4, -2.0}, {4, -2.0}}},
            {33, 257, {{choices + 5, 0.5}, {5, 0.0}, {5, 1e-3}, {choices + 6, 0.05}, {6, 4.0}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expectBlocksLeaveWhatFuturesAloneLeave(c.seed, c.futures, [](Env& env) {
            std::vector<TermWrapper*> u, x, picked;
            for (int j = 0; j < 3; ++j) u.push_back(env.continuousUniform(0, 1));
            for (int i = 0; i < choices; ++i)
                x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -1e16, 1e16, true,
                                              i % 3 == 0 ? (i % 2 == 0 ? 3e15 : -2e15) : 0.3 + 1.37 * i));
            for (int i = 0; i < choices; ++i) {
                TermWrapper* threshold = env.makeVariable(Vekton_Impl::continuousKind, 0, 1, true, 0.6 + 0.01 * i);
                TermWrapper* datum = u[static_cast<std::size_t>(i % 3)];
                TermWrapper* high = TermWrapper::makeBinary(greater, datum, threshold);
                TermWrapper* product = env.aggregate(Vekton::Product, {x[static_cast<std::size_t>(i)], datum});
                picked.push_back(env.if_({high, product, x[static_cast<std::size_t>(i)]}));
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, picked), Vekton::Mean);
        }, c.moves);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Products and sums of three inputs or more that every future computes
// afresh, over inputs several of them share: integers, zeros and values
// marked undefined (a datum divided by a 0-or-1 datum) in some futures and
// not in others. Each future keeps the kind and the mark it has alone.
TEST(FutureColumns, SharedInputsOfManyInputProductsAndSumsKeepTheirKindsAndMarks) {
    using Vekton_Impl::TermWrapper;
    constexpr int quotient = 1;
    struct Case {
        int seed;
        int futures;
    };
    for (const Case& c : {Case{11, 70}, Case{12, 130}, Case{13, 257}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expectBlocksLeaveWhatFuturesAloneLeave(c.seed, c.futures, [](Env& env) {
            TermWrapper* zeroOrOne = env.bernoulli(0.5);
            TermWrapper* u = env.continuousUniform(0, 1);
            TermWrapper* d = env.discreteUniform(0, 2);
            TermWrapper* q = TermWrapper::makeBinary(quotient, u, zeroOrOne);
            TermWrapper* x0 = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            TermWrapper* x1 = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
            const std::vector<TermWrapper*> terms{
                    env.aggregate(Vekton::Product, {q, u, x0}),      env.aggregate(Vekton::Product, {q, u, x1, d}),
                    env.aggregate(Vekton::Product, {u, zeroOrOne, q}), env.aggregate(Vekton::Sum, {q, u, d}),
                    env.aggregate(Vekton::Sum, {q, u, x0}),          env.aggregate(Vekton::Sum, {zeroOrOne, u, d, x1})};
            env.aggregateScenarios(env.aggregate(Vekton::Sum, terms), Vekton::Mean);
        }, {{0, 1.5}, {1, 0.0}, {1, -2.5}, {0, 0.0}, {0, 3.25}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Plain sums beside a condition, over inputs of one depth: where every
// future of a block changes more than a third of a sum's inputs, the sum is
// computed afresh in each and the block evaluates it by its column; where
// some future changes fewer, the update adds the moves in the order they
// were reported, which a sum that cancels values far larger than its total
// shows in its bits. Each case takes one sum of each kind.
TEST(FutureColumns, SumsBesideConditionsAddTheirMovesAsFuturesOneAtATimeDo) {
    using Vekton_Impl::TermWrapper;
    for (int futures : {40, 97, 200}) {
        SCOPED_TRACE(testing::Message() << futures << " futures");
        expectBlocksLeaveWhatFuturesAloneLeave(futures, futures, [](Env& env) {
            TermWrapper* u = env.continuousUniform(0, 1);
            TermWrapper* often = env.bernoulli(0.9);
            std::vector<TermWrapper*> x;
            for (int i = 0; i < 4; ++i) x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0));
            auto times = [&env](TermWrapper* a, TermWrapper* b) { return env.aggregate(Vekton::Product, {a, b}); };
            // Moving in every future: computed afresh in each.
            TermWrapper* fresh = env.aggregate(Vekton::Sum, {times(x[0], u), times(x[1], u), times(x[2], u)});
            // Far larger values that move with a datum that most futures keep: the moves of u come alone.
            TermWrapper* cancelling = env.aggregate(
                    Vekton::Sum, {times(env.makeConstant(Value(1e16, 0)), often), times(x[3], u),
                                  times(env.makeConstant(Value(-1e16, 0)), often), times(x[0], often),
                                  times(x[1], often), times(x[2], often), times(x[3], often)});
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions{env.intervalCondition(u),
                                                                           env.intervalCondition(u)};
            TermWrapper* conditioned = env.aggregateIf(Vekton::Sum, {times(x[0], u), times(x[1], often)}, conditions,
                                                       0.2, 0.7);
            env.aggregateScenarios(env.aggregate(Vekton::Sum, {fresh, cancelling, conditioned}), Vekton::Mean);
        }, {{3, 0.125}, {0, 1.5}, {3, -2.375}, {1, 0.0}, {2, 3.25}});
        if (testing::Test::HasFatalFailure()) return;
    }
}

// A layer whose columns outgrow the block bytes at the narrowest width
// takes that width and stays on blocks, its columns carried from block to
// block.
TEST(FutureColumns, ALayerTooLargeForTheBlockBytesStaysOnBlocks) {
    constexpr int products = 140000;
    // A megabyte of columns: the blocks take more, and the futures fill two.
    expectBlocksLeaveWhatFuturesAloneLeave(3, 2 * Vekton_Impl::FutureColumns::narrowest - 4, [](Env& env) {
        Vekton_Impl::TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0);
        Vekton_Impl::TermWrapper* r = env.continuousUniform(0, 1);
        std::vector<Vekton_Impl::TermWrapper*> terms;
        for (int i = 0; i < products; ++i)
            terms.push_back(env.aggregate(Vekton::Product, {r, env.makeConstant(Value(1.0 + i % 7, 0))}));
        terms.push_back(x);
        Vekton_Impl::TermWrapper* sum = env.aggregate(Vekton::Sum, terms);
        env.aggregateScenarios(sum, Vekton::Mean);
    }, {{0, 0.0}, {0, 1.5}, {0, 3.0}}, std::size_t{1} << 20, 2);
}

// A model grown after it was evaluated: its layer is planned again, the
// new terms the data reach join the blocks and what the blocks leave stays
// what the futures one at a time leave. Each case grows the model of
// products x_i * r_(i mod 3) and their sum in its own way.
TEST(FutureColumns, AModelGrownBetweenEvaluationsIsEvaluatedAsItNowIs) {
    using Vekton_Impl::TermWrapper;
    struct Model {
        std::vector<TermWrapper*> x, r, p;
    };
    struct Case {
        const char* name;
        std::function<void(Env&, Model&)> grow;
    };
    const Case cases[] = {
        {"a new product of a datum, averaged on its own",
         [](Env& env, Model& m) {
             env.aggregateScenarios(env.aggregate(Vekton::Product, {m.x[1], m.r[2]}), Vekton::Mean);
         }},
        {"a new consumer of a product already in the blocks",
         [](Env& env, Model& m) {
             env.aggregateScenarios(TermWrapper::makeUnary(13, m.p[4]), Vekton::Mean);
         }},
        {"a new sum over the products and a variable",
         [](Env& env, Model& m) {
             std::vector<TermWrapper*> terms(m.p.begin(), m.p.begin() + 5);
             terms.push_back(m.x[0]);
             env.aggregateScenarios(env.aggregate(Vekton::Sum, terms), Vekton::Mean);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env blocks(true);
        Env alone(true);
        Model models[2];
        Env* envs[2] = {&blocks, &alone};
        for (int e = 0; e < 2; ++e) {
            Env& env = *envs[e];
            Model& m = models[e];
            Corrobane::seedRandom(11);
            env.futureCount = 120;
            env.sampledCount = 2;
            env.sampleIndices = {0, 1};
            for (int j = 0; j < 3; ++j) m.r.push_back(env.continuousUniform(0, 1));
            for (int i = 0; i < 9; ++i) {
                m.x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -10, 10, true, 0));
                m.p.push_back(env.aggregate(Vekton::Product, {m.x.back(), m.r[static_cast<std::size_t>(i % 3)]}));
            }
            env.aggregateScenarios(env.aggregate(Vekton::Sum, m.p), Vekton::Mean);
            env.allocateChangeStacks();
        }
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        int round = 0;
        auto move = [&](int v, double x) {
            for (Env* env : envs) {
                env->setVariable(v, x);
                env->evaluate(false);
            }
            expectSameState(blocks, alone, 11, round++);
        };
        move(0, 1.5);
        move(3, -2.5);
        for (int e = 0; e < 2; ++e) {
            c.grow(*envs[e], models[e]);
            envs[e]->allocateChangeStacks();
        }
        move(1, 4.0);
        if (testing::Test::HasFatalFailure()) return;
        move(4, 0.5);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(blocks.futureColumns);
        EXPECT_GT(blocks.futureColumns->blocks, 0);
    }
}

// A draw in [0, n).
using Pick = std::function<int(int)>;

// For each of `seeds` seeds (times `salt`): draws 2 or more variables (up to
// `variableSpread` more), six moves of them and a shape; `build` makes the
// model from the shape's draws, over that many variables, which in blocks of
// 40 futures or more (up to `futureSpread` more) must leave after each move
// what the futures one at a time leave.
void expectModelsAlike(unsigned seeds, unsigned salt, int variableSpread, int futureSpread,
                       const std::function<void(Env&, const Pick&, int)>& build) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 draw(seed * salt);
        auto below = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
        std::vector<std::pair<int, double>> moves;
        const int variables = 2 + below(variableSpread);
        for (int round = 0; round < 6; ++round)
            moves.emplace_back(below(variables), below(4) == 0 ? 0.0 : static_cast<double>(below(201)) / 20.0 - 5.0);
        const unsigned shape = static_cast<unsigned>(draw());
        expectBlocksLeaveWhatFuturesAloneLeave(static_cast<int>(seed), 40 + below(futureSpread), [&](Env& env) {
            std::mt19937 drawn(shape);
            const Pick pick = [&drawn](int n) { return static_cast<int>(drawn() % static_cast<unsigned>(n)); };
            build(env, pick, variables);
        }, moves);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// `count` terms drawn from `pool`, repeats allowed.
std::vector<Vekton_Impl::TermWrapper*> drawFrom(const std::vector<Vekton_Impl::TermWrapper*>& pool, int count,
                                                const Pick& pick) {
    std::vector<Vekton_Impl::TermWrapper*> drawn;
    for (int n = count; n > 0; --n) drawn.push_back(pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))]);
    return drawn;
}

// `kind` over `inputs`, each counted while the datum of one of `intervals`
// (drawn) lies within bounds drawn from a few ranges.
Vekton_Impl::TermWrapper* aggregateInIntervals(Env& env, int kind, const std::vector<Vekton_Impl::TermWrapper*>& inputs,
                                               const std::vector<Vekton_Impl::IntervalConditionWrapper*>& intervals,
                                               const Pick& pick) {
    static const double bounds[][2] = {{0.2, 0.8}, {0, 0.5}, {1, 2.5}, {-1, 0.3}};
    std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions;
    std::vector<double> lows, highs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        conditions.push_back(intervals[static_cast<std::size_t>(pick(static_cast<int>(intervals.size())))]);
        const double* range = bounds[pick(4)];
        lows.push_back(range[0]);
        highs.push_back(range[1]);
    }
    return env.aggregateIf(kind, inputs, conditions, lows, highs);
}

// Sums whose inputs conditions on the data switch on and off, future by
// future: products of the variables and the data, interval conditions on
// the data (shared between inputs) and switch conditions on a discrete
// datum; now and then a datum as an input itself; some inputs shared with
// plain sums or taken twice, sums of such sums, and now and then a
// conditioned minimum beside them (evaluated by its own evaluation). The blocks leave what the futures one at a time
// leave, the registrations and the order of every list included, round
// after round of moves, over models of every few blocks.
TEST(FutureColumns, SumsSwitchedByTheDataLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    expectModelsAlike(120, 1, 3, 160, [](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::TermWrapper;
        std::vector<TermWrapper*> data{env.continuousUniform(0, 1), env.discreteUniform(0, 3)};
        if (pick(2) == 0) data.push_back(env.normal(0, 1));
        std::vector<TermWrapper*> x;
        for (int i = 0; i < variables; ++i)
            x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, pick(2) == 0 ? 0 : 1));
        std::vector<TermWrapper*> pool;
        for (int n = 5 + pick(40); n > 0; --n) {
            TermWrapper* datum = data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))];
            pool.push_back(env.aggregate(Vekton::Product, {x[static_cast<std::size_t>(pick(variables))], datum}));
        }
        // Now and then a datum is an input itself.
        if (pick(3) == 0) pool.push_back(data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))]);
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        for (TermWrapper* datum : data) intervals.push_back(env.intervalCondition(datum));
        Vekton_Impl::SwitchConditionWrapper* cases = env.switchCondition(data[1], 4);
        std::vector<TermWrapper*> top;
        for (int t = 1 + pick(4); t > 0; --t) {
            const std::vector<TermWrapper*> inputs = drawFrom(pool, 2 + pick(30), pick);
            if (pick(3) == 0) {
                std::vector<Vekton_Impl::SwitchConditionWrapper*> conditions(inputs.size(), cases);
                std::vector<int> chosen;
                for (std::size_t i = 0; i < inputs.size(); ++i) chosen.push_back(pick(4));
                top.push_back(env.aggregateIf(Vekton::Sum, inputs, conditions, chosen));
            } else {
                top.push_back(aggregateInIntervals(env, pick(8) == 0 ? Vekton::Min : Vekton::Sum, inputs, intervals,
                                                   pick));
            }
        }
        // Plain sums over some of the same products, and a sum of the conditioned sums switched in turn.
        if (pick(2) == 0) top.push_back(env.aggregate(Vekton::Sum, {pool.front(), pool.back(), pool[pool.size() / 2]}));
        if (top.size() > 1 && pick(2) == 0) {
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions(top.size(), intervals.front());
            top.push_back(env.aggregateIf(Vekton::Sum, top, conditions, 0.1, 0.7));
        }
        for (TermWrapper* variable : x) top.push_back(variable);
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}

// Draws uniform samples in [0, features[0]), the same for every sampler of one seed.
class SeededDraws : public Vekton::UserStochTerm {
public:
    explicit SeededDraws(unsigned seed) : draw(seed) {}
    std::vector<double> sample_n(std::vector<double> features, int count) override {
        std::vector<double> samples(static_cast<std::size_t>(count));
        for (double& sample : samples) sample = std::uniform_real_distribution<double>(0, features[0])(draw);
        return samples;
    }

private:
    std::mt19937 draw;
};

// A conditioned collection that notes every switch it is given and every
// list of changes it evaluates, in order, and holds them in its value from
// its evaluation on: two of them holding the same value were given the
// same, in the same order. Like every kind a condition switches, it keeps a
// switch pending until it is evaluated, and each switch schedules it (even
// one that leaves its input as it was, as an indicator's does): its value
// moves only where it is evaluated, which is where the blocks of futures
// take a switched member's value from.
class SwitchProbe : public Vekton_Impl::Collection {
public:
    SwitchProbe(Env* env, std::vector<Vekton_Impl::Term*> inputs, const Vekton_Impl::InputConditions& conditions)
        : Collection(env, std::move(inputs), false), active(static_cast<int>(this->inputs.size()), false) {
        tieInputs(conditions, active);
        previous = current;
    }
    void activate(int i) override {
        note(2 * i + 1);
        enlist(active, i);
        schedule();
    }
    void deactivate(int i) override {
        note(2 * i + 2);
        delist(active, i);
        schedule();
    }
    Value evaluate(bool full) override {
        previous = current;
        for (int i : changedInputs) note(1000 + i);
        note(999);
        current = Value(static_cast<long long>(hash % 1000000007u), 0);
        changedInputs.clear();
        if (!full) notifyDependents();
        return current;
    }
    Value evaluateFull() override { return evaluate(false); }
    bool readsChangeOrder(int count) const override { return count >= 2; }

private:
    void note(long long code) { hash = hash * 1000003u + static_cast<std::uint64_t>(code); }
    Corrobane::IndexSet active;
    std::uint64_t hash = 0;
};

// Conditions on a layer's terms whose rows switch the inputs of
// aggregations on the layer above, beside conditions on that layer's own
// data: the switches below reach the layer above as messages for each
// future, queued in the order the heap pops the conditions and delivered
// before that future's data. The conditions below watch the data, products
// of them or chains over those (one condition or several, of one depth or
// several); the aggregations above (sums, extremes, deviations, means) take
// user-defined data of their own layer, products of those and the terms
// below, and switch them by conditions of both layers. The blocks leave
// what the futures one at a time leave, every list included.
TEST(FutureColumns, ConditionsSwitchingTheLayerAboveLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    std::vector<std::unique_ptr<SeededDraws>> samplers;
    expectModelsAlike(80, 7727, 3, 120, [&samplers](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::IntervalConditionWrapper;
        using Vekton_Impl::TermWrapper;
        std::vector<TermWrapper*> data{env.continuousUniform(0, 1), env.discreteUniform(0, 3)};
        if (pick(2) == 0) data.push_back(env.bernoulli(0.3));
        std::vector<TermWrapper*> x;
        for (int i = 0; i < variables; ++i)
            x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, pick(2) == 0 ? 0 : 1));
        auto variable = [&] { return x[static_cast<std::size_t>(pick(variables))]; };
        std::vector<TermWrapper*> below;
        for (int n = 2 + pick(8); n > 0; --n) {
            TermWrapper* term = env.aggregate(
                    Vekton::Product, {variable(), data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))]});
            for (int links = pick(3); links > 0; --links) term = TermWrapper::makeUnary(pick(2) == 0 ? 0 : 1, term);
            below.push_back(term);
        }
        // Conditions below: on the data (one depth) and on products or chains (deeper).
        std::vector<IntervalConditionWrapper*> conditions;
        for (int c = 1 + pick(3); c > 0; --c) {
            const bool onDatum = pick(2) == 0;
            conditions.push_back(env.intervalCondition(
                    onDatum ? data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))]
                            : below[static_cast<std::size_t>(pick(static_cast<int>(below.size())))]));
        }
        // The layer above: data of its own, each with a condition of its own, and products of them.
        samplers.push_back(std::make_unique<SeededDraws>(static_cast<unsigned>(pick(1000))));
        std::vector<TermWrapper*> above;
        for (int j = 1 + pick(4); j > 0; --j) {
            above.push_back(env.userDefinedStochasticTerm({env.makeConstant(Value(1.0 + j, 0))}, samplers.back().get()));
            if (pick(2) == 0) conditions.push_back(env.intervalCondition(above.back()));
        }
        for (int n = pick(4); n > 0; --n)
            above.push_back(env.aggregate(Vekton::Product, {above[static_cast<std::size_t>(pick(static_cast<int>(above.size())))], variable()}));
        std::vector<TermWrapper*> pool = above;
        for (int n = pick(3); n > 0; --n) pool.push_back(below[static_cast<std::size_t>(pick(static_cast<int>(below.size())))]);
        static const int kinds[] = {Vekton::Sum, Vekton::Sum, Vekton::Max, Vekton::STDEV, Vekton::Mean, Vekton::Variance};
        std::vector<TermWrapper*> top;
        for (int t = 1 + pick(3); t > 0; --t)
            top.push_back(aggregateInIntervals(env, kinds[pick(6)], drawFrom(pool, 1 + pick(6), pick), conditions, pick));
        if (pick(2) == 0) top.push_back(env.aggregate(Vekton::Sum, above));
        // A probe of the switches the layer above is given, in order, beside them.
        std::vector<Vekton_Impl::Term*> probed;
        std::vector<Vekton_Impl::IntervalConditional*> probedConditions;
        for (TermWrapper* term : drawFrom(pool, 2 + pick(5), pick)) {
            probed.push_back(term->main);
            probedConditions.push_back(conditions[static_cast<std::size_t>(pick(static_cast<int>(conditions.size())))]->condition);
        }
        new SwitchProbe(&env, probed,
                        Vekton_Impl::IntervalRows(probedConditions, std::vector<double>(probed.size(), 0.2),
                                                  std::vector<double>(probed.size(), 0.7)));
        for (TermWrapper* term : x) top.push_back(term);
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}
// Sums of the first layer whose inputs a condition on a variable switches
// between evaluations, read by a layer of data of its own, which plans its
// blocks in between: the first layer's plan, kept from one evaluation to
// the next while the layer above plans, is made afresh where a switch
// registered or freed an input, and the blocks leave what the futures one
// at a time leave. Some moves switch no input and some switch several.
TEST(FutureColumns, AFirstLayersPlanKeptWhileTheLayerAbovePlansIsDroppedWhereItsRegistrationsChange) {
    std::vector<std::unique_ptr<SeededDraws>> samplers;
    const std::vector<std::pair<int, double>> moves{{6, -2.5}, {0, 1.5}, {6, 0.5}, {6, 0.75}, {2, -3.0},
                                                    {6, 3.5}, {6, -0.5}, {1, 2.0}, {6, -4.5}, {6, 2.0}};
    expectBlocksLeaveWhatFuturesAloneLeave(13, 150, [&samplers](Env& env) {
        using Vekton_Impl::TermWrapper;
        std::vector<TermWrapper*> r;
        for (int j = 0; j < 3; ++j) r.push_back(env.continuousUniform(0, 1));
        std::vector<TermWrapper*> x;
        for (int i = 0; i < 7; ++i) x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, 1));
        std::vector<TermWrapper*> p;
        for (int i = 0; i < 6; ++i)
            p.push_back(env.aggregate(Vekton::Product, {x[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i % 3)]}));
        // Input i counts while x_6 lies in [i - 4, i - 1].
        Vekton_Impl::IntervalConditionWrapper* onVariable = env.intervalCondition(x[6]);
        std::vector<double> lows, highs;
        for (int i = 0; i < 6; ++i) {
            lows.push_back(i - 4.0);
            highs.push_back(i - 1.0);
        }
        TermWrapper* switched =
                env.aggregateIf(Vekton::Sum, p, std::vector<Vekton_Impl::IntervalConditionWrapper*>(6, onVariable), lows, highs);
        samplers.push_back(std::make_unique<SeededDraws>(5));
        TermWrapper* above = env.userDefinedStochasticTerm({env.makeConstant(Value(2.0, 0))}, samplers.back().get());
        env.aggregateScenarios(env.aggregate(Vekton::Sum, {env.aggregate(Vekton::Product, {above, switched}),
                                                           env.aggregate(Vekton::Sum, p)}),
                               Vekton::Mean);
    }, moves);
}

// Terms of a layer read by the layer above in every kind: doubles, an
// integer datum chosen where a product is large, a comparison's bools, a
// quotient by a datum that is zero now and then (undefined there). As the
// variables move, the values one term leaves are doubles in one evaluation
// and of mixed kinds in the next. The layer above reads them by sums,
// extremes and means, some switched by conditions on its own data, and by
// products with those data. The blocks leave what the futures one at a time
// leave, every value recorded included.
TEST(FutureColumns, ValuesOfEveryKindReachTheLayerAboveAsTheLayerBelowLeftThem) {
    std::vector<std::unique_ptr<SeededDraws>> samplers;
    expectModelsAlike(60, 4241, 3, 120, [&samplers](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::IntervalConditionWrapper;
        using Vekton_Impl::TermWrapper;
        constexpr int quotient = 1, greater = 12;
        TermWrapper* u = env.continuousUniform(0, 1);
        TermWrapper* d = env.discreteUniform(0, 3);
        std::vector<TermWrapper*> x;
        for (int i = 0; i < variables; ++i) x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, 1));
        std::vector<TermWrapper*> below;
        for (int n = 3 + pick(6); n > 0; --n) {
            TermWrapper* scaled = env.aggregate(Vekton::Product, {x[static_cast<std::size_t>(pick(variables))], u});
            TermWrapper* large = TermWrapper::makeBinaryConstRight(greater, scaled, Value(0.5, 0));
            switch (pick(4)) {
                case 0: below.push_back(scaled); break;
                case 1: below.push_back(env.if_({large, d, scaled})); break;
                case 2: below.push_back(large); break;
                default: below.push_back(env.if_({large, TermWrapper::makeBinary(quotient, scaled, d), scaled}));
            }
        }
        samplers.push_back(std::make_unique<SeededDraws>(static_cast<unsigned>(pick(1000))));
        std::vector<TermWrapper*> above;
        std::vector<IntervalConditionWrapper*> conditions;
        for (int j = 1 + pick(3); j > 0; --j) {
            above.push_back(env.userDefinedStochasticTerm({env.makeConstant(Value(1.0 + j, 0))}, samplers.back().get()));
            conditions.push_back(env.intervalCondition(above.back()));
        }
        std::vector<TermWrapper*> pool = below;
        for (int n = pick(4); n > 0; --n)
            pool.push_back(env.aggregate(Vekton::Product, {drawFrom(above, 1, pick)[0], drawFrom(below, 1, pick)[0]}));
        static const int kinds[] = {Vekton::Sum, Vekton::Max, Vekton::Mean};
        std::vector<TermWrapper*> top = above;
        for (int t = 1 + pick(3); t > 0; --t)
            top.push_back(aggregateInIntervals(env, kinds[pick(3)], drawFrom(pool, 1 + pick(6), pick), conditions, pick));
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}

// Passes its one input through; while armed, its `failAt`-th evaluation throws.
class FailingAt : public Vekton::UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override {
        if (armed && ++calls == failAt) throw std::runtime_error("failed on purpose");
        return inputs[0];
    }
    bool incremental() override { return false; }

    bool armed = false;
    int failAt = 0;
    int calls = 0;
};

// The maxima of a layer read by conditioned sums above it write their
// stores as each is evaluated, before a term evaluated after them fails
// part way through a block: every store still holds the values of the
// blocks before that one and no more, as the futures one at a time left
// them. Cases: the failure in the second block and in a later one.
TEST(FutureColumns, ABlockFailingPartWayLeavesTheStoresAsTheBlocksBeforeItLeftThem) {
    struct Case {
        const char* name;
        int failAt;  // the evaluation of the failing term that throws
    };
    const Case cases[] = {{"in the second block", 40}, {"in a later block", 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingAt failingInBlocks, failingAlone;
        SeededDraws drawsInBlocks(11), drawsAlone(11);
        auto build = [](Env& env, FailingAt& failing, SeededDraws& draws) {
            using Vekton_Impl::TermWrapper;
            Corrobane::seedRandom(5);
            env.futureCount = 100;
            env.sampledCount = 2;
            env.sampleIndices = {0, 1};
            TermWrapper* r = env.continuousUniform(0, 1);
            std::vector<TermWrapper*> maxima;
            for (int i = 0; i < 6; ++i) {
                TermWrapper* x = env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, 0);
                TermWrapper* scaled = TermWrapper::makeAggregateConstRight(1, r, Value(1.0 + i, 0));
                maxima.push_back(env.aggregate(Vekton::Max, {scaled, x}));
            }
            // Evaluated future by future after every maximum.
            TermWrapper* late = env.userDefinedTerm({env.aggregate(Vekton::Sum, maxima)}, &failing);
            std::vector<TermWrapper*> fed = maxima;
            fed.push_back(late);
            TermWrapper* u = env.userDefinedStochasticTerm({env.makeConstant(Value(1.0, 0))}, &draws);
            std::vector<Vekton_Impl::IntervalConditionWrapper*> conditions(fed.size(), env.intervalCondition(u));
            env.aggregateScenarios(env.aggregate(Vekton::Sum, {env.aggregateIf(Vekton::Sum, fed, conditions, 0.2, 0.8), u}),
                                   Vekton::Mean);
            env.allocateChangeStacks();
        };
        Env blocks(true);
        Env alone(true);
        build(blocks, failingInBlocks, drawsInBlocks);
        build(alone, failingAlone, drawsAlone);
        alone.futureColumns = std::make_unique<Vekton_Impl::FutureColumns>();
        alone.futureColumns->enabled = false;
        blocks.evaluate(false);
        alone.evaluate(false);
        expectSameState(blocks, alone, 0, 0);
        ASSERT_TRUE(blocks.futureColumns && blocks.futureColumns->blocks > 0);
        for (FailingAt* failing : {&failingInBlocks, &failingAlone}) {
            failing->armed = true;
            failing->failAt = c.failAt;
        }
        for (Env* env : {&blocks, &alone}) {
            env->setVariable(0, 0.25);
            EXPECT_THROW(env->evaluate(false), std::runtime_error);
        }
        // Blocks end on whole lines of the stores; the failing one recorded nothing.
        const std::vector<std::pair<Vekton_Impl::Term*, int>>& feeds = blocks.storeFeeds[0];
        ASSERT_EQ(feeds.size(), 7u);
        const std::size_t kept = blocks.stochasticStores[static_cast<std::size_t>(feeds.back().second)].values.size();
        EXPECT_EQ(kept % 8, 0u);
        EXPECT_LT(kept, static_cast<std::size_t>(c.failAt));
        for (const std::pair<Vekton_Impl::Term*, int>& feed : feeds) {
            const auto store = static_cast<std::size_t>(feed.second);
            const std::vector<Value> inBlocks = blocks.stochasticStores[store].values;
            const std::vector<Value> heap = alone.stochasticStores[store].values;
            ASSERT_EQ(inBlocks.size(), kept) << "store " << store;
            for (std::size_t j = 0; j < kept; ++j)
                EXPECT_TRUE(sameBits(inBlocks[j], heap[j])) << "store " << store << ", future " << j;
        }
    }
}

}  // namespace

namespace {

// Continuous data, data of a drawn chance of 1 and discrete data, and
// `variables` variables on [-5, 5], about a third of them starting at 0 and the others at 1.
struct DrawnInputs {
    std::vector<Vekton_Impl::TermWrapper*> data;
    std::vector<Vekton_Impl::TermWrapper*> x;

    // A datum drawn by `pick`.
    Vekton_Impl::TermWrapper* datum(const Pick& pick) const {
        return data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))];
    }
    // A variable drawn by `pick`.
    Vekton_Impl::TermWrapper* variable(const Pick& pick) const {
        return x[static_cast<std::size_t>(pick(static_cast<int>(x.size())))];
    }
};

DrawnInputs drawInputs(Env& env, const Pick& pick, int variables) {
    DrawnInputs drawn;
    drawn.data = {env.continuousUniform(0, 1), env.bernoulli(0.1 + 0.2 * pick(4)), env.discreteUniform(0, 3)};
    for (int i = 0; i < variables; ++i)
        drawn.x.push_back(env.makeVariable(Vekton_Impl::continuousKind, -5, 5, true, pick(3) == 0 ? 0 : 1));
    return drawn;
}

}  // namespace

// Chains of unary terms over products of the variables and the data, some
// data moving in every future and some in few, under sums that conditions
// switch and plain sums beside them, some cancelling values far larger than
// their totals: the replays take many pops at once where they tell nothing
// that is read, and only in futures whose members moved as in the run they
// take them from, so every sum still adds its moves in the order the
// futures one at a time report them.
TEST(FutureColumns, ChainsUnderSwitchedSumsLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    expectModelsAlike(150, 104729, 4, 200, [](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::TermWrapper;
        const DrawnInputs inputs = drawInputs(env, pick, variables);
        const std::vector<TermWrapper*>& data = inputs.data;
        const std::vector<TermWrapper*>& x = inputs.x;
        auto datum = [&] { return data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))]; };
        std::vector<TermWrapper*> pool;
        for (int n = 4 + pick(40); n > 0; --n) {
            TermWrapper* term = env.aggregate(Vekton::Product, {x[static_cast<std::size_t>(pick(variables))], datum()});
            // negation, absolute value, the positive part, the square
            static const int unary[] = {0, 1, 5, 12};
            for (int links = pick(4); links > 0; --links) term = TermWrapper::makeUnary(unary[pick(4)], term);
            pool.push_back(term);
        }
        for (int n = pick(3); n > 0; --n) {
            const double big = pick(2) == 0 ? 1e16 : -1e16;
            pool.push_back(env.aggregate(Vekton::Product, {env.makeConstant(Value(big, 0)), datum()}));
        }
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        for (TermWrapper* d : data) intervals.push_back(env.intervalCondition(d));
        std::vector<TermWrapper*> top;
        for (int t = 1 + pick(3); t > 0; --t) {
            const std::vector<TermWrapper*> inputs = drawFrom(pool, 3 + pick(40), pick);
            if (pick(3) == 0) {
                top.push_back(env.aggregate(Vekton::Sum, inputs));
                continue;
            }
            top.push_back(aggregateInIntervals(env, Vekton::Sum, inputs, intervals, pick));
        }
        for (TermWrapper* variable : x) top.push_back(variable);
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}

// Choices by the data (`if_` between a product of their own and a
// variable, one variable they share or a choice made before) under sums,
// extremes and deviations that conditions on the data switch, beside plain
// sums over the same choices: the choices' registrations move future by
// future while each future's propagation is replayed for the conditions,
// and the blocks leave what the futures one at a time leave, every list
// included.
TEST(FutureColumns, ChoicesUnderSwitchedAggregationsLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    expectModelsAlike(150, 130363, 4, 200, [](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::TermWrapper;
        const DrawnInputs inputs = drawInputs(env, pick, variables);
        const std::vector<TermWrapper*>& data = inputs.data;
        const std::vector<TermWrapper*>& x = inputs.x;
        auto datum = [&] { return data[static_cast<std::size_t>(pick(static_cast<int>(data.size())))]; };
        auto variable = [&] { return x[static_cast<std::size_t>(pick(variables))]; };
        constexpr int greater = 12;
        static const double thresholds[] = {0.25, 0.5, 0.75, 1.5};
        std::vector<TermWrapper*> products;
        std::vector<TermWrapper*> choices;
        for (int n = 3 + pick(30); n > 0; --n) {
            products.push_back(env.aggregate(Vekton::Product, {variable(), datum()}));
            TermWrapper* high = TermWrapper::makeBinaryConstRight(greater, datum(), Value(thresholds[pick(4)], 0));
            // A branch shared with another choice is a variable: two choices of one depth never join one member.
            TermWrapper* otherwise = pick(3) == 0 ? x.front() : variable();
            if (!choices.empty() && pick(5) == 0) {
                otherwise = choices.back();
                choices.pop_back();
            }
            choices.push_back(env.if_({high, products.back(), otherwise}));
        }
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        for (TermWrapper* d : data) intervals.push_back(env.intervalCondition(d));
        std::vector<TermWrapper*> pool = choices;
        for (int n = pick(4); n > 0; --n) pool.push_back(env.aggregate(Vekton::Product, {variable(), datum()}));
        static const int kinds[] = {Vekton::Sum, Vekton::Sum, Vekton::Max, Vekton::STDEV};
        std::vector<TermWrapper*> top;
        for (int t = 1 + pick(3); t > 0; --t)
            top.push_back(aggregateInIntervals(env, kinds[pick(4)], drawFrom(pool, 2 + pick(30), pick), intervals, pick));
        if (pick(3) == 0) top.push_back(env.aggregate(Vekton::Sum, drawFrom(choices, 2 + pick(10), pick)));
        for (TermWrapper* term : x) top.push_back(term);
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}

// Sums that conditions on the data switch over choices (`if_` between a
// product and a term of its own or a variable) and chains of unary terms over products, most of
// them deeper than the conditions, many moving in each future and some
// cancelling values far larger than their totals or adding values of far
// apart magnitudes; each sum takes inputs of
// its own, or now and then inputs it shares with another, and now and then
// a plain sum beside them takes some of their inputs too (an input's
// consumers then change their order as the choices switch). Where every
// switched input lies deeper than its condition and no two sums share one,
// each future's sums take which inputs moved and switched there without a
// replay of its propagation, so each adds them in input order, as the
// futures one at a time do; the blocks leave what those leave, every list
// included.
TEST(FutureColumns, SumsSwitchedBelowTheirInputsLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    expectModelsAlike(150, 15485863, 4, 200, [](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::TermWrapper;
        const DrawnInputs inputs = drawInputs(env, pick, variables);
        auto datum = [&] { return inputs.datum(pick); };
        auto variable = [&] { return inputs.variable(pick); };
        // greater than, and the thresholds of the choices
        constexpr int greater = 12;
        static const double thresholds[] = {0.25, 0.5, 0.75, 1.5};
        // negation, absolute value, the positive part, the square
        static const int unary[] = {0, 1, 5, 12};
        const bool someOfTheirDepth = pick(3) == 0;
        const bool sharesVariables = pick(4) == 0;
        std::vector<TermWrapper*> pool;
        for (int n = 6 + pick(60); n > 0; --n) {
            TermWrapper* product = env.aggregate(Vekton::Product, {variable(), datum()});
            const int shape = pick(someOfTheirDepth ? 7 : 6);
            if (shape < 3) {
                TermWrapper* high = TermWrapper::makeBinaryConstRight(greater, datum(), Value(thresholds[pick(4)], 0));
                // Otherwise a term of its own (choices of one depth that join one term keep the replays), or a variable.
                TermWrapper* otherwise = sharesVariables && pick(2) == 0 ? variable()
                                                      : TermWrapper::makeAggregateConstRight(
                                                                1, variable(), Value(1.0 + 0.125 * static_cast<double>(n), 0));
                pool.push_back(env.if_({high, product, otherwise}));
                continue;
            }
            // A product alone lies as deep as the conditions.
            for (int links = shape == 6 ? 0 : 1 + pick(3); links > 0; --links)
                product = TermWrapper::makeUnary(unary[pick(4)], product);
            pool.push_back(product);
        }
        // Values whose sums keep more digits than a double and its digits
        // hold: the order of their additions shows in the last bit.
        static const double scales[] = {1e16, -1e16, 1e40, 1e-40};
        for (int n = pick(4); n > 0; --n) {
            const double scale = scales[pick(4)];
            pool.push_back(TermWrapper::makeUnary(0, env.aggregate(Vekton::Product, {env.makeConstant(Value(scale, 0)), datum()})));
        }
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        for (TermWrapper* d : inputs.data) intervals.push_back(env.intervalCondition(d));
        std::vector<TermWrapper*> top;
        const int sums = 1 + pick(3);
        const std::size_t share = pool.size() / static_cast<std::size_t>(sums);
        for (int t = 0; t < sums; ++t) {
            const auto from = pool.begin() + static_cast<std::ptrdiff_t>(share * static_cast<std::size_t>(t));
            const std::vector<TermWrapper*> own(from, from + static_cast<std::ptrdiff_t>(share));
            top.push_back(aggregateInIntervals(env, Vekton::Sum, pick(5) == 0 ? drawFrom(pool, 3 + pick(30), pick) : own,
                                               intervals, pick));
        }
        if (pick(2) == 0) top.push_back(env.aggregate(Vekton::Sum, drawFrom(pool, 2 + pick(10), pick)));
        top.insert(top.end(), inputs.x.begin(), inputs.x.end());
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}

// Products of the data and the variables, and maxima of such a product and
// a variable, under sums of the layer above that conditions on that layer's
// own user-defined data switch: the terms below reach the sums through the
// stores, as that layer's data. Most sums take a stretch of the terms below
// of their own, which tell it alone there; others draw their inputs (some
// taken twice or shared with another sum), and now and then a plain sum
// takes some of them too. Some terms move in every future and others in
// few, so that a sum hears of more than a third of its inputs in some
// futures and not in others, before or after its switches; now and then a
// plain sum over a switched sum takes products of its own below. The blocks
// leave what the futures one at a time leave, every list included.
TEST(FutureColumns, TermsBelowUnderSwitchedSumsAboveLeaveWhatFuturesOneAtATimeLeaveBitForBit) {
    std::vector<std::unique_ptr<SeededDraws>> samplers;
    expectModelsAlike(100, 7919, 3, 120, [&samplers](Env& env, const Pick& pick, int variables) {
        using Vekton_Impl::TermWrapper;
        const DrawnInputs inputs = drawInputs(env, pick, variables);
        std::vector<TermWrapper*> below;
        for (int n = 8 + pick(60); n > 0; --n) {
            TermWrapper* product = env.aggregate(Vekton::Product, {inputs.variable(pick), inputs.datum(pick)});
            below.push_back(pick(2) == 0 ? product : env.aggregate(Vekton::Max, {product, inputs.variable(pick)}));
        }
        samplers.push_back(std::make_unique<SeededDraws>(static_cast<unsigned>(pick(1000))));
        std::vector<Vekton_Impl::IntervalConditionWrapper*> intervals;
        std::vector<TermWrapper*> aboveData;
        for (int j = 1 + pick(4); j > 0; --j) {
            aboveData.push_back(env.userDefinedStochasticTerm({env.makeConstant(Value(1.0 + 0.5 * j, 0))},
                                                              samplers.back().get()));
            intervals.push_back(env.intervalCondition(aboveData.back()));
        }
        std::vector<TermWrapper*> top;
        const int sums = 1 + pick(3);
        const std::size_t share = below.size() / static_cast<std::size_t>(sums);
        for (int t = 0; t < sums; ++t) {
            const auto from = below.begin() + static_cast<std::ptrdiff_t>(share * static_cast<std::size_t>(t));
            const std::vector<TermWrapper*> own(from, from + static_cast<std::ptrdiff_t>(share));
            top.push_back(aggregateInIntervals(env, Vekton::Sum, pick(4) == 0 ? drawFrom(below, 3 + pick(40), pick) : own,
                                               intervals, pick));
        }
        if (pick(3) == 0) top.push_back(env.aggregate(Vekton::Sum, drawFrom(below, 2 + pick(10), pick)));
        if (pick(2) == 0) top.push_back(env.aggregate(Vekton::Sum, below));
        // A plain sum of the layer above over a switched sum and products of its own, which tell it alone there.
        if (pick(2) == 0) {
            std::vector<TermWrapper*> own{top.front()};
            for (int n = 8 + pick(30); n > 0; --n)
                own.push_back(env.aggregate(Vekton::Product, {inputs.variable(pick), inputs.datum(pick)}));
            top.push_back(env.aggregate(Vekton::Sum, own));
        }
        // A spread of the data above without an update from the columns, switched by a condition on a datum
        // below through messages to their layer, now and then under a sum of its own with a switched sum.
        if (pick(2) == 0) {
            const std::vector<TermWrapper*> spread = drawFrom(aboveData, 2 + pick(4), pick);
            static const int spreads[] = {Vekton::STDEV, Vekton::Variance, Vekton::Sample_Variance};
            Vekton_Impl::IntervalConditionWrapper* below = env.intervalCondition(inputs.datum(pick));
            TermWrapper* conditioned =
                    env.aggregateIf(spreads[pick(3)], spread,
                                    std::vector<Vekton_Impl::IntervalConditionWrapper*>(spread.size(), below), 0.5, 2);
            top.push_back(pick(2) == 0 ? conditioned : env.aggregate(Vekton::Sum, {conditioned, top.front()}));
        }
        top.insert(top.end(), inputs.x.begin(), inputs.x.end());
        env.aggregateScenarios(env.aggregate(Vekton::Sum, top), Vekton::Mean);
    });
}
