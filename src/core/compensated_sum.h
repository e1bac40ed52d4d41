#pragma once

#include <cmath>
#include <type_traits>

#include "core/value.h"

namespace Vekton_Impl {

// Adds x to the compensated pair (sum, carry): sum takes the rounded result
// and carry the digits rounding dropped (Neumaier's step). sum + carry then
// stays within a few roundings of the exact total however many moves came.
inline void addCompensated(double& sum, double& carry, double x) {
    const double t = sum + x;
    carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
}

// Plain Value addition and subtraction.
struct PlainPlus {
    static DataStructures::Value plus(DataStructures::Value a, const DataStructures::Value& b) { return a += b; }
    static DataStructures::Value minus(DataStructures::Value a, const DataStructures::Value& b) { return a -= b; }
};

// The digits a running total of Values drops, for a total kept elsewhere
// (see CompensatedTotal, which keeps its own): every operation takes the
// total it updates. While the total is a double its number is sum + carry,
// a compensated pair fed with every term added, so many small moves of large
// terms lose no digits. While it is an integer, sum holds it as a double and
// carry is 0, so a double term continues from the exact integer.
template <class Plus = PlainPlus>
struct CompensatedDigits {
    double sum = 0;    // rounded double total
    double carry = 0;  // what rounding took from sum

    // total += x.
    void add(DataStructures::Value& total, const DataStructures::Value& x) {
        if (feedsAlone(total)) total.undefined = flags(total, x);
        else total = Plus::plus(total, x);
        feed(total, x.toDouble(), 0);
    }
    // total -= x.
    void subtract(DataStructures::Value& total, const DataStructures::Value& x) {
        if (feedsAlone(total)) total.undefined = flags(total, x);
        else total = Plus::minus(total, x);
        feed(total, -x.toDouble(), 0);
    }
    // total += the move now - before of a term (as one Value difference).
    void move(DataStructures::Value& total, const DataStructures::Value& now, const DataStructures::Value& before) {
        if (feedsAlone(total)) total.undefined = flags(total, now) | (before.undefined != 0 ? 1 : 0);
        else total = Plus::plus(total, Plus::minus(now, before));
        feed(total, now.toDouble(), -before.toDouble());
    }
    // total += another running total, its dropped digits included.
    void merge(DataStructures::Value& total, const DataStructures::Value& otherTotal,
               const CompensatedDigits& other) {
        if (feedsAlone(total)) total.undefined = flags(total, otherTotal);
        else total = Plus::plus(total, otherTotal);
        feed(total, other.sum, other.carry);
    }
    // total += an integer zero that carries no digits: what a merge with
    // nothing pending does. While the pair is finite, feeding the zero adds
    // +0.0 to each half of it (a -0.0 turns +0.0).
    void mergeZero(DataStructures::Value& total) {
        if (!feedsAlone(total) || !std::isfinite(sum)) {
            merge(total, DataStructures::Value(0LL, 0), CompensatedDigits());
            return;
        }
        total.undefined = total.undefined != 0 ? 1 : 0;
        sum += 0.0;
        carry += 0.0;
        total.assignDouble(sum + carry);
    }
    // Nothing carried for the total v, set afresh.
    void reset(const DataStructures::Value& v) {
        sum = v.toDouble();
        carry = 0;
    }

private:
    // True when the plain arithmetic on `total` stays double: its number is
    // then set by the feed alone, and only its undefined flag needs the step.
    static bool feedsAlone(const DataStructures::Value& total) {
        return std::is_same_v<Plus, PlainPlus> && total.isDouble();
    }
    // The undefined flag of a step that reads a and b (0 or 1).
    static int flags(const DataStructures::Value& a, const DataStructures::Value& b) {
        return (a.undefined | b.undefined) != 0 ? 1 : 0;
    }
    // Feeds a and b to the pair of a double total, or resynchronises the
    // pair with an integer one.
    void feed(DataStructures::Value& total, double a, double b) {
        if (total.isDouble()) {
            addCompensated(sum, carry, a);
            addCompensated(sum, carry, b);
            total.assignDouble(sum + carry);
        } else {
            sum = total.toDouble();
            carry = 0;
        }
    }
};

// A running total of Values that cannot drift. `total` follows the Value
// arithmetic of Plus (its kind, its undefined flag, exact integers); its
// digits keep what rounding dropped (CompensatedDigits).
template <class Plus = PlainPlus>
struct CompensatedTotal {
    DataStructures::Value total{0LL, 0};  // the running total
    CompensatedDigits<Plus> digits;       // what rounding dropped from total

    // Adds x.
    void add(const DataStructures::Value& x) { digits.add(total, x); }
    // Subtracts x.
    void subtract(const DataStructures::Value& x) { digits.subtract(total, x); }
    // Adds the move now - before of a term (as one Value difference).
    void move(const DataStructures::Value& now, const DataStructures::Value& before) {
        digits.move(total, now, before);
    }
    // Adds another running total, its dropped digits included.
    void merge(const CompensatedTotal& other) { digits.merge(total, other.total, other.digits); }
    // total := v afresh, with nothing carried.
    void reset(const DataStructures::Value& v) {
        total = v;
        digits.reset(v);
    }
    // The total as a double.
    double toDouble() const { return total.toDouble(); }
};

}  // namespace Vekton_Impl
