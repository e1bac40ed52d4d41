// Sum, Prod, AndTerm, OrTerm and MinTerm: values and kinds, the incremental
// rules, switching inputs on and off, and a randomised comparison of the
// incremental values with a from-scratch evaluation.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/and_or_term.h"
#include "engine/build_scope.h"
#include "core/function.h"
#include "core/min_term.h"
#include "core/mutable_data.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/unary.h"
#include "engine/env.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::I;
using test_support::matches;
using Vekton_Impl::AndTerm;
using Vekton_Impl::MinTerm;
using Vekton_Impl::MutableData;
using Vekton_Impl::OrTerm;
using Vekton_Impl::Prod;
using Vekton_Impl::Sum;
using Vekton_Impl::Term;

class CollectionTest : public ::testing::Test {
protected:
    // Leaves holding the given values.
    std::vector<Term*> leaves(const std::vector<Value>& values) {
        std::vector<Term*> out;
        for (const Value& v : values) out.push_back(new MutableData(&env, 0, 0, v));
        return out;
    }
    void set(Term* leaf, const Value& v) { static_cast<MutableData*>(leaf)->setValue(v); }
    void propagate() {
        env.allocateChangeStacks();
        env.propagate();
    }

    Vekton_Impl::Env env{false};
};

Value i(long long x) { return Value(x, 0); }
Value d(double x) { return Value(x, 0); }

TEST_F(CollectionTest, SumKeepsIntegersWhileNoInputIsADouble) {
    EXPECT_TRUE(matches((new Sum(&env, leaves({d(1.0), i(2)})))->current, D(3.0)));
    EXPECT_TRUE(matches((new Sum(&env, leaves({i(1), i(2), Value(true)})))->current, I(4)));
    EXPECT_TRUE(matches((new Sum(&env, {}))->current, I(0)));
}

struct StickyCase {
    int inputs;
    int changed;
};

class SumUpdate : public CollectionTest, public ::testing::WithParamInterface<StickyCase> {};

// An undefined contribution stays in a sum while its input holds it, in an
// incremental update (of up to a third of the inputs) or a full one, and
// leaves with it.
TEST_P(SumUpdate, KeepsAnUndefinedContributionWhileItsInputHoldsIt) {
    const StickyCase& c = GetParam();
    std::vector<Term*> in = leaves(std::vector<Value>(c.inputs, i(1)));
    auto* sum = new Sum(&env, in);
    set(in[0], Value(5LL, 1));
    propagate();
    EXPECT_TRUE(matches(sum->current, I(c.inputs + 4, 1)));
    for (int k = 1; k < c.changed; ++k) set(in[k], i(3));
    propagate();
    EXPECT_TRUE(matches(sum->current, I(c.inputs + 4 + 2 * (c.changed - 1), 1)));
    set(in[0], i(2));
    propagate();
    EXPECT_TRUE(matches(sum->current, I(c.inputs + 1 + 2 * (c.changed - 1))));
}

INSTANTIATE_TEST_SUITE_P(Thirds, SumUpdate,
                         ::testing::Values(StickyCase{6, 2}, StickyCase{5, 3}, StickyCase{2, 1}, StickyCase{3, 1}));

TEST_F(CollectionTest, SumTellsNobodyOfAMoveBelowTheTolerance) {
    std::vector<Term*> in = leaves({d(1.0), d(2.0), d(3.0)});
    auto* sum = new Sum(&env, in);
    auto* neg = new Vekton_Impl::Unary(&env, 0, sum);
    set(in[0], d(2.0));
    set(in[1], d(1.000000005));
    propagate();
    EXPECT_NEAR(sum->current.toDouble(), 6.000000005, 1e-12);
    EXPECT_TRUE(matches(neg->current, D(-6.0)));
}

// The minimum over no input is 1e20; when it comes back to a small value,
// subtracting 1e20 from the running sum would leave nothing of the rest.
TEST_F(CollectionTest, SumRecomputesWhenAHugeContributionCancels) {
    std::vector<Term*> in = leaves({d(0.5), d(3.0), d(4.0)});
    auto* low = new MinTerm(&env, {in[0]});
    auto* sum = new Sum(&env, {low, in[1], in[2]});
    low->deactivate(0);
    propagate();
    EXPECT_TRUE(matches(sum->current, D(1e20)));
    low->activate(0);
    propagate();
    EXPECT_TRUE(matches(sum->current, D(7.5)));
    sum->deactivate(0);
    sum->activate(0);
    low->deactivate(0);
    propagate();
    sum->deactivate(0);
    sum->activate(0);
    sum->deactivate(0);
    propagate();
    EXPECT_TRUE(matches(sum->current, D(7.0)));
}

