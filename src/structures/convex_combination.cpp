/*
 * Turns a size or a vector of starting weights into a small graph of variables and terms. Both
 * constructors check their argument, register with the environment and then pass the starting
 * values to build, which picks one of three shapes by the number of weights. The normalisation is
 * itself made of terms, so the weights follow the variables whenever the environment evaluates
 * them.
 */
#include "structures/convex_combination.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include <boost/random/uniform_real_distribution.hpp>

#include "ZORBELIB/random.h"
#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Binary operator codes the weights are made of.
constexpr int differenceCode = 0;
constexpr int quotientCode = 1;
constexpr int lessCode = 10;
constexpr int greaterCode = 12;

// Weight variables below this count as zero.
constexpr double weightThreshold = 1e-5;

// Refuses initial weights outside [0, 1] (NaN included) or not summing to 1.
void checkInitialWeights(const std::vector<double>& initial) {
    double sum = 0;
    for (double w : initial) {
        if (!(w >= 0 && w <= 1)) {
            std::cout << "convex init val -> " << w << std::endl;
            throw std::runtime_error(
                "Initialization of convex combination fails as initialization vector contains values outisde of "
                "[0,1]!\n");
        }
        sum += w;
    }
    // An empty vector sums to 0 and is refused here, so build never divides by n = 0.
    if (std::fabs(sum - 1) > 0.001) {
        std::cout << "convex init sum -> " << sum << std::endl;
        throw std::runtime_error(
            "Initialization of convex combination fails as initialization vector does not sum to 1!\n");
    }
}

// Uniform draws from [0, 1), one per weight variable.
std::vector<double> randomStarts(int n) {
    // Each draw advances the shared engine. A size of 1 takes a draw too, though build ignores it;
    // skipping it would shift every later draw.
    boost::random::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> starts(static_cast<std::size_t>(n));
    for (double& s : starts) s = uniform(Corrobane::randomEngine);
    return starts;
}

// A size that cannot make a weight is refused.
int checkedSize(int n) {
    if (n < 1) throw std::runtime_error("Initialization of convex combination fails as its size is below 1!\n");
    return n;
}

}  // namespace

// The size is checked in the initializer list, ahead of setEnv, so a refused size throws before
// the environment holds a pointer to this object.
ConvexCombination::ConvexCombination(Env* e, int n) : size(checkedSize(n)) {
    setEnv(e);
    build(randomStarts(n));
}

ConvexCombination::ConvexCombination(Env* e, const std::vector<double>& initial)
    : size(static_cast<int>(initial.size())) {
    checkInitialWeights(initial);
    setEnv(e);
    build(initial);
}

void ConvexCombination::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

void ConvexCombination::build(const std::vector<double>& starts) {
    const int n = size;
    if (n == 1) {
        weights.push_back(env->makeConstant(Value(1LL, 0)));
        return;
    }
    if (n == 2) {
        // Only starts[0] counts: {0.3, 0.7005} passes the check, yet the second weight starts at 1
        // - 0.3 = 0.7.
        TermWrapper* x = env->makeVariable(0, 0, 1, true, starts[0]);
        weights.push_back(x);
        weights.push_back(TermWrapper::makeBinary(differenceCode, env->makeConstant(Value(1LL, 0)), x));
        variables.push_back(x);
        return;
    }
    for (int i = 0; i < n; ++i) {
        TermWrapper* threshold = env->makeConstant(Value(weightThreshold, 0));
        TermWrapper* zero = env->makeConstant(Value(0LL, 0));
        TermWrapper* g = env->makeConvexWeight(n, i, starts[static_cast<std::size_t>(i)]);
        variables.push_back(g);
        TermWrapper* belowThreshold = TermWrapper::makeBinary(lessCode, g, threshold);
        thresholdedWeights.push_back(env->if_({belowThreshold, zero, g}));
    }
    // One sum serves all weights, so moving one variable can move each of them. Variables 0.2,
    // 0.000001 and 0.6 threshold to 0.2, 0 and 0.6 with sum 0.8, giving weights 0.25, 0 and 0.75.
    TermWrapper* sum = env->aggregate(Vekton::Sum, thresholdedWeights);
    TermWrapper* even = env->makeConstant(Value(1.0 / n, 0));
    TermWrapper* tolerance = env->makeConstant(Value(DataStructures::valueTolerance, 0));
    // With all variables under the threshold the sum is 0 and no quotient is usable; the weights
    // then take 1/n, which still sums to 1.
    TermWrapper* positive = TermWrapper::makeBinary(greaterCode, sum, tolerance);
    for (TermWrapper* x : thresholdedWeights)
        weights.push_back(env->if_({positive, TermWrapper::makeBinary(quotientCode, x, sum), even}));
}

}  // namespace Vekton_Impl
