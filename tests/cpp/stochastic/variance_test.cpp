// The correction note of the conditioned variance.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "stochastic/aggregation_fixture.h"
#include "stochastic/variance.h"

namespace aggregation_test {
namespace {

using namespace Vekton_Impl;

// conditionedForm picks the build: true starts three values on and turns the fourth on later,
// false builds over the plain values and changes the first from 3 to 4.
struct NoteCase {
    const char* name;
    Maker make;
    Value switchedOn;
    bool conditionedForm;
    std::string note;
};

class CorrectionNote : public AggregationFixture, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(CorrectionNote, IsWrittenOnlyForAVarianceGainingBySwitching) {
    const NoteCase& c = GetParam();
    std::ostringstream out;
    // Capture starts before the terms are built, so text printed while building counts as well,
    // and an empty expected note means silence throughout.
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    const std::vector<Value> values{i(3), i(5), i(8), c.switchedOn};
    if (c.conditionedForm) {
        conditioned(c.make, values, {true, true, true, false});
        turn(3, true);
    } else {
        plain(c.make, values);
        set(0, i(4));
    }
    propagate();
    std::cout.rdbuf(saved);
    EXPECT_EQ(out.str(), c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CorrectionNote,
    ::testing::Values(NoteCase{"Variance", maker<Variance>(), i(1), true, "applying corrections\n"},
                      NoteCase{"VarianceOfANegativeHalf", maker<Variance>(), d(-0.5), true, ""},
                      NoteCase{"PlainVariance", maker<Variance>(), i(1), false, ""},
                      NoteCase{"SampleVariance", maker<SampleVariance>(), i(1), true, ""},
                      NoteCase{"StandardDeviation", maker<StandardDeviation>(), i(1), true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aggregation_test
