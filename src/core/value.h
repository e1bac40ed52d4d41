#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iosfwd>

#include <boost/variant/get.hpp>

namespace DataStructures {

// Tolerance of zero, change and equality tests on doubles: the larger of
// DBL_EPSILON^0.7 and 1e-8, computed once at load (exactly 1e-8). Defined
// inline so that every unit including this header sees it initialised
// before its own statics.
inline const double valueTolerance = std::max(std::pow(DBL_EPSILON, 0.7), 1e-8);

// Margin of orderings and of the zero test of divisors and bases.
constexpr double orderMargin = 1e-7;

// One scalar of the term graph: a bool, a 64-bit integer or a double, with a
// mark for results that have no proper meaning. Numeric failure never throws;
// it yields an undefined value, and the mark spreads through the arithmetic.
// Integer arithmetic wraps in two's complement: it never traps.
// Sixteen bytes: the eight bytes of the number, its kind, the mark.
class alignas(8) Value {
public:
    // Position of each kind in `content`.
    enum Kind { boolKind = 0, integerKind = 1, doubleKind = 2 };

    // The number and its kind. A bool is kept as the integer 0 or 1; the
    // bytes are read and written whole, as the kind says, only by Value.
    struct Content {
        unsigned char bytes[8];  // a long long (integers and bools) or a double
        unsigned char kind;      // a Kind

        // Kind of the number.
        int which() const { return kind; }
        // The bytes as an integer (integer and bool kinds).
        long long integer() const {
            long long x;
            std::memcpy(&x, bytes, sizeof x);
            return x;
        }
        // The bytes as a double (double kind).
        double real() const {
            double x;
            std::memcpy(&x, bytes, sizeof x);
            return x;
        }
        // Stores an integer of kind k (integerKind or boolKind).
        void setInteger(long long x, Kind k) {
            std::memcpy(bytes, &x, sizeof x);
            kind = static_cast<unsigned char>(k);
        }
        // Stores a double.
        void setReal(double x) {
            std::memcpy(bytes, &x, sizeof x);
            kind = doubleKind;
        }
    };

    Content content;  // the number
    int undefined;    // 1 when the value has no proper meaning, 0 when defined

    Value() : Value(0LL, 0) {}
    Value(double x, int undefined) : undefined(undefined) { content.setReal(x); }
    Value(long long x, int undefined) : undefined(undefined) { content.setInteger(x, integerKind); }
    Value(int x, int undefined) : Value(static_cast<long long>(x), undefined) {}
    explicit Value(bool b) : undefined(0) { assignBool(b); }
    explicit Value(float x) : Value(static_cast<double>(x), 0) {}

    // *this := v, member by member. A value just computed in registers is
    // then stored as its pieces, not gathered on the stack into one 16-byte
    // copy whose load waits for those pieces' stores to reach memory.
    void storeFrom(const Value& v) {
        content = v.content;
        undefined = v.undefined;
    }
    // Replaces the content and its kind; the flag stays.
    void assignDouble(double x) { content.setReal(x); }
    // Replaces the content and its kind; the flag stays.
    void assignBool(bool b) { content.setInteger(b ? 1 : 0, boolKind); }
    // Replaces the content and its kind; the flag stays.
    void assignInteger(long long x) { content.setInteger(x, integerKind); }
    // Replaces the content and its kind and makes the value defined.
    void setDouble(double x) { assignDouble(x); undefined = 0; }
    // Replaces the content and its kind and makes the value defined.
    void setBool(bool b) { assignBool(b); undefined = 0; }
    // Replaces the content and its kind and makes the value defined.
    void setInteger(long long x) { assignInteger(x); undefined = 0; }
    // Content := toDouble() * f as a double, whatever the kind was.
    void scale(double f) { assignDouble(toDouble() * f); }
    // Adds k: an integer (a bool as 0/1) becomes a long long, a double stays.
    void addInt(int k);
    // In place +1: a bool b becomes the long long b + 1.
    Value& operator++();
    // In place -1: a bool b becomes the long long b - 1.
    Value& operator--();

    // Kind of the content.
    Kind kind() const { return static_cast<Kind>(content.kind); }
    // True when the content is a double.
    bool isDouble() const { return content.kind == doubleKind; }
    // The content as a double (a bool as 0.0 or 1.0).
    double toDouble() const;
    // The integer content (a bool as 0 or 1); a double throws boost::bad_get.
    long long toInteger() const;
    // A double is true when |x| >= valueTolerance; an integer when non-zero.
    bool toBool() const;