TEST_F(CollectionTest, SumSwitchesInputsThroughItsPendingDelta) {
    std::vector<Term*> in = leaves({i(1), i(10), i(100)});
    auto* sum = new Sum(&env, in);
    sum->deactivate(1);
    sum->deactivate(1);
    propagate();
    EXPECT_TRUE(matches(sum->current, I(101)));
    set(in[1], i(20));  // no longer registered: no effect
    propagate();
    EXPECT_TRUE(matches(sum->current, I(101)));
    sum->activate(1);
    set(in[2], i(200));
    propagate();
    EXPECT_TRUE(matches(sum->current, I(221)));
    EXPECT_TRUE(matches(sum->evaluateFull(), I(221)));
}

// Same kind, mark and bits.
bool identical(const Value& a, const Value& b) {
    if (a.kind() != b.kind() || a.undefined != b.undefined) return false;
    if (!a.isDouble()) return a.toInteger() == b.toInteger();
    const double x = a.toDouble();
    const double y = b.toDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// A pair sum keeps no digits until an input is switched; through moves that
// cancel large values, mixed kinds and direct switches (some steps switch
// without a move) it holds exactly what the sum that keeps them holds.
class PairSumCase : public CollectionTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(PairSumCase, HoldsTheBitsOfTheSumThatKeepsItsDigits) {
    const std::vector<Value> grid{d(1e17), d(-1e17), d(0.1), d(-0.0), d(3.5e-9), i(3), i(-7), Value(true),
                                  d(2.5), i(1LL << 62), d(1e300), d(-1e300)};
    std::mt19937 rng(GetParam());
    for (std::size_t n : {1, 2}) {
        std::vector<Term*> in = leaves(std::vector<Value>(n, d(0.25)));
        auto* pair = dynamic_cast<Vekton_Impl::PairSum*>(Vekton_Impl::makeSum(&env, in));
        ASSERT_NE(pair, nullptr);
        auto* kept = new Sum(&env, in);
        auto* switchedPair = static_cast<Vekton_Impl::PairSum*>(Vekton_Impl::makeSum(&env, in));
        auto* switchedKept = new Sum(&env, in);
        for (int step = 0; step < 300; ++step) {
            if (step < 100 || rng() % 3 == 0) set(in[rng() % n], grid[rng() % grid.size()]);
            if (step >= 100 && rng() % 2 == 0) {
                const int input = static_cast<int>(rng() % n);
                const bool on = rng() % 2 == 0;
                for (Vekton_Impl::Collection* c : std::vector<Vekton_Impl::Collection*>{switchedPair, switchedKept}) {
                    if (on) c->activate(input);
                    else c->deactivate(input);
                }
            }
            propagate();
            if (rng() % 4 == 0) {
                // an update without a change, as after a switch that moved nothing
                pair->evaluate(false);
                kept->evaluate(false);
            }
            ASSERT_TRUE(identical(pair->current, kept->current)) << n << " inputs, step " << step;
            ASSERT_TRUE(identical(switchedPair->current, switchedKept->current)) << n << " inputs, step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PairSumCase, ::testing::Range(1u, 7u));

TEST_F(CollectionTest, ProdOfAZeroIsRecomputedWhenTheZeroGoes) {
    std::vector<Term*> in = leaves({i(2), i(0), i(5)});
    auto* prod = new Prod(&env, in);
    EXPECT_TRUE(matches(prod->current, I(0)));
    set(in[1], i(3));
    propagate();
    EXPECT_TRUE(matches(prod->current, I(30)));
}

// A product of two inputs is their Value product from the integer 1, or the
// integer 0 where one is within 1e-8 of zero: kinds, marks, signed zeros,
// values at the tolerance and beyond the doubles' range alike.
TEST_F(CollectionTest, ProdOfAPairIsTheValueProductFromOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Value> values{d(1.5),  d(-2.25),   d(0.0),     d(-0.0),    d(1e-8), d(-1e-8),  d(1.0000001e-8),
                                    d(1e300), d(-1e300), d(inf),     Value(3.5, 1), Value(0.0, 1), i(3), i(0),
                                    i(-7),   Value(4LL, 1), Value(true), d(std::nan(""))};
    for (const Value& a : values) {
        for (const Value& b : values) {
            Vekton_Impl::Env scratch(false);
            std::vector<Term*> in{new MutableData(&scratch, 0, 0, a), new MutableData(&scratch, 0, 0, b)};
            const Value got = (new Prod(&scratch, in))->current;
            const bool zero = std::fabs(a.toDouble()) < DataStructures::valueTolerance ||
                              std::fabs(b.toDouble()) < DataStructures::valueTolerance;
            const Value expected = zero ? i(0) : (Value(1LL, 0) * a) * b;
            EXPECT_EQ(got.content.kind, expected.content.kind) << a.toDouble() << " * " << b.toDouble();
            EXPECT_EQ(got.undefined, expected.undefined) << a.toDouble() << " * " << b.toDouble();
            EXPECT_EQ(std::memcmp(got.content.bytes, expected.content.bytes, sizeof got.content.bytes), 0)
                    << a.toDouble() << " * " << b.toDouble();
        }
    }
}

TEST_F(CollectionTest, ProdUpdatesByTheRatioOfAChangedInput) {
    std::vector<Term*> in = leaves({i(2), i(3), i(4)});
    auto* prod = new Prod(&env, in);
    EXPECT_TRUE(matches(prod->current, I(24)));
    set(in[2], i(6));
    propagate();
    EXPECT_TRUE(matches(prod->current, D(36.0)));
    EXPECT_TRUE(matches(prod->evaluateFull(), I(36)));
}

// An input moving away from almost zero has no ratio: the product is
// recomputed and stays defined.
TEST_F(CollectionTest, ProdRecomputesWhenAChangedInputWasAlmostZero) {
    std::vector<Term*> in = leaves({i(2), d(5e-8), i(3)});
    auto* prod = new Prod(&env, in);
    EXPECT_TRUE(matches(prod->current, D(3e-7)));
    set(in[1], i(1));
    propagate();
    EXPECT_TRUE(matches(prod->current, I(6)));
}

// Ratios drift the product by a rounding now and then; the 65th move
// (after refreshPeriod = 64 ratios) recomputes it from its inputs.
TEST_F(CollectionTest, ProdIsRecomputedAfterItsRefreshPeriodOfRatios) {
    std::vector<Term*> in = leaves({d(1.1), d(1.3), d(0.7)});
    auto* prod = new Prod(&env, in);
    for (int move = 1; move <= 65; ++move) {
        const double v = 0.7 + 0.37 * ((move * 7) % 11);
        set(in[2], d(v));
        propagate();
        const double exact = 1.1 * 1.3 * v;
        if (move == 64) {
            EXPECT_NE(prod->current.toDouble(), exact) << "the ratios left no trace";
        } else if (move == 65) {
            EXPECT_EQ(prod->current.toDouble(), exact);
        }
    }
}

TEST_F(CollectionTest, ProdSwitchesZerosOnAndOff) {
    std::vector<Term*> in = leaves({i(2), i(3), i(0)});
    auto* prod = new Prod(&env, in);
    prod->deactivate(2);
    propagate();
    EXPECT_TRUE(matches(prod->current, I(6)));
    prod->activate(2);
    prod->deactivate(2);  // the zero cannot be divided out again
    propagate();
    EXPECT_TRUE(matches(prod->current, I(6)));
    prod->activate(2);
    propagate();
    EXPECT_TRUE(matches(prod->current, I(0)));
    prod->deactivate(0);
    propagate();
    EXPECT_TRUE(matches(prod->current, I(0)));
}

TEST_F(CollectionTest, AndKeepsAFalseWitness) {
    std::vector<Term*> in = leaves({Value(true), Value(false), Value(false)});
    auto* all = new AndTerm(&env, in);
    EXPECT_TRUE(matches(all->current, B(false)));
    EXPECT_EQ(all->witness, 1);
    set(in[2], Value(true));
    propagate();
    EXPECT_EQ(all->witness, 1);
    set(in[2], Value(false));
    propagate();
    set(in[1], Value(true));
    propagate();
    EXPECT_TRUE(matches(all->current, B(false)));
    EXPECT_EQ(all->witness, 2);
    set(in[2], d(0.5));
    propagate();
    EXPECT_TRUE(matches(all->current, B(true)));
    EXPECT_EQ(all->witness, -1);
}

TEST_F(CollectionTest, OrReadsTruthWithTheTolerance) {
    auto* some = new OrTerm(&env, leaves({Value(false), d(0.5)}));
    EXPECT_TRUE(matches(some->current, B(true)));
    EXPECT_EQ(some->witness, 1);
    EXPECT_TRUE(matches((new OrTerm(&env, leaves({Value(false), d(5e-9)})))->current, B(false)));
    EXPECT_TRUE(matches((new OrTerm(&env, {}))->current, B(false)));
    EXPECT_TRUE(matches((new AndTerm(&env, {}))->current, B(true)));
    EXPECT_TRUE(matches((new AndTerm(&env, leaves({Value(0LL, 1)})))->current, B(false)));
}

TEST_F(CollectionTest, MinKeepsTheEarlierOfValuesWithinTheMargin) {
    auto* low = new MinTerm(&env, leaves({d(3), d(1.00000005), d(1.0)}));
    EXPECT_TRUE(matches(low->current, D(1.00000005)));
    EXPECT_EQ(low->witness, 1);
    EXPECT_TRUE(matches((new MinTerm(&env, {}))->current, D(1e20)));
}

TEST_F(CollectionTest, MinRescansWhenItsWitnessRises) {
    std::vector<Term*> in = leaves({i(3), i(1), i(2), i(4), i(5), i(6)});
    auto* low = new MinTerm(&env, in);
    set(in[1], i(7));
    propagate();
    EXPECT_TRUE(matches(low->current, I(2)));
    EXPECT_EQ(low->witness, 2);
    set(in[4], i(0));
    propagate();
    EXPECT_TRUE(matches(low->current, I(0)));
    low->deactivate(4);
    propagate();
    EXPECT_TRUE(matches(low->current, I(2)));
    low->deactivate(0);
    low->deactivate(1);
    low->deactivate(2);
    low->deactivate(3);
    low->deactivate(5);
    propagate();
    EXPECT_TRUE(matches(low->current, D(1e20)));
}

// Starts with no active input and switches its inputs on while it is built,
// then fails, as a conditioned aggregation can.
class FailsAfterActivating : public Vekton_Impl::Collection {
public:
    FailsAfterActivating(Vekton_Impl::Env* env, std::vector<Term*> in)
        : Collection(env, std::move(in), false), active(static_cast<int>(inputs.size()), false) {
        for (int k = 0; k < static_cast<int>(inputs.size()); ++k) enlist(active, k);
        throw std::runtime_error("refused");
    }
    Value evaluate(bool) override { return current; }
    Value evaluateFull() override { return current; }

    Corrobane::IndexSet active;
};

TEST_F(CollectionTest, AFailedBuildWithdrawsTheRegistrationsOfItsActivations) {
    std::vector<Term*> in = leaves({i(1), i(2)});
    EXPECT_THROW(Vekton_Impl::build<FailsAfterActivating>(env, in), std::runtime_error);
    EXPECT_EQ(in[0]->dependents.count, 0);
    EXPECT_EQ(in[1]->dependents.count, 0);
    set(in[0], i(5));
    propagate();  // nobody is told of the change
}

// Switch sequences that leave a stale witness or a stale changed entry
// between two evaluations: the value must still be that of the active
// inputs' present values.
enum class Family { sum, prod, min, andTerm, orTerm };

Vekton_Impl::Collection* make(Family family, Vekton_Impl::Env& env, const std::vector<Term*>& in) {
    switch (family) {
    case Family::sum: return new Sum(&env, in);
    case Family::prod: return new Prod(&env, in);
    case Family::min: return new MinTerm(&env, in);
    case Family::andTerm: return new AndTerm(&env, in);
    case Family::orTerm: return new OrTerm(&env, in);
    }
    return nullptr;
}

struct StaleCase {
    const char* name;
    Family family;
    // values of inputs 0..5; input 5 is switched off first, then the steps run
    std::vector<Value> values;
    // (input, kind) steps: kind 0 activate, 1 deactivate, 2 set to `moved`
    std::vector<std::pair<int, int>> steps;
    Value moved;
    test_support::ExpectedValue expected;
};

std::ostream& operator<<(std::ostream& os, const StaleCase& c) { return os << c.name; }

class StaleWitness : public CollectionTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleWitness, NeverDecidesTheValue) {
    const StaleCase& c = GetParam();
    std::vector<Term*> in = leaves(c.values);
    Vekton_Impl::Collection* coll = make(c.family, env, in);
    coll->deactivate(5);
    propagate();
    for (auto [input, kind] : c.steps) {
        if (kind == 0) coll->activate(input);
        if (kind == 1) coll->deactivate(input);
        if (kind == 2) set(in[input], c.moved);
    }
    propagate();
    EXPECT_TRUE(matches(coll->current, c.expected));
}

const std::vector<Value> minValues{i(5), i(7), i(9), i(8), i(6), i(1)};
const std::vector<Value> andValues{Value(true), Value(true), Value(true), Value(true), Value(true), Value(false)};
const std::vector<Value> orValues{Value(false), Value(false), Value(false), Value(false), Value(false),
                                  Value(true)};

INSTANTIATE_TEST_SUITE_P(
    Sequences, StaleWitness,
    ::testing::Values(
        StaleCase{"MinPendingWitnessRises", Family::min, minValues, {{5, 0}, {5, 2}}, i(3), I(3)},
        StaleCase{"MinPendingWitnessSwitchedOff", Family::min, minValues, {{5, 0}, {5, 1}}, i(0), I(5)},
        StaleCase{"MinChangedThenSwitchedOff", Family::min, minValues, {{1, 2}, {1, 1}}, i(0), I(5)},
        StaleCase{"AndPendingWitnessTurnsTrue", Family::andTerm, andValues, {{5, 0}, {5, 2}}, Value(true), B(true)},
        StaleCase{"AndPendingWitnessSwitchedOff", Family::andTerm, andValues, {{5, 0}, {5, 1}}, i(0), B(true)},
        StaleCase{"AndChangedThenSwitchedOff", Family::andTerm, andValues, {{1, 2}, {1, 1}}, Value(false), B(true)},
        StaleCase{"OrPendingWitnessTurnsFalse", Family::orTerm, orValues, {{5, 0}, {5, 2}}, Value(false), B(false)},
        StaleCase{"OrPendingWitnessSwitchedOff", Family::orTerm, orValues, {{5, 0}, {5, 1}}, i(0), B(false)},
        StaleCase{"OrChangedThenSwitchedOff", Family::orTerm, orValues, {{1, 2}, {1, 1}}, Value(true), B(false)}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// An incremental evaluation reads only the inputs reported changed or
// switched since the last one, however many there are: a value altered
// behind the collection's back stays unseen until a full recomputation.
struct UnreadCase {
    const char* name;
    Family family;
    Value base;       // the value of each of the 30 inputs
    Value hidden;     // input 20's new value, set without telling anyone
    bool switchOff;   // input 3 is switched off instead of moved
    Value moved;      // input 3's new value
    test_support::ExpectedValue incremental, full;
};

std::ostream& operator<<(std::ostream& os, const UnreadCase& c) { return os << c.name; }

class UnreadInputs : public CollectionTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadInputs, StayUnseenUntilAFullRecomputation) {
    const UnreadCase& c = GetParam();
    std::vector<Term*> in = leaves(std::vector<Value>(30, c.base));
    Vekton_Impl::Collection* coll = make(c.family, env, in);
    in[20]->current = c.hidden;
    if (c.switchOff) coll->deactivate(3);
    else set(in[3], c.moved);
    propagate();
    EXPECT_TRUE(matches(coll->current, c.incremental));
    EXPECT_TRUE(matches(coll->evaluateFull(), c.full));
}

INSTANTIATE_TEST_SUITE_P(
    OneChangeAmongThirty, UnreadInputs,
    ::testing::Values(UnreadCase{"Sum", Family::sum, i(1), i(100), false, i(2), I(31), I(130)},
                      UnreadCase{"SumSwitched", Family::sum, i(1), i(100), true, i(0), I(29), I(128)},
                      UnreadCase{"Prod", Family::prod, i(1), i(5), false, i(2), I(2), I(10)},
                      UnreadCase{"And", Family::andTerm, Value(true), Value(false), false, i(2), B(true), B(false)},
                      UnreadCase{"Or", Family::orTerm, Value(false), Value(true), true, i(0), B(false), B(true)},
                      UnreadCase{"Min", Family::min, i(10), i(-5), false, i(12), I(10), I(-5)},
                      UnreadCase{"MinSwitched", Family::min, i(10), i(-5), true, i(0), I(10), I(-5)}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.name); });

}  // namespace
