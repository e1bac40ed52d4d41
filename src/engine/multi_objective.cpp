#include <cmath>
#include <stdexcept>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/term.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton_Impl {

namespace {

// Opcodes of the operator tables used by the utility shaping.
constexpr int negation = 0, squareRoot = 13, logarithm = 2, atLeastZero = 5;
constexpr int difference = 0, quotient = 1, less = 10, lessEqual = 11;
constexpr int sumOfTwo = 0, productOfTwo = 1;

}  // namespace

double Env::multiObjective(const std::vector<TermWrapper*>& objectives, std::vector<double> fair,
                           std::vector<double> excellent, const std::vector<bool>& directionMax, double timeLimit)
{
    const std::size_t n = objectives.size();
    if (n == 0 || fair.size() != n || excellent.size() != n || directionMax.size() != n)
        throw std::runtime_error(
            "Multi-objective optimization input vectors differ in size.\nPlease make sure all vectors are of the same "
            "size\n");
    // Every objective is checked before the first term is built, so a refused
    // call leaves the environment as it was.
    for (std::size_t i = 0; i < n; ++i) {
        if (objectives[i]->varies())
            throw std::runtime_error(
                "Multi-objective optimization target fluctuates with each detting of stochastic data.\nPlease use a "
                "scenario aggregator\n");
        // A target that is no number, or infinite, would make every utility NaN.
        if (!std::isfinite(fair[i]) || !std::isfinite(excellent[i]))
            throw std::runtime_error(
                "Multi-objective optimization targets must be finite numbers.\nPlease make sure that your targets "
                "for 'fair' and 'excellent' performance are correct\n");
        if (!directionMax[i]) {
            fair[i] = -fair[i];
            excellent[i] = -excellent[i];
        }
        if (excellent[i] <= fair[i] + DataStructures::valueTolerance)
            throw std::runtime_error(
                "Multi-objective optimization quality range is inverted or too small.\nPlease make sure that your "
                "targets for 'fair' and 'excellent' performance are correct\n");
    }

    // The utility terms serve this one solve: they are retired when it ends,
    // however it ends, so that later moves and solves no longer evaluate them.
    struct UtilityRetirement {
        Env& env;
        std::size_t first, last;
        ~UtilityRetirement() {
            for (std::size_t k = first; k < last; ++k)
                if (auto* handle = dynamic_cast<TermWrapper*>(env.wrappers[k])) env.retire(handle);
        }
    } retirement{*this, wrappers.size(), wrappers.size()};

    using DataStructures::Value;
    TermWrapper* ten = makeConstant(Value(10LL, 0));
    TermWrapper* five = makeConstant(Value(5LL, 0));
    TermWrapper* one = makeConstant(Value(1LL, 0));
    TermWrapper* zero = makeConstant(Value(0LL, 0));
    TermWrapper* cap = makeConstant(Value(2.5, 0));
    TermWrapper* share = makeConstant(Value(1.0 / static_cast<double>(n), 0));

    std::vector<TermWrapper*> utilities, qualities;
    for (std::size_t i = 0; i < n; ++i) {
        TermWrapper* goal = directionMax[i] ? objectives[i] : TermWrapper::makeUnary(negation, objectives[i]);
        // x: 0 at the fair value, 1 at the excellent one.
        TermWrapper* x = TermWrapper::makeBinary(
            quotient, TermWrapper::makeBinary(difference, goal, makeConstant(Value(fair[i], 0))),
            makeConstant(Value(excellent[i] - fair[i], 0)));
        // Below fair: 10 x sqrt(1 - x) - 5, falling steeply from -5.
        TermWrapper* belowFair = TermWrapper::makeBinary(
            difference,
            TermWrapper::makeAggregate(
                productOfTwo, TermWrapper::makeAggregate(productOfTwo, ten, x),
                TermWrapper::makeUnary(squareRoot, TermWrapper::makeBinary(difference, one, x))),
            five);
        // Between fair and excellent: sqrt(x) / n.
        TermWrapper* inRange = TermWrapper::makeAggregate(
            productOfTwo, TermWrapper::makeUnary(squareRoot, TermWrapper::makeUnary(atLeastZero, x)), share);
        // Beyond excellent: min(2.5, 1 + log(x) / 10) / n.
        TermWrapper* beyond = TermWrapper::makeAggregate(
            productOfTwo,
            aggregate(Vekton::AggregatorType::Min,
                      {cap, TermWrapper::makeAggregate(
                                sumOfTwo, one,
                                TermWrapper::makeBinary(quotient, TermWrapper::makeUnary(logarithm, x), ten))}),
            share);
        TermWrapper* upper = if_({TermWrapper::makeBinary(lessEqual, x, one), inRange, beyond});
        utilities.push_back(if_({TermWrapper::makeBinary(less, x, zero), belowFair, upper}));
        qualities.push_back(x);
    }
    objective = TermWrapper::makeAggregate(
        productOfTwo, makeConstant(Value(500LL, 0)),
        TermWrapper::makeAggregate(sumOfTwo, aggregate(Vekton::AggregatorType::Sum, utilities),
                                   aggregate(Vekton::AggregatorType::Min, qualities)));
    retirement.last = wrappers.size();
    return optimize(timeLimit, Value(1000LL, 0), true);
}

}  // namespace Vekton_Impl
