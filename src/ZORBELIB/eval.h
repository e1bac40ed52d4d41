#pragma once

#include <cstdint>
#include <vector>

namespace Corrobane {

// The evaluator the local search works through: it sets decision variables
// (addressed by their position in the environment's variable order), scores
// whole assignments or moves of one or two variables, and reads the
// objective, the infeasibility and single variables. `sampled` asks for the
// currently sampled futures of a stochastic model, otherwise for all of them.
// The order of the virtual operations is fixed; do not reorder them.
class Eval {
public:
    // Frees nothing.
    virtual ~Eval();

    // Scores a move of one variable.
    virtual double unsupportedOp198(int variable, double value) = 0;
    // Sets variable2 to value2 (when >= 0), then variable to value, and scores the result.
    virtual double evaluateMove(int variable, double value, int variable2, double value2,
                                bool sampled, bool checkUndefined);
    // Sets every variable from values and scores the assignment.
    virtual double evaluateSolution(const double values[], bool sampled, bool checkUndefined) = 0;
    // Sets one variable without evaluating anything.
    virtual void setVariable(int variable, double value) = 0;
    // Draws a new sample of futures.
    virtual void resampleFutures() = 0;
    // Scores a whole assignment.
    virtual double unsupportedOp105(const double values[]) = 0;
    // Checks that a stored evaluation can be trusted.
    virtual bool safeEvalcheck() = 0;
    // Unused operation.
    virtual void unsupportedOp101() = 0;
    // Number of posted constraints.
    virtual std::int64_t numberOfConstraints();
    // Size of every permutation, in permutation order.
    virtual std::vector<int> permutationSizes();
    // Writes, per permutation, the position of each element and the element at each position.
    virtual void readPermutations(int* positions[], int* elements[]);
    // Writes value at index into both arrays.
    virtual int setPermutationPair(double first[], double second[], int index, double value);
    // Writes value at index.
    virtual int setValueAt(double values[], int index, double value);
    // Unused operation.
    virtual void unsupportedOp141();
    // True when the position values of every permutation are distinct.
    virtual bool permutationsValid(const double values[]);
    // Prints the reported terms' values after a progress line.
    virtual void printReport(std::vector<double> values);
    // Writes the current values of the reported terms into values, sized to
    // their number: on the sampled futures when sampled, else over all of them.
    virtual void reportValues(bool sampled, std::vector<double>& values);
    // The current values of the reported terms over all futures.
    std::vector<double> reportValues();
    // Value of the objective.
    virtual double objectiveValue(bool sampled) = 0;
    // Current value of one variable.
    virtual double variableValue(int variable) = 0;
    // True when the objective is maximised.
    virtual bool isMaximizing() = 0;
    // True while the search looks for a feasible assignment.
    virtual bool inFeasibilityPhase() = 0;
    // Total constraint violation, 0 below one thousandth.
    virtual double infeasibilityValue(bool sampled) = 0;
    // Removes categorical values whose removal conditions hold.
    virtual void applyCategoricalRemovals() = 0;
    // Unused operation.
    virtual void unsupportedOp197() = 0;
    // Scores an assignment by the penalised objective.
    virtual double evaluateAssignment(const double values[], bool checkUndefined) = 0;
    // Raises the weights of violated constraints.
    virtual void updatePenaltyWeights() = 0;
    // Writes the penalty weights into their terms.
    virtual void applyPenaltyWeights() = 0;
    // Adds the objective bound to the penalised objective.
    virtual void addBoundPenalty() = 0;
    // Rebuilds the penalised objective; false without constraints.
    virtual bool rebuildPenaltyTerms() = 0;
    // Halves every penalty weight.
    virtual void halvePenaltyWeights() = 0;
    // True when a bound penalty is in use.
    virtual bool hasBoundPenalty() = 0;
    // Sets every penalty weight back to 1.
    virtual void resetPenaltyWeights() = 0;
    // True when the model has random data over sampled futures.
    virtual bool isStochastic() = 0;
    // Chooses the variables of the next batch of moves; the list is the
    // evaluator's and stays valid until the next call.
    virtual const std::vector<int>& selectMoveVariables(int nGuided, int nRandom, bool fromMain) = 0;
};

}  // namespace Corrobane
