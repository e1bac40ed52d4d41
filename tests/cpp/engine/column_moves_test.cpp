// What a block of futures notes of a column: the bits of each future, the
// futures off the pattern and the doubles with their forms, read two futures
// at a time where every value is a defined double, must be what the values
// say one by one (Term::passesOn, formsOf) whatever the column holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/term.h"
#include "engine/column_moves.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::ColumnChanges;
using Vekton_Impl::ColumnForms;
using Vekton_Impl::ColumnMoves;
using Vekton_Impl::noteColumnMoves;
using Vekton_Impl::loadColumnMoves;

// A column and what is noted of it.
struct Noted {
    std::vector<unsigned char> state;
    std::vector<unsigned char> offPattern;
    std::vector<double> reals;
    ColumnMoves moves;
};

// The notes as the values say them one future at a time.
Noted oneByOne(const std::vector<Value>& column, const std::vector<ColumnChanges>& changes, bool evaluatedAlways,
               unsigned char asPattern, std::vector<unsigned char> offPattern, bool givesReals) {
    const long width = static_cast<long>(column.size()) - 1;
    const Value* col = column.data() + 1;
    Noted n{std::vector<unsigned char>(static_cast<std::size_t>(width)), std::move(offPattern),
            std::vector<double>(givesReals ? static_cast<std::size_t>(width) : 0), ColumnMoves{}};
    for (long k = 0; k < width; ++k) {
        const auto f = static_cast<std::size_t>(k);
        const bool evaluated = evaluatedAlways || changes[f].count > 0;
        const bool moved = evaluated && Vekton_Impl::Term::passesOn(col[k], col[k - 1]);
        n.state[f] = static_cast<unsigned char>((moved ? ColumnMoves::movedBit : 0) |
                                                (evaluated ? ColumnMoves::evaluatedBit : 0));
        const bool differs = n.state[f] != asPattern;
        n.offPattern[f] |= differs ? 1 : 0;
        n.moves.offPattern |= differs;
        if (evaluated) n.moves.lastEvaluated = k;
        if (moved) n.moves.moved |= std::uint32_t{1} << k;
        if (!givesReals) continue;
        const ColumnForms one = Vekton_Impl::formsOf(col[k], std::uint32_t{1} << k, n.reals[f]);
        n.moves.forms.doubles |= one.doubles;
        n.moves.forms.awayFromZero |= one.awayFromZero;
        n.moves.forms.undefined |= one.undefined;
    }
    return n;
}

// The notes noteColumnMoves makes.
Noted noted(const std::vector<Value>& column, const std::vector<ColumnChanges>& changes, bool evaluatedAlways,
            unsigned char asPattern, std::vector<unsigned char> offPattern, bool givesReals) {
    const long width = static_cast<long>(column.size()) - 1;
    Noted n{std::vector<unsigned char>(static_cast<std::size_t>(width), 0xee), std::move(offPattern),
            std::vector<double>(givesReals ? static_cast<std::size_t>(width) : 0, -7.0), ColumnMoves{}};
    n.moves = noteColumnMoves(column.data() + 1, width, changes.data(), evaluatedAlways, asPattern, n.state.data(),
                              n.offPattern.data(), givesReals ? n.reals.data() : nullptr);
    return n;
}

// Compares two notes bit for bit (the doubles as bytes: -0.0 and NaN alike).
void expectSame(const Noted& expected, const Noted& got, const std::string& what) {
    EXPECT_EQ(got.state, expected.state) << what;
    EXPECT_EQ(got.offPattern, expected.offPattern) << what;
    EXPECT_EQ(got.moves.offPattern, expected.moves.offPattern) << what;
    EXPECT_EQ(got.moves.lastEvaluated, expected.moves.lastEvaluated) << what;
    EXPECT_EQ(got.moves.moved, expected.moves.moved) << what;
    ASSERT_EQ(got.reals.size(), expected.reals.size()) << what;
    if (expected.reals.empty()) return;
    EXPECT_EQ(std::memcmp(got.reals.data(), expected.reals.data(), expected.reals.size() * sizeof(double)), 0) << what;
    EXPECT_EQ(got.moves.forms.doubles, expected.moves.forms.doubles) << what;
    EXPECT_EQ(got.moves.forms.awayFromZero, expected.moves.forms.awayFromZero) << what;
    EXPECT_EQ(got.moves.forms.undefined, expected.moves.forms.undefined) << what;
}

