#pragma once

#include <array>

namespace Corrobane {

// A number the local search asks for at a decision point, computed from the
// search's live statistics.
class LearnParam {
public:
    // Frees the model, not the statistics it reads.
    virtual ~LearnParam();
    // Binds the model to its inputs (an array of pointers, copied).
    virtual void setInputs(double* const inputs[]) = 0;
    // The model's current value.
    virtual double value() const = 0;
};

// Logistic model of eleven statistics: value = 100 / (1 + e^z) with
// z = bias + sum of weight_i * input_i, a percentage from 0 to 100 that
// falls as z grows. The doubles behind the inputs belong to the search.
class LP : public LearnParam {
public:
    static constexpr int inputCount = 11;

    // Copies 11 weights followed by the bias.
    explicit LP(const double weightsAndBias[inputCount + 1]);
    // Copies the 11 input pointers.
    void setInputs(double* const inputs[]) override;
    // The percentage for the current input values.
    double value() const override;

    // Weights of inputs 0 to 10, then the bias.
    std::array<double, inputCount + 1> weights{};
    // Where each input's current value lives.
    std::array<const double*, inputCount> inputs{};
};

}  // namespace Corrobane
