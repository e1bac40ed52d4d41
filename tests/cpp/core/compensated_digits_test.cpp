// A running total with compensated digits against the same steps in plain
// Value arithmetic followed by the feed of the digits: random sequences of
// adds, subtracts, moves, merges and merges of nothing over integers (near the wrap too),
// bools, doubles (signed zeros, infinities, NaN) and undefined values must
// leave the total, its flag and its digits the same to the bit (a NaN as any NaN).
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/compensated_sum.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::CompensatedDigits;

// The steps as plain Value arithmetic, then the feed.
struct PlainSteps {
    double sum = 0;
    double carry = 0;

    void add(Value& total, const Value& x) {
        total += x;
        feed(total, x.toDouble(), 0);
    }
    void subtract(Value& total, const Value& x) {
        total -= x;
        feed(total, -x.toDouble(), 0);
    }
    void move(Value& total, const Value& now, const Value& before) {
        total += now - before;
        feed(total, now.toDouble(), -before.toDouble());
    }
    void merge(Value& total, const Value& otherTotal, double otherSum, double otherCarry) {
        total += otherTotal;
        feed(total, otherSum, otherCarry);
    }
    void feed(Value& total, double a, double b) {
        if (total.isDouble()) {
            Vekton_Impl::addCompensated(sum, carry, a);
            Vekton_Impl::addCompensated(sum, carry, b);
            total.assignDouble(sum + carry);
        } else {
            sum = total.toDouble();
            carry = 0;
        }
    }
};

// The same double to the bit; any two NaNs count as the same, as the sign a
// NaN takes from an operation depends on the order the compiler gave its operands.
bool sameBits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

bool sameValue(const Value& a, const Value& b) {
    if (a.kind() != b.kind() || a.undefined != b.undefined) return false;
    if (a.isDouble()) return sameBits(a.toDouble(), b.toDouble());
    return std::memcmp(a.content.bytes, b.content.bytes, sizeof a.content.bytes) == 0;
}

Value randomValue(std::mt19937_64& random) {
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                               1e300, -1e-300};
    Value v;
    switch (random() % 8) {
    case 0: v = Value(static_cast<long long>(random() % 2001) - 1000, 0); break;
    case 1: v = Value(std::numeric_limits<long long>::max() - static_cast<long long>(random() % 3), 0); break;
    case 2: v = Value(random() % 2 == 0); break;
    case 3: v = Value(specials[random() % 7], 0); break;
    default: v = Value(std::uniform_real_distribution<double>(-1e6, 1e6)(random), 0); break;
    }
    if (random() % 16 == 0) v.undefined = 1;
    return v;
}

TEST(CompensatedDigits, StepsMatchPlainValueArithmeticBitForBit) {
    std::mt19937_64 random(20261213);
    for (int sequence = 0; sequence < 2000; ++sequence) {
        CompensatedDigits<> digits;
        PlainSteps plain;
        Value total = random() % 2 == 0 ? Value(0LL, 0) : randomValue(random);
        digits.reset(total);
        plain.sum = digits.sum;
        plain.carry = digits.carry;
        Value expected = total;
        for (int step = 0; step < 40; ++step) {
            const Value a = randomValue(random);
            const Value b = randomValue(random);
            switch (random() % 5) {
            case 0:
                digits.add(total, a);
                plain.add(expected, a);
                break;
            case 1:
                digits.subtract(total, a);
                plain.subtract(expected, a);
                break;
            case 2:
                digits.move(total, a, b);
                plain.move(expected, a, b);
                break;
            case 3:
                digits.mergeZero(total);
                plain.merge(expected, Value(0LL, 0), 0, 0);
                break;
            default: {
                CompensatedDigits<> other;
                other.reset(b);
                digits.merge(total, a, other);
                plain.merge(expected, a, other.sum, other.carry);
                break;
            }
            }
            ASSERT_TRUE(sameValue(total, expected)) << "sequence " << sequence << " step " << step;
            ASSERT_TRUE(sameBits(digits.sum, plain.sum) && sameBits(digits.carry, plain.carry))
                    << "sequence " << sequence << " step " << step;
        }
    }
}

}  // namespace
