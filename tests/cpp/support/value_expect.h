#pragma once

#include <cmath>
#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

#include "core/value.h"

namespace test_support {

// An expected Value: its kind, its number and its flag; an integer also
// exactly, beyond the precision of a double.
struct ExpectedValue {
    DataStructures::Value::Kind kind;
    double number;
    int undefined;
    long long integer = 0;
};

inline ExpectedValue D(double x, int u = 0) { return {DataStructures::Value::doubleKind, x, u}; }
inline ExpectedValue I(long long x, int u = 0) {
    return {DataStructures::Value::integerKind, static_cast<double>(x), u, x};
}
inline ExpectedValue B(bool b) { return {DataStructures::Value::boolKind, b ? 1.0 : 0.0, 0}; }

inline std::ostream& operator<<(std::ostream& os, const ExpectedValue& e) {
    static const char* kinds[] = {"bool", "long_64", "double"};
    return os << e.number << " (" << kinds[e.kind] << ")" << (e.undefined ? "undefined" : "");
}

// Same kind, same flag, and the same number: an integer exactly, a double
// to a relative 1e-12 (NaN matching NaN).
inline ::testing::AssertionResult matches(const DataStructures::Value& v, const ExpectedValue& e) {
    const double x = v.toDouble();
    const bool sameNumber =
        v.kind() == DataStructures::Value::integerKind
            ? v.toInteger() == e.integer
            : (std::isnan(x) && std::isnan(e.number)) || x == e.number ||
                  std::fabs(x - e.number) <= 1e-12 * std::fmax(1.0, std::fabs(e.number));
    if (v.kind() == e.kind && v.undefined == e.undefined && sameNumber) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << v << ", expected " << e;
}

// The same number, kind and mark, bit for bit (a NaN matches a NaN of the same bits).
inline bool sameBits(const DataStructures::Value& a, const DataStructures::Value& b) {
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0 &&
           a.content.kind == b.content.kind && a.undefined == b.undefined;
}

}  // namespace test_support
