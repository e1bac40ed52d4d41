// A sum that recomputes in full from a block's columns (its values fetched
// ahead of adding them) gives, in each future, what it gives recomputing
// from its input terms holding the future's values, bit for bit: the same
// number, kind and undefined mark; and what adding the active inputs one
// value after another in input order gives, but for which NaN (the operand
// order the compiler picks for one addition decides which NaN it keeps).
// Random active sets over values of every kind a term holds: doubles of far
// apart magnitudes (whose order shows in the bits), -0, NaN, infinities,
// integers and undefined values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/column_inputs.h"
#include "core/mutable_data.h"
#include "core/sum.h"
#include "engine/env.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::ColumnSource;
using Vekton_Impl::Term;

using test_support::sameBits;

// The same bits, or both NaN of one kind and mark.
bool sameBitsOrNaN(const Value& a, const Value& b) {
    const bool bothNaN = a.isDouble() && b.isDouble() && std::isnan(a.toDouble()) && std::isnan(b.toDouble());
    return bothNaN ? a.undefined == b.undefined : sameBits(a, b);
}

TEST(SumColumnsRecompute, AddsTheActiveInputsOfEachFutureAsOneValueAfterAnother) {
    constexpr long width = 6;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto draw = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Mostly plain doubles, so that many futures take the doubles' way.
        const int oddOnes = 1 + draw(40);
        auto value = [&]() -> Value {
            if (draw(100) >= oddOnes) return Value(std::pow(10.0, draw(20) - 8) * (draw(2) == 0 ? -1 : 1) * (1 + draw(1000) / 999.0), 0);
            switch (draw(6)) {
                case 0: return Value(-0.0, 0);
                case 1: return Value(std::numeric_limits<double>::quiet_NaN(), 0);
                case 2: return Value(std::numeric_limits<double>::infinity() * (draw(2) == 0 ? -1 : 1), 0);
                case 3: return Value(static_cast<long long>(draw(2001) - 1000), 0);
                case 4: return Value(static_cast<long long>(draw(7)), 1);
                default: return Value(static_cast<double>(draw(1000)) / 7, 1);
            }
        };
        Vekton_Impl::Env env(false);
        const int n = 1 + draw(120);
        std::vector<Term*> leaves;
        // Each input's column over the block, the value before it first, as a block lays it out.
        std::vector<std::vector<Value>> columns(static_cast<std::size_t>(n));
        std::vector<ColumnSource> sources;
        for (int i = 0; i < n; ++i) {
            std::vector<Value>& column = columns[static_cast<std::size_t>(i)];
            for (long k = 0; k <= width; ++k) column.push_back(value());
            leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, column[0]));
        }
        for (int i = 0; i < n; ++i) {
            const bool kept = draw(5) == 0;
            sources.push_back(ColumnSource{&columns[static_cast<std::size_t>(i)][1], kept ? 0 : 1});
        }
        auto* sum = new Vekton_Impl::Sum(&env, leaves);
        auto* fromTerms = new Vekton_Impl::Sum(&env, leaves);
        std::vector<bool> active(static_cast<std::size_t>(n), true);
        for (long k = 0; k < width; ++k) {
            SCOPED_TRACE(testing::Message() << "future " << k);
            for (int c = draw(n + 1); c > 0; --c) {
                const int i = draw(n);
                const bool on = draw(2) == 0;
                sum->switchWith(i, on, leaves[static_cast<std::size_t>(i)]->current, false);
                fromTerms->switchWith(i, on, leaves[static_cast<std::size_t>(i)]->current, false);
                active[static_cast<std::size_t>(i)] = on;
            }
            // Changes past a third of the inputs: the update recomputes in full.
            for (int i = 0; i < n; ++i) sum->noteInputChanged(i);
            const Vekton_Impl::ColumnInputs in(sources.data(), k);
            sum->evaluateFromColumns(in);
            for (int i = 0; i < n; ++i) leaves[static_cast<std::size_t>(i)]->current = in.current(i);
            fromTerms->evaluate(true);
            ASSERT_TRUE(sameBits(sum->current, fromTerms->current))
                    << sum->current << " from the columns, " << fromTerms->current << " from the terms";
            Value oneByOne(0LL, 0);
            for (int i = 0; i < n; ++i)
                if (active[static_cast<std::size_t>(i)]) oneByOne += in.current(i);
            ASSERT_TRUE(sameBitsOrNaN(sum->current, oneByOne))
                    << sum->current << " from the columns, " << oneByOne << " one value after another";
        }
    }
}

}  // namespace
