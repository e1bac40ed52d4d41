/*
 * Checks how a text is cut at commas, running each case through splitString and comparing the
 * whole output vector.
 */
#include "ZORBELIB/split_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> pieces;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, PiecesBetweenDelimiters) {
    // The entry already present shows that pieces are appended and the vector is not cleared.
    std::vector<std::string> out{"kept"};
    Corrobane::splitString(GetParam().text, ',', out);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), GetParam().pieces.begin(), GetParam().pieces.end());
    EXPECT_EQ(out, expected);
}

// A leading comma yields an empty first piece, but a trailing one adds nothing.
INSTANTIATE_TEST_SUITE_P(Texts, SplitStringTest, ::testing::Values(
    SplitCase{"1,2,,3", {"1", "2", "", "3"}},
    SplitCase{"1,2,", {"1", "2"}},
    SplitCase{",1", {"", "1"}},
    SplitCase{"", {}},
    SplitCase{"12", {"12"}}));

}  // namespace
