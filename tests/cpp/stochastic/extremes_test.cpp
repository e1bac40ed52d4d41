// The witness bookkeeping of the extremes: ties keep the incumbent, a lost
// witness forces a scan, deactivation reorders the active set; a block of
// futures scans each future as its values alone do.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/column_inputs.h"
#include "core/min_term.h"
#include "stochastic/aggregation_fixture.h"
#include "stochastic/extremes.h"

namespace aggregation_test {
namespace {

using Vekton_Impl::ArgmaxTerm;
using Vekton_Impl::ColumnChanges;
using Vekton_Impl::ColumnForms;
using Vekton_Impl::ColumnSource;
using Vekton_Impl::ArgminTerm;
using Vekton_Impl::MaxTerm;
using Vekton_Impl::MinTerm;

// The tests share one pattern: plain() or conditioned() builds a term, the latter with an on/off
// flag for each input, set() and turn() change inputs, and the effect on `current` is read only
// after propagate().
class Extremes : public AggregationFixture {};

// The value depends on the path taken. Once input 0 rises to 5 it ties with input 1, and the
// incremental step keeps index 1; a full evaluation has no incumbent, meets input 0 first and
// answers 0.
TEST_F(Extremes, ATieKeepsTheIncumbentUntilAFullEvaluation) {
    auto* argmax = static_cast<ArgmaxTerm*>(plain(maker<ArgmaxTerm>(), {i(3), i(5), i(0)}));
    set(0, i(5));
    propagate();
    EXPECT_TRUE(matches(argmax->current, I(1)));
    EXPECT_TRUE(matches(argmax->evaluateFull(), I(0)));
}

// When the witness itself drops from 5 to 2, comparing the changed input with the old maximum is
// not enough: the new maximum, 3, sits in input 1, which did not change.
TEST_F(Extremes, AFallingWitnessForcesAScan) {
    auto* max = static_cast<MaxTerm*>(plain(maker<MaxTerm>(), {i(5), i(3), i(1)}));
    set(0, i(2));
    propagate();
    EXPECT_TRUE(matches(max->current, I(3)));
    EXPECT_EQ(max->witness, 1);
}

// The move of 5e-8 is too small for a challenger to win by, but here it is the witness that moved.
// Its new value must still be taken over, or `current` would keep a number that no input holds.
TEST_F(Extremes, AWitnessMovingWithinTheMarginIsReadAgain) {
    auto* min = static_cast<MinTerm*>(plain(maker<MinTerm>(), {d(1.0), d(4.0), d(3.0)}));
    set(0, d(1.00000005));
    propagate();
    EXPECT_TRUE(matches(min->current, D(1.00000005)));
}

// With four equal inputs the first one visited wins. Expecting 3 after input 0 goes off shows that
// the last active input moves into the freed place, so the scan meets 3 before 1 and 2.
TEST_F(Extremes, DeactivationReordersTheActiveSet) {
    Term* argmax = conditioned(maker<ArgmaxTerm>(), {i(4), i(4), i(4), i(4)}, {true, true, true, true});
    EXPECT_TRUE(matches(argmax->current, I(0)));
    turn(0, false);
    propagate();
    EXPECT_TRUE(matches(argmax->current, I(3)));
}

TEST_F(Extremes, AnActivatedInputCanWinIncrementally) {
    auto* max = static_cast<MaxTerm*>(conditioned(maker<MaxTerm>(), {i(1), i(9), i(4)}, {true, false, false}));
    turn(1, true);
    // Switching the input on already records it as a candidate, before any propagation;
    // propagate() then makes it the witness.
    EXPECT_EQ(max->pendingWitness, 1);
    propagate();
    EXPECT_TRUE(matches(max->current, I(9)));
    EXPECT_EQ(max->witness, 1);
}

// Input 1 is the best candidate, with value 2, at the moment it is switched on, but it becomes 9
// before propagate(). Taking the recorded candidate as it stands would answer 1; the smallest
// value is now the 5 of input 0.
TEST_F(Extremes, APendingWitnessThatChangesIsNotTrusted) {
    Term* argmin = conditioned(maker<ArgminTerm>(), {i(5), i(2), i(8)}, {true, false, true});
    turn(1, true);
    set(1, i(9));
    propagate();
    EXPECT_TRUE(matches(argmin->current, I(0)));
}

// Input 3 is noted as changed to 20 and then switched off in the same round. Reading it from the
// changed inputs without asking whether it is still active would give 20 instead of 8.
TEST_F(Extremes, AChangedInputSwitchedOffIsSkipped) {
    Term* max = conditioned(maker<MaxTerm>(), {i(5), i(2), i(8), i(1), i(0), i(3)}, std::vector<bool>(6, true));
    set(3, i(20));
    turn(3, false);
    propagate();
    EXPECT_TRUE(matches(max->current, I(8)));
}

// Equal number bits (-0 apart from 0), kind and flag.
::testing::AssertionResult sameValue(const Value& got, const Value& want) {
    // Comparing bytes also lets a NaN equal a NaN of the same bits, which == on doubles would
    // refuse.
    if (std::memcmp(got.content.bytes, want.content.bytes, sizeof got.content.bytes) == 0 &&
        got.content.kind == want.content.kind && got.undefined == want.undefined)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDouble() << " (kind " << int(got.content.kind)
                                         << ", undefined " << got.undefined << "), want " << want.toDouble()
                                         << " (kind " << int(want.content.kind) << ", undefined " << want.undefined
                                         << ")";
}

// A value of the kinds a block meets, mostly doubles close enough to tie
// within the margin, sometimes NaN, an infinity, -0, an integer, a bool or
// an undefined double (one draw in `odd`).
Value drawValue(std::mt19937& random, int odd) {
    // 1.0 and its neighbours 5e-8 away tie, while 1.0 + 2e-7 beats 1.0, so the order of the scan
    // decides many results. The values of 2e20 lie beyond the starting bounds of -1e20 and 1e20.
    static const double doubles[] = {1.0, 1.0 + 5e-8, 1.0 - 5e-8, 1.0 + 2e-7, 0.0, -0.0, -3.5, 2e20, -2e20};
    static const Value others[] = {d(std::numeric_limits<double>::quiet_NaN()),
                                   d(std::numeric_limits<double>::infinity()),
                                   d(-std::numeric_limits<double>::infinity()),
                                   i(1),
                                   i(-7),
                                   Value(true),
                                   Value(false),
                                   undefined(d(1.5))};
    if (static_cast<int>(random() % static_cast<unsigned>(odd)) == 0) return others[random() % std::size(others)];
    if (random() % 3 == 0) return d(std::uniform_real_distribution<double>(-2.0, 2.0)(random));
    return d(doubles[random() % std::size(doubles)]);
}

// Blocks of futures of random widths over random inputs, each a column or
// a value kept over the block, given as doubles or not, a future listing
// some inputs that moved (in an order, or by their count alone where many
// did): in every future the term takes, and after the block keeps with its
// witness, what a twin term over leaves holding that future's values takes
// when told of the same changes.
template <class Extreme>
void expectBlocksScanAsFuturesAlone(unsigned seed) {
    // The seed in a failure message is enough to repeat the case with the same standard library;
    // std::shuffle and the real distribution may draw differently in another.
    std::mt19937 random(seed);
    Env env{false};
    const int count = 1 + static_cast<int>(random() % 6);
    // Even seeds mix in about one odd value in eight; odd seeds nearly always stay with plain
    // defined doubles, so both kinds of block get tested.
    const int odd = seed % 2 == 0 ? 8 : 400;
    std::vector<bool> kept;
    std::vector<Value> now;
    std::vector<Term*> leaves;
    std::vector<Term*> twinLeaves;
    // Every third seed varies one input alone over its blocks.
    const int alone = seed % 3 == 2 ? static_cast<int>(random() % static_cast<unsigned>(count)) : -1;
    for (int a = 0; a < count; ++a) {
        // With `alone` set, every other input is kept: of four inputs with `alone` 2, only input 2
        // varies. Otherwise about one in three is kept, and possibly all of them.
        kept.push_back(alone >= 0 ? a != alone : random() % 3 == 0);
        // `now` holds each input's latest value and runs on from future to future and from block
        // to block.
        now.push_back(drawValue(random, odd));
        leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, now.back()));
        twinLeaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, now.back()));
    }
    auto* term = new Extreme(&env, leaves);
    auto* twin = new Extreme(&env, twinLeaves);
    // The blocks run over the same two terms, so each starts from the value and witness that the
    // one before left behind.
    for (int block = 0; block < 4; ++block) {
        // The width must not pass 32, because each future gets its own bit in the 32-bit masks
        // built below.
        const long width = 1 + static_cast<long>(random() % Vekton_Impl::realsWidest);
        std::vector<std::vector<Value>> columns(static_cast<std::size_t>(count));
        // `changes` will point into these lists, so the outer vector gets its full size here, and
        // each list is filled and shuffled before its data() is taken.
        std::vector<std::vector<int>> lists(static_cast<std::size_t>(width));
        std::vector<ColumnChanges> changes(static_cast<std::size_t>(width), ColumnChanges{nullptr, 0});
        const bool every = random() % 2 == 0;
        for (long k = 0; k < width; ++k) {
            std::vector<int>& list = lists[static_cast<std::size_t>(k)];
            if (every || random() % 3 != 0) {
                for (int a = 0; a < count; ++a) {
                    if (kept[static_cast<std::size_t>(a)] || random() % 2 == 0) continue;
                    list.push_back(a);
                    // A listed input may draw the value it already had: being listed means told as
                    // changed, not necessarily different.
                    now[static_cast<std::size_t>(a)] = drawValue(random, odd);
                }
                std::shuffle(list.begin(), list.end(), random);
            }
            // A kept input stores one value, at future 0, and a moving one stores a value for each
            // future, whether or not it was listed there.
            for (int a = 0; a < count; ++a)
                if (!kept[static_cast<std::size_t>(a)] || k == 0)
                    columns[static_cast<std::size_t>(a)].push_back(now[static_cast<std::size_t>(a)]);
            // The list may be left out only when more than half the inputs moved: 3 of 5
            // qualifies, 2 of 5 does not. A future without changes keeps the initial {nullptr, 0}.
            const auto moved = static_cast<int>(list.size());
            if (moved > 0)
                changes[static_cast<std::size_t>(k)] =
                        ColumnChanges{2 * moved > count && random() % 2 == 0 ? nullptr : list.data(), moved};
        }
        // The sources keep pointers into `reals` and `forms`, so both are sized once here and do
        // not grow afterwards.
        std::vector<std::vector<double>> reals(static_cast<std::size_t>(count));
        std::vector<ColumnForms> forms(static_cast<std::size_t>(count), ColumnForms{0, 0, 0});
        std::vector<ColumnSource> sources;
        for (int a = 0; a < count; ++a) {
            const std::vector<Value>& column = columns[static_cast<std::size_t>(a)];
            // A step of 0 makes every future read the single stored value of a kept input.
            const long step = kept[static_cast<std::size_t>(a)] ? 0 : 1;
            ColumnSource source{column.data(), step};
            if (random() % 2 == 0) {
                std::vector<double>& given = reals[static_cast<std::size_t>(a)];
                given.resize(static_cast<std::size_t>(width));
                ColumnForms& formed = forms[static_cast<std::size_t>(a)];
                for (long k = 0; k < width; ++k) {
                    // Bit k of each mask belongs to future k. A kept value is formed once for each
                    // future, so its bits and doubles cover the whole width too.
                    const ColumnForms one = Vekton_Impl::formsOf(column[static_cast<std::size_t>(k * step)],
                                                                 std::uint32_t{1} << k, given[static_cast<std::size_t>(k)]);
                    formed.doubles |= one.doubles;
                    formed.awayFromZero |= one.awayFromZero;
                    formed.undefined |= one.undefined;
                }
                source.reals = given.data();
                source.forms = &formed;
            }
            sources.push_back(source);
        }
        // The extra slot in front holds the value from before the block, which is also the value
        // of future 0 if nothing moved in it.
        std::vector<Value> out(static_cast<std::size_t>(width) + 1);
        out[0] = term->current;
        term->evaluateColumn(sources.data(), changes.data(), out.data() + 1, width);
        // Carried from future to future: one with an empty list is expected to repeat the value
        // before it.
        Value expected = twin->current;
        for (long k = 0; k < width; ++k) {
            const std::vector<int>& list = lists[static_cast<std::size_t>(k)];
            if (!list.empty()) {
                for (int a : list) {
                    Term* leaf = twinLeaves[static_cast<std::size_t>(a)];
                    // The old value has to be saved before the next line overwrites it. All
                    // changes of a future are noted first, and the twin then evaluates once.
                    leaf->previous = leaf->current;
                    leaf->current = columns[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)];
                    twin->noteInputChanged(a);
                }
                expected = twin->evaluate(false);
            }
            ASSERT_TRUE(sameValue(out[static_cast<std::size_t>(k) + 1], expected))
                    << "seed " << seed << ", block " << block << ", future " << k;
        }
        // For argmax and argmin `current` is only an index, so the extreme value and the witness
        // are compared as well; a difference there could otherwise surface only in a later block.
        ASSERT_TRUE(sameValue(term->current, twin->current)) << "seed " << seed << ", block " << block;
        ASSERT_TRUE(sameValue(term->extreme, twin->extreme)) << "seed " << seed << ", block " << block;
        ASSERT_EQ(term->witness, twin->witness) << "seed " << seed << ", block " << block;
    }
}

