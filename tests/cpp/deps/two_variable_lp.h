#pragma once

// Solves a fixed two-variable LP with the Highs class; false when HiGHS fails.
bool solveTwoVariableLp(double solution[2], double* objective);
