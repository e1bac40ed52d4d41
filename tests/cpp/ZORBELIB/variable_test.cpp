/*
 * Checks how a variable record is built from a type and two bounds: rounding, the change of type
 * for small integer domains, the listed values, and the refusals raised as exceptions.
 */
#include "ZORBELIB/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

struct VariableCase {
    int type;
    double lower, upper;
    int expectedType;
    double expectedLower, expectedUpper;
    std::vector<std::int64_t> expectedValues;
};

class VariableRecord : public ::testing::TestWithParam<VariableCase> {};

TEST_P(VariableRecord, RoundsIntegerBoundsAndListsSmallDomains) {
    const VariableCase& c = GetParam();
    const Corrobane::Variable v(c.type, c.lower, c.upper);
    EXPECT_EQ(v.type, c.expectedType);
    EXPECT_DOUBLE_EQ(v.lower, c.expectedLower);
    EXPECT_DOUBLE_EQ(v.upper, c.expectedUpper);
    EXPECT_DOUBLE_EQ(v.range, c.expectedUpper - c.expectedLower);
    EXPECT_EQ(v.values, c.expectedValues);
    EXPECT_EQ(v.valuesCopy, c.expectedValues);
    EXPECT_EQ(v.group, -1);
    EXPECT_EQ(v.member, -1);
}

// Type 1 becomes type 2 with a list at three values, as for 0.2 to 3.7, but stays unlisted at
// four. Bounds within a tiny distance of an integer snap to it: 1.000000005 becomes 1, not 2. Type
// 2 lists its four values anyway.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariableRecord,
    ::testing::Values(VariableCase{1, 0.2, 3.7, 2, 1, 3, {1, 2, 3}},
                      VariableCase{1, 0, 10, 1, 0, 10, {}},
                      VariableCase{1, 1.000000005, 3.999999995, 1, 1, 4, {}},
                      VariableCase{1, 1.5, 3.5, 2, 2, 3, {2, 3}},
                      VariableCase{0, -1.5, 2.5, 0, -1.5, 2.5, {}},
                      VariableCase{2, -2, 1, 2, -2, 1, {-2, -1, 0, 1}}));

TEST(VariableRecord, PositionsAndWeightsAreNotBuiltFromBounds) {
    for (int type : {3, 4}) {
        try {
            Corrobane::Variable(type, 0, 5);
            FAIL() << "type " << type << " was accepted";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(std::string(e.what()).rfind("Internal Error! Please report error code 229 to", 0), 0u);
            EXPECT_EQ(std::string(e.what()).back(), '\n');
        }
    }
}

// A list must be numbered value by value in 64-bit integers: bounds beyond
// that range, or not numbers at all, are refused instead of converted, and so
// is a list longer than memory can be expected to hold.
TEST(VariableRecord, ListsThatCannotBeNumberedAreRefused) {
    // 1e19 + 1 equals 1e19 in a double, so that type 1 case is a single value, small enough to
    // list but beyond 64 bits. The range 0 to 1e7 fits the integers and fails on length alone.
    const struct {
        int type;
        double lower, upper;
    } cases[] = {{2, 0, 1e300}, {2, -1e19, 0}, {1, 1e19, 1e19 + 1}, {2, NAN, NAN}, {2, -INFINITY, 0}, {2, 0, 1e7},
                 {2, -1e9, 1e9}};
    for (const auto& c : cases) {
        try {
            Corrobane::Variable(c.type, c.lower, c.upper);
            ADD_FAILURE() << "[" << c.lower << ", " << c.upper << "] was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Decision variable declared with too many values to list!\n");
        }
    }
    // No list is needed here, so the infinite bound is accepted.
    EXPECT_EQ(Corrobane::Variable(1, -INFINITY, 0).type, Corrobane::integerType);
}

}  // namespace