TEST(ColumnMoves, NotesWhatTheValuesSayOneByOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Value> column;  // the value before the block, then one per future
        std::vector<unsigned char> state;
    };
    const unsigned char still = ColumnMoves::evaluatedBit;
    const unsigned char moved = ColumnMoves::evaluatedBit | ColumnMoves::movedBit;
    const std::vector<Case> cases = {
        {"doubles, an odd width", {Value(1.0, 0), Value(2.0, 0), Value(2.0, 0), Value(1.5, 0)}, {moved, still, moved}},
        {"zero and minus zero are one number", {Value(0.0, 0), Value(-0.0, 0), Value(0.0, 0)}, {still, still}},
        {"NaN after NaN moves, and so does infinity after infinity",
         {Value(nan, 0), Value(nan, 0), Value(inf, 0), Value(inf, 0)}, {moved, moved, moved}},
        {"a flag moves a value that keeps its number", {Value(3.0, 0), Value(3.0, 1), Value(3.0, 1), Value(3.0, 0)},
         {moved, still, moved}},
        {"an integer equal to a double is no move", {Value(1LL, 0), Value(1.0, 0), Value(1LL, 0), Value(2LL, 0)},
         {still, still, moved}},
        {"bools", {Value(true), Value(true), Value(false)}, {still, moved}},
        {"a bool turned against the one before the block", {Value(false), Value(true), Value(true)}, {moved, still}},
        {"an integer one among bools is no move", {Value(true), Value(1LL, 0), Value(true), Value(false)},
         {still, still, moved}},
        {"an undefined one among bools moves", {Value(true), Value(true), Value(1LL, 1), Value(true)}, {still, moved, moved}},
        {"the value before the block is undefined", {Value(4.0, 1), Value(4.0, 1), Value(4.0, 0)}, {still, moved}},
    };
    for (const Case& c : cases) {
        const std::vector<ColumnChanges> changes(c.column.size() - 1, ColumnChanges{nullptr, 1});
        const std::vector<unsigned char> none(c.column.size() - 1, 0);
        const Noted got = noted(c.column, changes, false, moved, none, true);
        EXPECT_EQ(got.state, c.state) << c.what;
        expectSame(oneByOne(c.column, changes, false, moved, none, true), got, c.what);
    }
}

// Numbers that tell moves apart by a hair, by sign, by tolerance or not at all.
const double pool[] = {0.0, -0.0, 1.0, 1.0 + 1e-12, 5e-9, -5e-9, 2e-8, -3.25, 1e300,
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()};
constexpr int pooled = static_cast<int>(sizeof pool / sizeof pool[0]);

// Draws with `below` the changes, the futures off the pattern, the pattern
// and what is asked of a column, and expects it noted as one by one.
template <class Below>
void expectNotedAsOneByOne(const std::vector<Value>& column, Below& below, const std::string& what) {
    const auto width = column.size() - 1;
    std::vector<ColumnChanges> changes(width);
    for (ColumnChanges& c : changes) c = ColumnChanges{nullptr, below(4) == 0 ? 0 : 1 + below(3)};
    std::vector<unsigned char> offPattern(width);
    for (unsigned char& o : offPattern) o = below(5) == 0 ? 1 : 0;
    const bool evaluatedAlways = below(3) == 0;
    const auto asPattern = static_cast<unsigned char>(below(4));
    const bool givesReals = below(2) == 0;
    expectSame(oneByOne(column, changes, evaluatedAlways, asPattern, offPattern, givesReals),
               noted(column, changes, evaluatedAlways, asPattern, offPattern, givesReals), what);
}

TEST(ColumnMoves, SeededRandomColumnsAreNotedAsOneByOne) {
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        std::mt19937 random(seed);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const long width = 1 + below(32);
        // Most columns hold defined doubles alone, as most terms do.
        const bool plain = below(2) == 0;
        std::vector<Value> column(static_cast<std::size_t>(width + 1));
        for (std::size_t f = 0; f < column.size(); ++f) {
            const int kind = plain ? 0 : below(10);
            Value& v = column[f];
            if (f > 0 && below(3) == 0) v = column[f - 1];  // kept
            else if (kind < 6) v = Value(pool[below(pooled)], 0);
            else if (kind < 8) v = Value(pool[below(pooled)], 1);
            else if (kind < 9) v = Value(static_cast<long long>(below(3)), below(2));
            else v = Value(below(2) == 1);
            // The padding between kind and flag holds anything.
            unsigned char* bytes = reinterpret_cast<unsigned char*>(&v);
            for (int b = 9; b < 12; ++b) bytes[b] = static_cast<unsigned char>(random());
        }
        expectNotedAsOneByOne(column, below, "seed " + std::to_string(seed));
        if (HasFailure()) return;
    }
}

