/*
 * Checks that a model built from twelve doubles gives 100 / (1 + e^z), where z is the bias in
 * row[11] plus the weights row[0] to row[10] times their inputs. Inputs are handed over as
 * pointers by setInputs, which comes before value, so the statistics must outlive the calls that
 * read them.
 */
#include "ZORBELIB/learned_parameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LpCase {
    const char* name;
    double weight3;  // weight of input 3
    double input3;   // value behind input 3 (every other input is 7)
    double bias;
    double expected;
};

class LpValue : public ::testing::TestWithParam<LpCase> {};

TEST_P(LpValue, IsALogisticPercentage) {
    const LpCase& c = GetParam();
    double row[12] = {};
    row[3] = c.weight3;
    row[11] = c.bias;
    Corrobane::LP model(row);
    double statistics[11];
    double* inputs[11];
    for (int i = 0; i < 11; ++i) {
        // The other inputs hold 7 rather than 0, so that a weight paired with the wrong input
        // shows: weight 2 with input 0.5 gives z = 1, with a 7 it would give 14.
        statistics[i] = i == 3 ? c.input3 : 7;
        inputs[i] = &statistics[i];
    }
    model.setInputs(inputs);
    EXPECT_DOUBLE_EQ(model.value(), c.expected) << c.name;
    EXPECT_FALSE(std::isnan(model.value()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LpValue,
    ::testing::Values(LpCase{"no weights, no bias", 0, 0, 0, 50},
                      LpCase{"bias of probability 0.2", 0, 0, std::log(4.0), 20},
                      LpCase{"input moves z", 2, 0.5, 0, 100 / (std::exp(1.0) + 1)},
                      LpCase{"negative z", 0, 0, -std::log(4.0), 80},
                      LpCase{"z = 800 underflows to 0", 0, 0, 800, 0.0},
                      LpCase{"z = -800 gives 100", 0, 0, -800, 100},
                      LpCase{"z = -708: e^-z is finite, 100 e^-z is not", 0, 0, -708, 100},
                      LpCase{"bias of minus infinity", 0, 0, -INFINITY, 100}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(LpValue, FollowsItsInputsAsTheyChange) {
    double row[12] = {};
    row[0] = 1;
    Corrobane::LP model(row);
    double statistics[11] = {};
    double* inputs[11];
    for (int i = 0; i < 11; ++i) inputs[i] = &statistics[i];
    model.setInputs(inputs);
    EXPECT_DOUBLE_EQ(model.value(), 50);
    // Without another setInputs the model must see the new number through its pointer: z becomes
    // ln 3 and the result 100 / (1 + 3) = 25.
    statistics[0] = std::log(3.0);
    EXPECT_DOUBLE_EQ(model.value(), 25);
}

}  // namespace