    // toDouble() > x + 1e-7.
    bool greaterThan(double x) const { return toDouble() > x + orderMargin; }
    // toDouble() + 1e-7 < x.
    bool lessThan(double x) const { return toDouble() + orderMargin < x; }
    // Below one: with the margin for a double, exactly for an integer, false for a bool.
    bool lessThanOne() const;
    // Above zero: by more than 1e-7 for a double, exactly for an integer, never for a bool.
    bool isPositive() const;

    // Adds b; integer arithmetic unless either side is a double.
    Value& operator+=(const Value& b);
    // Subtracts b; integer arithmetic unless either side is a double.
    Value& operator-=(const Value& b);
    // Multiplies by b; integer arithmetic unless either side is a double.
    Value& operator*=(const Value& b);
    // Divides by b; a divisor within 1e-8 of zero keeps the content and marks it undefined.
    Value& operator/=(const Value& b);

    // This value raised to the power b.
    Value pow(const Value& b) const;
};

static_assert(sizeof(Value) == 16, "a value is its eight bytes of number, its kind and its mark");

// A value kept byte for byte in thirteen bytes of alignment one, so that a
// record can lay small fields in the room a Value would pad. It reads back
// exactly the value stored, kind and mark included.
class PackedValue {
public:
    // Holds the integer 0, defined.
    PackedValue() { *this = Value(); }
    // Stores v.
    PackedValue& operator=(const Value& v) {
        std::memcpy(bytes, &v.content, sizeof v.content);
        std::memcpy(bytes + sizeof v.content, &v.undefined, sizeof v.undefined);
        return *this;
    }
    // The value stored.
    operator Value() const {
        Value v;
        std::memcpy(&v.content, bytes, sizeof v.content);
        std::memcpy(&v.undefined, bytes + sizeof v.content, sizeof v.undefined);
        return v;
    }

private:
    unsigned char bytes[sizeof(Value::Content) + sizeof(int)];
};

namespace detail {

// Two's complement arithmetic on 64 bits, without signed-overflow UB.
inline long long wrapAdd(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}
inline long long wrapSub(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}
inline long long wrapMul(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
}
inline long long wrapNeg(long long a) { return wrapSub(0, a); }

// Integer quotient n / m of operands known to be divisible (m != 0); the
// quotient of the smallest long long by -1 wraps to itself.
inline long long exactQuotient(long long n, long long m) { return m == -1 ? wrapNeg(n) : n / m; }
// True when m divides n; -1 divides everything (no overflowing remainder).
inline bool divides(long long m, long long n) { return m == -1 || n % m == 0; }

// The integer reading of a non-double content (a bool is kept as 0 or 1).
inline long long integerOf(const Value& v) { return v.content.integer(); }

inline int orFlags(const Value& a, const Value& b) { return (a.undefined || b.undefined) ? 1 : 0; }

}  // namespace detail

inline double Value::toDouble() const {
    return isDouble() ? content.real() : static_cast<double>(content.integer());
}

inline long long Value::toInteger() const {
    if (isDouble()) throw boost::bad_get();
    return detail::integerOf(*this);
}

inline bool Value::toBool() const {
    if (isDouble()) return std::fabs(content.real()) >= valueTolerance;
    return content.integer() != 0;
}

inline bool Value::lessThanOne() const {
    switch (content.kind) {
    case boolKind: return content.integer() == 0;
    case integerKind: return content.integer() < 1;
    default: return content.real() + orderMargin < 1;
    }
}

inline bool Value::isPositive() const {
    switch (content.kind) {
    case boolKind: return false;
    case integerKind: return content.integer() > 0;
    default: return content.real() > orderMargin;
    }
}

inline void Value::addInt(int k) {
    if (isDouble()) assignDouble(content.real() + k);
    else assignInteger(detail::wrapAdd(detail::integerOf(*this), k));
}

inline Value& Value::operator++() {
    addInt(1);
    return *this;
}

inline Value& Value::operator--() {
    addInt(-1);
    return *this;
}

inline Value& Value::operator+=(const Value& b) {
    if (isDouble() || b.isDouble()) assignDouble(toDouble() + b.toDouble());
    else assignInteger(detail::wrapAdd(detail::integerOf(*this), detail::integerOf(b)));
    undefined = detail::orFlags(*this, b);
    return *this;
}

inline Value& Value::operator-=(const Value& b) {
    if (isDouble() || b.isDouble()) assignDouble(toDouble() - b.toDouble());
    else assignInteger(detail::wrapSub(detail::integerOf(*this), detail::integerOf(b)));
    undefined = detail::orFlags(*this, b);
    return *this;
}

inline Value& Value::operator*=(const Value& b) {
    if (isDouble() || b.isDouble()) assignDouble(toDouble() * b.toDouble());
    else assignInteger(detail::wrapMul(detail::integerOf(*this), detail::integerOf(b)));
    undefined = detail::orFlags(*this, b);
    return *this;
}

inline Value& Value::operator/=(const Value& b) {
    const double d = b.toDouble();
    undefined = detail::orFlags(*this, b);
    if (std::fabs(d) < valueTolerance) {
        undefined = 1;
    } else if (!isDouble() && !b.isDouble()) {
        // An integer divisor is its own rounding; reading it directly keeps
        // divisors beyond 2^53 exact.
        const long long n = detail::integerOf(*this);
        const long long m = detail::integerOf(b);
        if (detail::divides(m, n)) assignInteger(detail::exactQuotient(n, m));
        else assignDouble(static_cast<double>(n) / d);
    } else {
        assignDouble(toDouble() / d);
    }
    return *this;
}

// Sum of a and b, undefined when either is.
inline Value operator+(const Value& a, const Value& b) {
    Value r = a;
    return r += b;
}

// Difference a - b, undefined when either is.
inline Value operator-(const Value& a, const Value& b) {
    Value r = a;
    return r -= b;
}

// Product of a and b, undefined when either is.
inline Value operator*(const Value& a, const Value& b) {
    Value r = a;
    return r *= b;
}

// Quotient a / b: a divisor within 1e-7 of zero gives toDouble(a) / 1e-8,
// undefined; two integers give a long long when the division is exact.
inline Value operator/(const Value& a, const Value& b) {
    const double d = b.toDouble();
    const int flag = detail::orFlags(a, b);
    if (std::fabs(d) < orderMargin) return Value(a.toDouble() / valueTolerance, 1);
    if (!a.isDouble() && !b.isDouble()) {
        const long long n = detail::integerOf(a);
        const long long m = detail::integerOf(b);
        if (detail::divides(m, n)) return Value(detail::exactQuotient(n, m), flag);
        return Value(static_cast<double>(n) / d, flag);
    }
    return Value(a.toDouble() / d, flag);
}

// a < b: b must exceed a by more than 1e-7 when either is a double; exact otherwise.
inline bool operator<(const Value& a, const Value& b) {
    if (a.isDouble() || b.isDouble()) return b.toDouble() > a.toDouble() + orderMargin;
    return detail::integerOf(a) < detail::integerOf(b);
}

// a > b: a must exceed b by more than 1e-7 when either is a double; exact otherwise.
inline bool operator>(const Value& a, const Value& b) { return b < a; }

// |a| in the kind of a (a bool gives a long long); the flag of a.
inline Value abs(const Value& a) {
    if (a.isDouble()) return Value(std::fabs(a.toDouble()), a.undefined);
    const long long x = detail::integerOf(a);
    return Value(x < 0 ? detail::wrapNeg(x) : x, a.undefined);
}

// a * a in the kind of a (a bool gives a long long); the flag of a.
inline Value square(const Value& a) {
    if (a.isDouble()) {
        const double x = a.toDouble();
        return Value(x * x, a.undefined);
    }
    const long long x = detail::integerOf(a);
    return Value(detail::wrapMul(x, x), a.undefined);
}

// -a (a bool gives the long long -1 or 0); the flag of a.
inline Value negate(const Value& a) {
    if (a.isDouble()) return Value(-a.toDouble(), a.undefined);
    return Value(detail::wrapNeg(detail::integerOf(a)), a.undefined);
}

// a + 1 in the kind of a (a bool gives a long long); the flag of a.
inline Value increment(const Value& a) {
    Value r = a;
    return ++r;
}

// 1 / a: within 1e-7 of zero the undefined double 1e8; the integers 1 and -1
// give themselves as long long; anything else the double 1 / x.
inline Value reciprocal(const Value& a) {
    const double x = a.toDouble();
    if (std::fabs(x) < orderMargin) return Value(1 / valueTolerance, 1);
    if (!a.isDouble() && (x == 1 || x == -1)) return Value(static_cast<long long>(x), a.undefined);
    return Value(1 / x, a.undefined);
}

// b to the power e by repeated squaring, wrapping on overflow; e = 0 gives 1.
long long powInt(long long b, unsigned long long e);
// b to the power e by repeated squaring; e = 0 gives 1.
double powDouble(double b, unsigned long long e);

// Writes the content with its kind, then "undefined" when it is undefined.
std::ostream& operator<<(std::ostream& os, const Value& v);

}  // namespace DataStructures