TEST(ExtremeBlocks, EachFutureOfABlockScansAsItsValuesAlone) {
    const struct {
        const char* kind;
        void (*check)(unsigned);
    } kinds[] = {{"max", &expectBlocksScanAsFuturesAlone<MaxTerm>},
                 {"min", &expectBlocksScanAsFuturesAlone<MinTerm>},
                 {"argmax", &expectBlocksScanAsFuturesAlone<ArgmaxTerm>},
                 {"argmin", &expectBlocksScanAsFuturesAlone<ArgminTerm>}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        for (unsigned seed = 0; seed < 2000; ++seed) {
            kind.check(seed);
            // A failed ASSERT leaves only the function it stands in, so without this check the
            // remaining seeds would still run.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// A block over [a value kept, a column, a value kept] whose futures each
// list the first two inputs as moved, so that each scans in full: the kept
// value before the column challenges it within the margin, as does the one
// after it, in every future, and the last future's winner stays the witness.
TEST(ExtremeBlocks, ValuesKeptAroundOneColumnRankByTheMarginInEveryFuture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // `before`, `column` and `after` are inputs 0, 1 and 2, and `want` has one entry per future.
    // In the first case 1.0 + 5e-8 does not beat the 1.0 before it, 1.0 + 2e-7 does, and 0.25
    // loses, so the last winner is input 0.
    const struct {
        const char* name;
        bool largest;
        double before, after;
        std::vector<double> column, want;
        int witness;
    } cases[] = {
            {"max: the column within the margin above the value before", true, 1.0, 0.5,
             {1.0 + 5e-8, 1.0 + 2e-7, 0.25}, {1.0, 1.0 + 2e-7, 1.0}, 0},
            {"max: the value after within the margin above the column", true, -3.0, 2.0 + 5e-8,
             {2.0, 2.0 - 2e-7, -0.0}, {2.0, 2.0 + 5e-8, 2.0 + 5e-8}, 2},
            {"max: a value before that the margin leaves whole", true, -1e19, 0.0, {-3e20, -1e19, -0.0},
             {0.0, 0.0, -0.0}, 1},
            {"max: zero before, minus zero in the column", true, 0.0, -1.0, {-0.0, 5e-8, 1.0}, {0.0, 0.0, 1.0}, 1},
            {"min: the column within the margin below the value before", false, 1.0, 1.5,
             {1.0 - 5e-8, 1.0 - 2e-7, 3.0}, {1.0, 1.0 - 2e-7, 1.0}, 0},
            {"min: a value before that the margin leaves whole", false, 1e19, 7.0, {3e20, 1e19, 7.0 - 5e-8},
             {7.0, 7.0, 7.0 - 5e-8}, 1},
            {"max: NaN in the column ranks below every number", true, -1.0, -2.0, {nan, -0.5, nan},
             {-1.0, -0.5, -1.0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Env env{false};
        std::vector<Term*> leaves{new Vekton_Impl::MutableData(&env, 0, 0, d(c.before)),
                                  new Vekton_Impl::MutableData(&env, 0, 0, d(c.column[0])),
                                  new Vekton_Impl::MutableData(&env, 0, 0, d(c.after))};
        // Exactly one of the two is set. The typed pointers are kept because the witness is read
        // from them at the end, while the block runs through the common base.
        MaxTerm* max = c.largest ? new MaxTerm(&env, leaves) : nullptr;
        MinTerm* min = c.largest ? nullptr : new MinTerm(&env, leaves);
        Vekton_Impl::Collection* term = max != nullptr ? static_cast<Vekton_Impl::Collection*>(max) : min;
        const long width = static_cast<long>(c.column.size());
        std::vector<Value> column;
        for (double x : c.column) column.push_back(d(x));
        // Named variables, since the sources hold their addresses until the block has been
        // evaluated.
        const Value before = d(c.before);
        const Value after = d(c.after);
        const ColumnSource sources[] = {{&before, 0}, {column.data(), 1}, {&after, 0}};
        // Two of three inputs is more than half, so the count is given without a list.
        const std::vector<ColumnChanges> changes(static_cast<std::size_t>(width), ColumnChanges{nullptr, 2});
        std::vector<Value> out(static_cast<std::size_t>(width));
        term->evaluateColumn(sources, changes.data(), out.data(), width);
        for (long k = 0; k < width; ++k)
            EXPECT_TRUE(sameValue(out[static_cast<std::size_t>(k)], d(c.want[static_cast<std::size_t>(k)])))
                    << "future " << k;
        EXPECT_EQ(max != nullptr ? max->witness : min->witness, c.witness);
    }
}

}  // namespace
}  // namespace aggregation_test
