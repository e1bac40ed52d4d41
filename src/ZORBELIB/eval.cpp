/*
 * Supplies default behaviour for the evaluator's optional operations, reporting one constraint, no
 * permutations and no report values; scoring is left to derived classes.
 */
#include "ZORBELIB/eval.h"

namespace Corrobane {

Eval::~Eval() = default;

double Eval::evaluateMove(int variable, double value, int variable2, double value2, bool, bool) {
    // This score is dropped; the one returned comes from the call on variable. With equal indices,
    // value2 goes unused.
    if (variable2 != variable) unsupportedOp198(variable2, value2);
    return unsupportedOp198(variable, value);
}

std::int64_t Eval::numberOfConstraints() { return 1; }

std::vector<int> Eval::permutationSizes() { return {}; }

void Eval::readPermutations(int*[], int*[]) {}

int Eval::setPermutationPair(double first[], double second[], int index, double value) {
    first[index] = value;
    second[index] = value;
    return -1;
}

int Eval::setValueAt(double values[], int index, double value) {
    values[index] = value;
    return -1;
}

void Eval::unsupportedOp141() {}

bool Eval::permutationsValid(const double[]) { return true; }

void Eval::printReport(std::vector<double>) {}

void Eval::reportValues(bool, std::vector<double>& values) { values.clear(); }

std::vector<double> Eval::reportValues() {
    std::vector<double> values;
    // Dispatches virtually, so overriding the two-argument form serves this one too.
    reportValues(false, values);
    return values;
}

}  // namespace Corrobane
