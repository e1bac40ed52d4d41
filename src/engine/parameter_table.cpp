// The search parameter table: 15 rows of 11 weights and a bias, one row per
// learned parameter of the local search. A row with all weights 0 yields the
// constant 100 p where bias = log(1/p - 1).
#include "engine/parameter_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/learned_parameters.h"
#include "ZORBELIB/split_string.h"

namespace Vekton_Impl {

namespace {

constexpr int rowCount = 15;
constexpr int rowLength = 12;
constexpr int weightCount = 11;
constexpr int tableSize = rowCount * rowLength;
constexpr int scaledListSize = tableSize + weightCount;
constexpr int biasColumn = rowLength - 1;

const char* const parameterStructureError = "Error in Parameter Structure!\n";

// The bias that makes a row with zero weights yield 100 p.
double logit(double p) {
    if (p < 1e-8) return 100;
    if (p > 1 - 1e-8) return -100;
    return std::log(1 / p - 1);
}

// Reads one comma-separated piece of a parameter file: leading white space
// and a sign are allowed, reading stops at the first other character, and a
// piece without digits reads as 0.
double readInteger(const std::string& piece) {
    return static_cast<double>(std::strtoll(piece.c_str(), nullptr, 10));
}

// True when every learned parameter made from the table yields a number:
// finite weights (the search's statistics start at 0, and an infinite weight
// times 0 is NaN) and biases that are not NaN (an infinite bias is a
// probability of 0 or 1).
bool usableTable(const std::vector<double>& table) {
    for (int i = 0; i < tableSize; ++i) {
        const double entry = table[i];
        if (i % rowLength == biasColumn ? std::isnan(entry) : !std::isfinite(entry)) return false;
    }
    return true;
}

}  // namespace

const std::vector<double>& ParameterTable::defaultParameterProbabilities() {
    static const std::vector<double> probabilities = {
        0.15, 1, 1, 0.1, 0.1, 0, 0.15, 0.5, 0.15, 0.25, 1, 0.1, 0.001, 0.01, 0.2};
    return probabilities;
}

void ParameterTable::setDefaultParameters(const std::vector<double>& probabilities) {
    if (probabilities.size() < rowCount ||
            std::any_of(probabilities.begin(), probabilities.begin() + rowCount, [](double p) { return std::isnan(p); }))
        throw std::runtime_error(parameterStructureError);
    parameterCount = tableSize;
    parameterTable.assign(tableSize, 0.0);
    for (int r = 0; r < rowCount; ++r)
        parameterTable[r * rowLength + biasColumn] = logit(probabilities[r]);
}

void ParameterTable::setParameterProbability(double p, int row) { setParameterProbabilities({{row, p}}); }

void ParameterTable::setParameterProbabilities(const std::vector<std::pair<int, double>>& rows) {
    for (const auto& [row, p] : rows)
        if (std::isnan(p)) throw std::runtime_error(parameterStructureError);
    for (const auto& [row, p] : rows) parameterTable[row * rowLength + biasColumn] = logit(p);
}

void ParameterTable::setParameters(int count, const double values[]) {
    if (count != 0 && count != tableSize && count != scaledListSize)
        throw std::runtime_error(parameterStructureError);
    parameterCount = tableSize;
    if (count == 0) {
        setDefaultParameters(defaultParameterProbabilities());
        return;
    }
    std::vector<double> table(values, values + tableSize);
    if (count == scaledListSize) {
        // Scales in thousandths; the bias column holds scores: p = 10^(-s/250).
        for (int r = 0; r < rowCount; ++r) {
            double* row = table.data() + r * rowLength;
            for (int j = 0; j < weightCount; ++j) row[j] *= values[tableSize + j] * 0.001;
            const double p = std::pow(10.0, -row[biasColumn] / 250);
            row[biasColumn] = std::log(1 / p - 1);
        }
    }
    // A negative score has no probability (p > 1): refused like a NaN.
    if (!usableTable(table)) throw std::runtime_error(parameterStructureError);
    parameterTable = std::move(table);
}

void ParameterTable::setParameters(const std::string& path) {
    parameterCount = tableSize;
    std::ifstream file(path);
    std::vector<double> numbers;
    std::string line;
    while (numbers.size() < scaledListSize && std::getline(file, line)) {
        std::vector<std::string> pieces;
        Corrobane::splitString(line, ',', pieces);
        for (const std::string& piece : pieces) {
            if (numbers.size() == scaledListSize) break;
            numbers.push_back(readInteger(piece));
        }
    }
    // An unreadable or short file leaves the table as it was.
    if (numbers.size() < scaledListSize) return;
    parameterTable.resize(tableSize);
    // Scales in tenths; the bias column holds probabilities in thousandths.
    for (int r = 0; r < rowCount; ++r) {
        double* row = parameterTable.data() + r * rowLength;
        const double* given = numbers.data() + r * rowLength;
        for (int j = 0; j < weightCount; ++j) row[j] = given[j] * numbers[tableSize + j] * 0.1;
        row[biasColumn] = logit(given[biasColumn] * 0.001);
    }
}

std::vector<double> ParameterTable::getParameters() const {
    std::vector<double> scores(tableSize, 0.0);
    for (int i = biasColumn; i < tableSize; i += rowLength) {
        const double bias = parameterTable[i];
        const double p = 1 / (std::exp(bias) + 1);
        double score = std::round(std::log(p) * (-250 / std::log(10.0)));
        if (!(score > 0)) score = 0;  // also catches NaN and -0
        if (score > 1000) score = 1000;
        scores[i] = score;
        std::cout << i << ":" << score << "(" << bias << "," << p << ")" << " " << std::flush;
    }
    std::cout << "\n" << std::flush;
    return scores;
}

void ParameterTable::createParameterModels() {
    for (int r = 0; r < rowCount; ++r)
        parameterModels[r] = new Corrobane::LP(parameterTable.data() + r * rowLength);
}

void ParameterTable::deleteParameterModels() {
    for (int r = 0; r < rowCount; ++r) {
        delete parameterModels[r];
        parameterModels[r] = nullptr;
    }
}

}  // namespace Vekton_Impl
