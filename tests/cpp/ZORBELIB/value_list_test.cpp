#include "ZORBELIB/value_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Corrobane::ValueList;
using Values = std::vector<std::int64_t>;

// Every way of reading the list gives the oracle's values.
void expectReads(const ValueList& list, const Values& oracle) {
    ASSERT_EQ(list.size(), oracle.size());
    EXPECT_EQ(list.empty(), oracle.empty());
    for (std::size_t i = 0; i < oracle.size(); ++i) EXPECT_EQ(list[i], oracle[i]) << "at " << i;
    EXPECT_EQ(static_cast<Values>(list), oracle);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), oracle.begin(), oracle.end()));
    EXPECT_EQ(list, ValueList(oracle));
}

struct RangeCase {
    std::string name;
    std::int64_t first;
    std::size_t length;
};

class ImplicitRange : public testing::TestWithParam<RangeCase> {};

// A range reads like the list written out, finds and compares like it, and
// stays implicit until a value is removed; every removal afterwards gives
// what the same removal gives on a vector. The values removed are drawn.
TEST_P(ImplicitRange, ReadsAndRemovesLikeTheWrittenOutList) {
    const RangeCase& c = GetParam();
    ValueList list = ValueList::range(c.first, c.length);
    Values oracle(c.length);
    for (std::size_t i = 0; i < c.length; ++i) oracle[i] = c.first + static_cast<std::int64_t>(i);
    EXPECT_EQ(list.implicit(), c.length > 0);
    expectReads(list, oracle);
    const Values full = oracle;
    const ValueList copy = list;
    EXPECT_EQ(copy.implicit(), c.length > 0);
    expectReads(copy, oracle);
    if (c.length > 0) {
        const std::int64_t last = oracle.back();
        EXPECT_EQ(std::find(list.begin(), list.end(), last) - list.begin(), static_cast<std::ptrdiff_t>(c.length - 1));
        EXPECT_EQ(*std::lower_bound(list.begin(), list.end(), last), last);
    }
    EXPECT_EQ(std::find(list.begin(), list.end(), c.first - 1), list.end());

    std::mt19937 draw(static_cast<unsigned>(c.length * 31 + 7));
    while (!oracle.empty()) {
        const auto at = static_cast<std::ptrdiff_t>(draw() % oracle.size());
        const auto next = list.erase(list.begin() + at);
        oracle.erase(oracle.begin() + at);
        EXPECT_FALSE(list.implicit());
        EXPECT_EQ(next - list.begin(), at);
        expectReads(list, oracle);
    }
    // The copy taken before the removals keeps its values.
    EXPECT_EQ(copy.implicit(), c.length > 0);
    expectReads(copy, full);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ImplicitRange,
                         testing::Values(RangeCase{"Empty", 0, 0}, RangeCase{"One", 5, 1},
                                         RangeCase{"Positions", 0, 40}, RangeCase{"Negative", -3, 3},
                                         RangeCase{"FarOut", 9000000000000000000LL, 17}),
                         [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

}  // namespace
