#pragma once

#include <vector>

#include "core/env_object.h"

namespace Vekton_Impl {

class TermWrapper;

// n weights that are never negative and sum to 1, made of decision
// variables and ordinary terms. One weight is the constant 1; two are x and
// 1 - x over one continuous variable on [0, 1]; otherwise each weight
// variable g_i on [0, 1] is thresholded to x_i = (g_i < 1e-5 ? 0 : g_i) and
// the weights are x_i / sum(x), or 1/n each when that sum is about zero.
// The object owns only its arrays; the terms and handles it makes belong to
// the environment.
class ConvexCombination : public EnvObject {
public:
    // size weights whose variables start at uniform draws from [0, 1), in
    // construction order; a size below 1 is refused before anything is made.
    ConvexCombination(Env* env, int size);
    // Weights whose variables start at the given weights; each must lie in
    // [0, 1] and their sum within 0.001 of 1, checked before anything is made.
    ConvexCombination(Env* env, const std::vector<double>& initialWeights);
    // Stores env and appends the object to env's handle list.
    void setEnv(Env* env) override;

    int size;                                     // n, the number of weights
    std::vector<TermWrapper*> weights;            // the n weight terms
    std::vector<TermWrapper*> thresholdedWeights;  // x_i of the general form; empty for n <= 2
    std::vector<TermWrapper*> variables;          // the decision variables behind the weights

private:
    // Makes the weights with the variables starting at `starts` (n values).
    void build(const std::vector<double>& starts);
};

}  // namespace Vekton_Impl
