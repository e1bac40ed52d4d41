#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Corrobane {
class LP;
}

namespace Vekton_Impl {

// The search parameter table: 15 rows of 11 weights and a bias, one row per
// learned parameter of the local search, and the learned parameter models a
// solve makes from it, which exist between createParameterModels and
// deleteParameterModels only.
class ParameterTable {
public:
    // The default probability of each of the 15 rows, in row order.
    static const std::vector<double>& defaultParameterProbabilities();
    // Fills the table from 15 row probabilities (weights 0); refuses fewer
    // than 15 values or a NaN without changing the table.
    void setDefaultParameters(const std::vector<double>& probabilities);
    // Sets the bias of one row to the logit of p; its weights stay.
    void setParameterProbability(double p, int row);
    // Sets the bias of each (row, p) as above; refuses a list holding a NaN p
    // before changing any row.
    void setParameterProbabilities(const std::vector<std::pair<int, double>>& rows);
    // Sets the table from 0 (the defaults), 180 (the raw table) or 191 values
    // (the raw table with scores as biases, then 11 weight scales in thousandths).
    void setParameters(int count, const double values[]);
    // Reads the table from a parameter file; an unreadable file or one with
    // fewer than 191 numbers leaves the table unchanged.
    void setParameters(const std::string& path);
    // The table as scores (bias entries) and zeros (weights); prints each row's score.
    std::vector<double> getParameters() const;
    // Makes the 15 learned parameter models of a solve from the table.
    void createParameterModels();
    // Deletes the models of a solve.
    void deleteParameterModels();

    std::array<Corrobane::LP*, 15> parameterModels{};  // learned parameters, owned during a solve only
    std::vector<double> parameterTable;                 // 15 rows of 11 weights and a bias
    int parameterCount = 180;                           // number of table entries
};

}  // namespace Vekton_Impl
