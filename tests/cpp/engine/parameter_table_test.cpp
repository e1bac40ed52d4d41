/*
 * Checks how an Env stores and converts a table of 15 rows, each with 11 weights and one bias. A
 * bias b stands for the probability p = 1 / (1 + e^b), so b = log(1/p - 1) and a larger bias means
 * a smaller probability. The tests fill the table from a single probability, a list of default
 * probabilities, a numeric list or a text file, then read it directly, as scores or through the
 * models. The list and the file encode the bias differently, so the same number means different
 * things in them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/env.h"
#include "ZORBELIB/learned_parameters.h"

namespace {

using Vekton_Impl::Env;

constexpr int kRows = 15;
constexpr int kRowLength = 12;
// 15 rows of 12 numbers. The longer list form appends 11 scales, one for each weight column, which
// makes 191.
constexpr int kTable = 180;

// The bias follows the 11 weights of its row, so row 9 has it at index 9 * 12 + 11 = 119.
double bias(const Env& env, int row) { return env.parameterTable[row * kRowLength + 11]; }

// Returns a copy, so a snapshot taken before a call still holds the old numbers after it.
std::vector<double> table(const Env& env) { return env.parameterTable; }

// Another exception type is not caught here and fails the calling test by itself.
void expectStructureError(const std::function<void()>& call) {
    try {
        call();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error in Parameter Structure!\n");
    }
}

// The score is -250 * log10(p), rounded and capped at 1000: p = 0.15 gives 205.98, so 206.
struct DefaultRow {
    int row;
    double bias;
    double score;
};

TEST(ParameterTable, DefaultTableHasZeroWeightsAndLogitBiases) {
    Env env(false);
    EXPECT_EQ(env.parameterCount, kTable);
    const DefaultRow rows[] = {{0, std::log(1 / 0.15 - 1), 206},
                               {1, -100, 0},
                               {2, -100, 0},
                               {3, std::log(9.0), 250},
                               {4, std::log(9.0), 250},
                               {5, 100, 1000},
                               {6, std::log(1 / 0.15 - 1), 206},
                               {7, 0, 75},
                               {8, std::log(1 / 0.15 - 1), 206},
                               {9, std::log(3.0), 151},
                               {10, -100, 0},
                               {11, std::log(9.0), 250},
                               {12, std::log(999.0), 750},
                               {13, std::log(99.0), 500},
                               {14, std::log(4.0), 175}};
    // The expected text has six significant digits, so a precision left on std::cout by other code
    // would break the comparison.
    const std::streamsize precision = std::cout.precision(6);  // the stream's default
    // getParameters prints while it builds its result. The zero weights are left out of the text;
    // each bias appears as index:score(bias,probability).
    testing::internal::CaptureStdout();
    const std::vector<double> scores = env.getParameters();
    const std::string printed = testing::internal::GetCapturedStdout();
    std::cout.precision(precision);
    ASSERT_EQ(scores.size(), static_cast<std::size_t>(kTable));
    for (const DefaultRow& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_NEAR(bias(env, r.row), r.bias, 1e-12);
        EXPECT_EQ(scores[r.row * kRowLength + 11], r.score);
        for (int j = 0; j < 11; ++j) {
            EXPECT_EQ(env.parameterTable[r.row * kRowLength + j], 0);
            EXPECT_EQ(scores[r.row * kRowLength + j], 0);
        }
    }
    EXPECT_EQ(printed,
              "11:206(1.7346,0.15) 23:0(-100,1) 35:0(-100,1) 47:250(2.19722,0.1) 59:250(2.19722,0.1) "
              "71:1000(100,3.72008e-44) 83:206(1.7346,0.15) 95:75(0,0.5) 107:206(1.7346,0.15) "
              "119:151(1.09861,0.25) 131:0(-100,1) 143:250(2.19722,0.1) 155:750(6.90675,0.001) "
              "167:500(4.59512,0.01) 179:175(1.38629,0.2) \n");
}

// The plain formula would give about -20.7 for 1 - 1e-9 and 20.7 for 1e-9, but probabilities this
// close to the ends are stored as -100 and 100.
TEST(ParameterTable, ProbabilitySetterClampsNearZeroAndOne) {
    Env env(false);
    struct Case {
        double p;
        double bias;
    } cases[] = {{1 - 1e-9, -100}, {1e-9, 100}, {0.2, std::log(4.0)}, {0.5, 0}};
    for (const Case& c : cases) {
        env.setParameterProbability(c.p, 8);
        EXPECT_NEAR(bias(env, 8), c.bias, 1e-12) << c.p;
    }
    // Setting row 8 must not touch its neighbour, which keeps its default probability of 0.25.
    EXPECT_NEAR(bias(env, 9), std::log(3.0), 1e-12);
}

TEST(ParameterTable, ListOfZeroValuesRestoresDefaults) {
    Env env(false);
    const std::vector<double> defaults = table(env);
    std::vector<double> values(kTable, 7.0);
    // A list of exactly 180 numbers is stored as given: the biases are not read as scores and
    // nothing is scaled.
    env.setParameters(kTable, values.data());
    EXPECT_EQ(table(env), values);
    // A count of 0 asks for the defaults, so no array is needed.
    env.setParameters(0, nullptr);
    EXPECT_EQ(table(env), defaults);
}

TEST(ParameterTable, ListOfScoresAndScalesInThousandths) {
    Env env(false);
    // With 191 numbers the biases are read as scores and each weight is multiplied by its column's
    // scale divided by 1000.
    std::vector<double> values(kTable + 11, 0.0);
    for (int r = 0; r < kRows; ++r) {
        for (int j = 0; j < 11; ++j) values[r * kRowLength + j] = r + j;
        values[r * kRowLength + 11] = 250;  // score 250 is probability 0.1
    }
    values[11] = 0;  // score 0 is probability 1
    for (int j = 0; j < 11; ++j) values[kTable + j] = 500;
    env.setParameters(kTable + 11, values.data());
    // The list form does not clamp: probability 1 gives log(1/1 - 1) = log(0), which is minus
    // infinity and not the -100 of the probability setter.
    EXPECT_EQ(bias(env, 0), -std::numeric_limits<double>::infinity());
    for (int r = 1; r < kRows; ++r) EXPECT_NEAR(bias(env, r), std::log(9.0), 1e-9) << r;
    // Row 2, column 3 was given as 5, and the scale 500 halves it to 2.5.
    EXPECT_DOUBLE_EQ(env.parameterTable[2 * kRowLength + 3], (2 + 3) * 0.5);
}

TEST(ParameterTable, ScoresReadBackRestoreDefaultsUpToClamping) {
    Env env(false);
    const std::vector<double> defaults = table(env);
    testing::internal::CaptureStdout();
    std::vector<double> values = env.getParameters();
    testing::internal::GetCapturedStdout();
    // The 11 added scales of 1000 multiply the weights by 1 and select the list form that reads
    // scores.
    values.resize(kTable + 11, 1000.0);
    env.setParameters(kTable + 11, values.data());
    // Scores are whole numbers, so the way back is inexact: p = 0.25 becomes 151, which reads as
    // 0.2489 and shifts the bias by about 0.006. Rows with score 0 are left out because they come
    // back as minus infinity.
    for (int r : {0, 3, 7, 9, 12, 13, 14}) EXPECT_NEAR(bias(env, r), defaults[r * kRowLength + 11], 0.01) << r;
    EXPECT_NEAR(bias(env, 5), std::log(9999.0), 1e-9);  // score clamped at 1000
}

TEST(ParameterTable, ListOfAnotherLengthIsRefusedAndChangesNothing) {
    Env env(false);
    // Moves the table away from its defaults, so a refused call that restored the defaults would
    // be noticed.
    env.setParameterProbability(0.3, 4);
    const std::vector<double> before = table(env);
    std::vector<double> values(200, 1.0);
    // These lengths include the direct neighbours of the two accepted ones, 180 and 191. The array
    // holds 200 numbers, so each count stays within it.
    for (int n : {1, 15, 179, 181, 190, 192}) {
        expectStructureError([&] { env.setParameters(n, values.data()); });
        EXPECT_EQ(table(env), before) << n;
    }
}

TEST(ParameterTable, DefaultProbabilitiesNeedFifteenValues) {
    Env env(false);
    const std::vector<double> before = table(env);
    expectStructureError([&] { env.setDefaultParameters(std::vector<double>(14, 0.5)); });
    EXPECT_EQ(table(env), before);
    // A sixteenth value is accepted, and the rows still take the value at their own index.
    std::vector<double> probabilities(16, 0.5);
    probabilities[3] = 0.2;
    env.setDefaultParameters(probabilities);
    EXPECT_NEAR(bias(env, 3), std::log(4.0), 1e-12);
    EXPECT_EQ(bias(env, 14), 0);
}

TEST(ParameterTable, ModelsYieldTheRowProbabilities) {
    Env env(false);
    env.createParameterModels();
    // With all statistics at zero the weights add nothing, so each model yields 100 / (1 +
    // e^bias), a percentage. Row 3 has bias log(9) and gives 100 / 10 = 10.
    double statistics[11] = {};
    double* inputs[11];
    for (int j = 0; j < 11; ++j) inputs[j] = &statistics[j];
    const double expected[kRows] = {15, 100, 100, 10, 10, 0, 15, 50, 15, 25, 100, 10, 0.1, 1, 20};
    for (int r = 0; r < kRows; ++r) {
        env.parameterModels[r]->setInputs(inputs);
        EXPECT_NEAR(env.parameterModels[r]->value(), expected[r], 1e-9) << r;
    }
    env.deleteParameterModels();
    // Deleting also clears the pointers, so a deleted model can be told from a live one.
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(env.parameterModels[r], nullptr);
}

TEST(ParameterTable, ScoreZeroGivesAModelOfCertainty) {
    // A score of 0 makes the bias minus infinity; with weighted, changing
    // statistics the row still yields exactly 100, never NaN.
    Env env(false);
    // Weights of 1 with scales of 1000 stay 1, so the statistics really enter the result.
    std::vector<double> values(kTable + 11, 1.0);
    for (int r = 0; r < kRows; ++r) values[r * kRowLength + 11] = r == 4 ? 0 : 250;
    for (int j = 0; j < 11; ++j) values[kTable + j] = 1000;
    env.setParameters(kTable + 11, values.data());
    ASSERT_EQ(bias(env, 4), -std::numeric_limits<double>::infinity());
    env.createParameterModels();
    double statistics[11] = {};
    double* inputs[11];
    for (int j = 0; j < 11; ++j) inputs[j] = &statistics[j];
    env.parameterModels[4]->setInputs(inputs);
    // At 1e300 the eleven weighted statistics add up to 1.1e301, which is still finite, so adding
    // minus infinity stays minus infinity.
    for (double statistic : {0.0, 0.5, 1.0, 1e300}) {
        for (double& s : statistics) s = statistic;
        EXPECT_EQ(env.parameterModels[4]->value(), 100) << statistic;
    }
    env.deleteParameterModels();
}

// Gives each test its own folder, named after the process and the test so that parallel runs do
// not share files, and removes it afterwards.
class ParameterFile : public testing::Test {
 protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("zentrivox_parameters_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string& text) {
        const std::string path = (folder / "parameters.txt").string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. A second call in the same test replaces the file.
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path folder;
};

// 15 rows "w0,...,w10,bias" then 11 scales, spread over lines as given.
std::string fileText(int scale, const std::string& rowBias, const std::string& lineEnd) {
    std::string text;
    for (int r = 0; r < kRows; ++r) {
        // The weights run from -5 to 5, so both signs and zero are parsed.
        for (int j = 0; j < 11; ++j) text += std::to_string(j - 5) + ",";
        text += rowBias + lineEnd;
    }
    for (int j = 0; j < 11; ++j) text += std::to_string(scale) + (j < 10 ? "," : "\n");
    return text;
}

TEST_F(ParameterFile, ProbabilitiesInThousandthsAndScalesInTenths) {
    Env env(false);
    // In a file the bias is a probability in thousandths, with the ends clamped: 200 is 0.2, 1000
    // gives -100 and 0 gives 100. A leading blank, a plus sign and trailing letters do not spoil a
    // number, and rows may share one line.
    struct Case {
        std::string rowBias;
        std::string lineEnd;
        double bias;
    } cases[] = {{"200", ",\n", std::log(4.0)},
                 {" +500", ",", 0},
                 {"1000", ",\n", -100},
                 {"0", ",\n", 100},
                 {"250xyz", ",\n", std::log(3.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowBias);
        env.setParameters(write(fileText(20, c.rowBias, c.lineEnd)));
        for (int r = 0; r < kRows; ++r) {
            EXPECT_NEAR(bias(env, r), c.bias, 1e-12);
            // A file scale counts tenths, so 20 doubles the weights.
            for (int j = 0; j < 11; ++j) EXPECT_DOUBLE_EQ(env.parameterTable[r * kRowLength + j], (j - 5) * 2.0);
        }
    }
}

TEST_F(ParameterFile, EmptyPiecesCountAsZeroAndExtraNumbersAreIgnored) {
    Env env(false);
    // Row 0 starts with an empty piece; 7 extra numbers follow the scales.
    std::string text = "," + fileText(10, "100", ",\n").substr(3) + "9,9,9,9,9,9,9\n";
    env.setParameters(write(text));
    EXPECT_EQ(env.parameterTable[0], 0);
    // Cutting "-5," and putting a comma in front leaves the other numbers in their places: -4 is
    // still the second weight, and scale 10 means a factor of 1.
    EXPECT_EQ(env.parameterTable[1], -4);
    EXPECT_NEAR(bias(env, 0), std::log(9.0), 1e-12);
}

TEST_F(ParameterFile, ShortOrMissingFileLeavesTableUnchanged) {
    Env env(false);
    env.setParameterProbability(0.3, 2);
    const std::vector<double> before = table(env);
    std::string shortText = fileText(10, "100", ",\n");
    shortText = shortText.substr(0, shortText.rfind(',')) + "\n";  // 190 numbers
    env.setParameters(write(shortText));
    EXPECT_EQ(table(env), before);
    // A file that cannot be opened is ignored without an exception, unlike a list of the wrong
    // length.
    env.setParameters((folder / "missing.txt").string());
    EXPECT_EQ(table(env), before);
}

}  // namespace
