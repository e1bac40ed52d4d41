#pragma once

#include <cstddef>
#include <vector>

namespace Vekton_Impl {

class TermWrapper;

// The weights of a penalised objective: one weight per weighed term (each
// constraint, then the bound term where it is weighed), the mutable term
// that carries each weight into the graph, and their total, which every
// change of a weight keeps equal to the sum of the weights.
class ConstraintWeights {
public:
    // One weight of 1 for each of `weightTerms`, dropping any held before.
    void start(std::vector<TermWrapper*> weightTerms);
    // One more weight, carried by `term`.
    void add(double weight, TermWrapper* term);
    // Where the total exceeds five times `constraints`, pulls every weight
    // towards the mean; then multiplies by `growth` the weight of each of
    // the first `constraints` terms for which violated(c) holds.
    template <class Violated>
    void grow(double growth, std::size_t constraints, Violated violated) {
        if (sum > 5 * static_cast<double>(constraints)) {
            const double share = sum / (16 * (static_cast<double>(weights.size()) + 1));
            for (double& w : weights) w = 3 * w / 16 + share;
        }
        for (std::size_t c = 0; c < constraints; ++c)
            if (violated(c)) weights[c] *= growth;
        resum();
    }
    // Halves every weight.
    void halve();
    // Sets every weight back to 1.
    void reset();

    // The weights, by weighed term.
    const std::vector<double>& values() const { return weights; }
    // The term carrying each weight, by weighed term.
    const std::vector<TermWrapper*>& carriers() const { return terms; }
    // The sum of the weights.
    double total() const { return sum; }

private:
    // Sets the total to the sum of the weights.
    void resum();

    std::vector<double> weights;
    std::vector<TermWrapper*> terms;
    double sum = 0;
};

}  // namespace Vekton_Impl
