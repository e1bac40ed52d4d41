/*
 * Raises values to powers and prints values with their kind. An integer or bool exponent, or a
 * nearly integral double one over a negative base, leads to repeated squaring, with separate rules
 * for integer and double bases. A double exponent over a base that is not negative goes through
 * exp and log, unless the base is near zero. The operands' flags are combined once and handed
 * down; a power without meaning becomes the integer 0, marked undefined.
 */
#include "core/value.h"

#include <cstdio>
#include <ostream>

namespace DataStructures {

namespace {

// A rounded exponent beyond the 64-bit range is clamped to +-2^62. Doubles of
// that size are even integers and so is the clamp, so the sign of a negative
// base stays right.
constexpr double exponentClamp = 4611686018427387904.0;  // 2^62

// The clamp must precede the cast, since converting a double outside the long long range is
// undefined behaviour.
long long roundedExponent(double e) {
    const double k = std::round(e);
    return static_cast<long long>(std::clamp(k, -exponentClamp, exponentClamp));
}

// Magnitude of a 64-bit exponent, the smallest long long included.
unsigned long long magnitude(long long k) {
    // Subtracting in unsigned arithmetic turns -2^63 into 2^63, which a signed negation cannot
    // hold.
    return k < 0 ? 0ULL - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
}

Value integerBasePower(long long c, long long k, int flag) {
    if (c == 1) return Value(1LL, flag);
    // For a negative odd k the remainder is -1, so parity is tested against 0: k = -3 gives -1.
    if (c == -1) return Value(k % 2 == 0 ? 1LL : -1LL, flag);
    if (c == 0) {
        if (k == 0) return Value(1LL, flag);
        if (k > 0) return Value(0LL, flag);
        return Value(0LL, 1);
    }
    if (k >= 0) return Value(powInt(c, magnitude(k)), flag);
    // The base is inverted first, so the result is a double: 2 to the -3 is 0.5 cubed, 0.125.
    return Value(powDouble(1.0 / static_cast<double>(c), magnitude(k)), flag);
}

Value doubleBasePower(double x, long long k, int flag) {
    if (std::fabs(x) < orderMargin) {
        if (k == 0) return Value(1LL, flag);
        if (k > 0) return Value(0.0, flag);
        return Value(0LL, 1);
    }
    return Value(powDouble(k < 0 ? 1 / x : x, magnitude(k)), flag);
}

Value integerExponentPower(const Value& base, long long k, int flag) {
    if (base.isDouble()) return doubleBasePower(base.toDouble(), k, flag);
    return integerBasePower(detail::integerOf(base), k, flag);
}

}  // namespace

long long powInt(long long b, unsigned long long e) {
    if (e == 0) return 1;
    // Halving e keeps the recursion at most 64 levels deep above zero: for e = 5, h is b^2, hh is
    // b^4, and the odd step multiplies by b once more.
    const long long h = powInt(b, e / 2);
    const long long hh = detail::wrapMul(h, h);
    return e % 2 == 1 ? detail::wrapMul(hh, b) : hh;
}

double powDouble(double b, unsigned long long e) {
    if (e == 0) return 1;
    const double h = powDouble(b, e / 2);
    return e % 2 == 1 ? h * (h * b) : h * h;
}

Value Value::pow(const Value& b) const {
    const int flag = detail::orFlags(*this, b);
    if (!b.isDouble()) return integerExponentPower(*this, detail::integerOf(b), flag);
    const double e = b.toDouble();
    const double x = toDouble();
    if (x < 0) {
        // A negative base takes only (nearly) integral exponents.
        if (std::fabs(e - std::round(e)) < valueTolerance) return integerExponentPower(*this, roundedExponent(e), flag);
        // No real result exists here, as for -8 to the power 0.5.
        return Value(0LL, 1);
    }
    if (std::fabs(x) < valueTolerance) return Value(std::fabs(e) < valueTolerance ? 1.0 : 0.0, flag);
    return Value(std::exp(std::log(x) * e), flag);
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    os.precision(30);
    switch (v.kind()) {
    case Value::boolKind:
        os << (v.toBool() ? "true (bool)" : "false (bool)  ");
        if (v.undefined) os << "undefined";
        return os;
    case Value::doubleKind: {
        // "%f" of the largest double needs 317 characters.
        char text[320];
        std::snprintf(text, sizeof text, "%f", v.toDouble());
        os << text << " (double)";
        break;
    }
    case Value::integerKind:
        os << v.toInteger() << " (long_64)";
        break;
    }
    if (v.undefined) os << "undefined";
    os.precision(9);
    return os;
}

}  // namespace DataStructures
