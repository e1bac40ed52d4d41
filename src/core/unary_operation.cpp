/*
 * Maps each unary opcode to a function from Value to Value through a table indexed by opcode, with
 * isUnaryOpcode as its range test. Logarithm, square root, the normal CDF and probit keep the
 * input's undefined flag inside their domain; outside it they set the flag and return a substitute
 * number.
 */
#include "core/unary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/normal.hpp>

#include "core/integer_conversion.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

using UnaryFunction = Value (*)(const Value&);

// A double computed from toDouble(x), keeping x's flag.
template <double (*F)(double)>
Value realOf(const Value& x) {
    return Value(F(x.toDouble()), x.undefined);
}

// A `long long` computed from toDouble(x); non-finite or out-of-range results
// are undefined instead of an invalid conversion.
template <double (*F)(double)>
Value integerOf(const Value& x) {
    return integerValue(F(x.toDouble()), x.undefined);
}

double realCeil(double x) { return std::ceil(x); }
double realFloor(double x) { return std::floor(x); }
double realRound(double x) { return std::round(x); }
double realTrunc(double x) { return std::trunc(x); }
double realExp(double x) { return std::exp(x); }
double realSin(double x) { return std::sin(x); }
double realCos(double x) { return std::cos(x); }

Value negation(const Value& x) { return DataStructures::negate(x); }
Value absolute(const Value& x) { return DataStructures::abs(x); }
Value squared(const Value& x) { return DataStructures::square(x); }

Value logarithm(const Value& x) {
    const double d = x.toDouble();
    // Inputs below 1e-7, zero and negatives included, give -1e8 marked undefined; 1e-7 itself
    // still gives its logarithm, about -16.1.
    if (d < 1e-7) return Value(-1.0 / 1e-8, 1);
    return Value(std::log(d), x.undefined);
}

Value minZero(const Value& x) {
    // Doubles and integers take separate paths, so an integer input stays a long long and is not
    // rounded through double.
    if (x.isDouble()) return Value(x.toDouble() <= 0.0 ? x.toDouble() : 0.0, x.undefined);
    const long long n = x.toInteger();
    return Value(n < 1 ? n : 0LL, x.undefined);
}

Value maxZero(const Value& x) {
    if (x.isDouble()) return Value(x.toDouble() < 0.0 ? 0.0 : x.toDouble(), x.undefined);
    const long long n = x.toInteger();
    return Value(n < 0 ? 0LL : n, x.undefined);
}

Value squareRoot(const Value& x) {
    const double d = x.toDouble();
    // Slightly negative inputs are treated as zero: -5e-8 gives 0 with the input's flag, while
    // -1e-6 gives an undefined 0.
    if (d < -1e-7) return Value(0LL, 1);
    return Value(std::sqrt(std::max(d, 0.0)), x.undefined);
}

// Zero is tested with a margin: 5e-9 counts as zero and gives true, 1e-7 gives false.
Value logicalNot(const Value& x) { return Value(std::fabs(x.toDouble()) < 1e-8); }

Value truthValue(const Value& x) { return Value(x.toBool()); }

const boost::math::normal_distribution<double> standardNormal(0.0, 1.0);

Value normalCdf(const Value& x) {
    const double d = x.toDouble();
    // Boost's default policy throws a domain error on NaN, so NaN is answered before the call.
    if (std::isnan(d)) return Value(std::numeric_limits<double>::quiet_NaN(), 1);
    return Value(boost::math::cdf(standardNormal, d), x.undefined);
}

Value probit(const Value& x) {
    double p = x.toDouble();
    if (std::isnan(p)) return Value(std::numeric_limits<double>::quiet_NaN(), 1);
    int undefined = x.undefined;
    // The quantile is infinite at 0 and 1, where Boost throws by default, so p is clamped first: 0
    // becomes 1e-6 and gives about -4.75, marked undefined. Inputs exactly on the two bounds are
    // marked too.
    if (p <= 1e-6) {
        p = 1e-6;
        undefined = 1;
    } else if (p >= 0.999999) {
        p = 0.999999;
        undefined = 1;
    }
    return Value(boost::math::quantile(standardNormal, p), undefined);
}

// Indexed by opcode.
constexpr UnaryFunction unaryTable[unaryOpcodeCount] = {
    negation,             // 0
    absolute,             // 1
    logarithm,            // 2
    realOf<realExp>,      // 3
    minZero,              // 4
    maxZero,              // 5
    integerOf<realCeil>,  // 6
    integerOf<realFloor>, // 7
    integerOf<realRound>, // 8
    integerOf<realTrunc>, // 9
    realOf<realSin>,      // 10
    realOf<realCos>,      // 11
    squared,              // 12
    squareRoot,           // 13
    logicalNot,           // 14
    truthValue,           // 15
    normalCdf,            // 16
    probit,               // 17
};

}  // namespace

bool isUnaryOpcode(int opcode) { return opcode >= 0 && opcode < unaryOpcodeCount; }

// The opcode is not checked here: it must have passed isUnaryOpcode, as Unary::resultFrom ensures.
Value unaryOperation(int opcode, const Value& x) { return unaryTable[opcode](x); }

}  // namespace Vekton_Impl