// Columns of bools, as comparisons give them, are noted as their values say
// one by one, and so are those where one value is another kind, undefined,
// or a bool whose number bytes are not 0 or 1.
TEST(ColumnMoves, SeededColumnsOfBoolsAreNotedAsOneByOne) {
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        std::mt19937 random(seed);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const long width = 1 + below(32);
        std::vector<Value> column(static_cast<std::size_t>(width + 1));
        for (Value& v : column) {
            v = Value(below(2) == 1);
            unsigned char* bytes = reinterpret_cast<unsigned char*>(&v);
            for (int b = 9; b < 12; ++b) bytes[b] = static_cast<unsigned char>(random());
        }
        if (below(2) == 0) {
            Value& odd = column[static_cast<std::size_t>(below(static_cast<int>(column.size())))];
            const int which = below(4);
            if (which == 0) odd = Value(static_cast<long long>(below(2)), 0);
            else if (which == 1) odd.undefined = 1;
            else if (which == 2) odd = Value(pool[below(pooled)], 0);
            else reinterpret_cast<unsigned char*>(&odd)[below(8)] |= 2;
        }
        expectNotedAsOneByOne(column, below, "seed " + std::to_string(seed));
        if (HasFailure()) return;
    }
}

// A column loaded from doubles holds them as defined doubles, whatever it
// held before, and is noted from them as its values say one by one,
// whatever the value before the block is.
TEST(ColumnMoves, SeededLoadedDoublesAreNotedAsOneByOne) {
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        std::mt19937 random(seed);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const long width = 1 + below(32);
        std::vector<double> loaded(static_cast<std::size_t>(width));
        for (std::size_t f = 0; f < loaded.size(); ++f)
            loaded[f] = f > 0 && below(3) == 0 ? loaded[f - 1] : pool[below(pooled)];
        // The value before the block: of any kind.
        const Value before[] = {Value(pool[below(pooled)], 0), Value(pool[below(pooled)], 1),
                                Value(static_cast<long long>(below(3)), 0), Value(true)};
        std::vector<Value> column{before[below(4)]};
        for (double x : loaded) column.push_back(Value(x, 0));
        const std::vector<ColumnChanges> changes(static_cast<std::size_t>(width), ColumnChanges{nullptr, 0});
        std::vector<unsigned char> offPattern(static_cast<std::size_t>(width));
        for (unsigned char& o : offPattern) o = below(5) == 0 ? 1 : 0;
        const auto asPattern = static_cast<unsigned char>(below(4));
        const bool givesReals = below(2) == 0;
        Noted got{std::vector<unsigned char>(static_cast<std::size_t>(width), 0xee), offPattern,
                  std::vector<double>(givesReals ? static_cast<std::size_t>(width) : 0, -7.0), ColumnMoves{}};
        // The room loaded holds values of other kinds and marks.
        std::vector<Value> room{column[0]};
        for (long k = 0; k < width; ++k)
            room.push_back(below(2) == 0 ? Value(static_cast<long long>(below(3)), 1) : Value(below(2) == 0));
        got.moves = loadColumnMoves(room.data() + 1, loaded.data(), width, asPattern, got.state.data(),
                                    got.offPattern.data(), givesReals ? got.reals.data() : nullptr);
        expectSame(oneByOne(column, changes, true, asPattern, offPattern, givesReals), got,
                   "seed " + std::to_string(seed));
        for (std::size_t f = 1; f < room.size(); ++f) {
            EXPECT_TRUE(room[f].isDouble() && room[f].undefined == 0 &&
                        std::memcmp(room[f].content.bytes, column[f].content.bytes, 8) == 0)
                    << "seed " << seed << ": future " << f - 1 << " loaded otherwise than its double";
        }
        if (HasFailure()) return;
    }
}

}  // namespace
