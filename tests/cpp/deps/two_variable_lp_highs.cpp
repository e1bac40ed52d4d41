/*
 * Loads a small linear program into HiGHS, runs it and copies out the optimum, writing the outputs
 * only once optimality is confirmed.
 */
#include "deps/two_variable_lp.h"

#include <Highs.h>

// max x + y  s.t.  x + 2y <= 4,  3x + y <= 6,  x, y >= 0
bool solveTwoVariableLp(double solution[2], double* objective) {
    Highs highs;
    highs.setOptionValue("output_flag", false);
    HighsLp lp;
    lp.num_col_ = 2;
    lp.num_row_ = 2;
    lp.sense_ = ObjSense::kMaximize;
    lp.col_cost_ = {1.0, 1.0};
    lp.col_lower_ = {0.0, 0.0};
    lp.col_upper_ = {kHighsInf, kHighsInf};
    lp.row_lower_ = {-kHighsInf, -kHighsInf};
    lp.row_upper_ = {4.0, 6.0};
    // Row i owns the entries from start_[i] up to start_[i + 1], so row 1 takes positions 2 and 3:
    // 3x + 1y.
    lp.a_matrix_.format_ = MatrixFormat::kRowwise;
    lp.a_matrix_.start_ = {0, 2, 4};
    lp.a_matrix_.index_ = {0, 1, 0, 1};
    lp.a_matrix_.value_ = {1.0, 2.0, 3.0, 1.0};
    // A warning status also counts as failure here.
    if (highs.passModel(lp) != HighsStatus::kOk) return false;
    if (highs.run() != HighsStatus::kOk) return false;
    if (highs.getModelStatus() != HighsModelStatus::kOptimal) return false;
    solution[0] = highs.getSolution().col_value[0];
    solution[1] = highs.getSolution().col_value[1];
    *objective = highs.getInfo().objective_function_value;
    return true;
}
