#include "core/variable_term.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "engine/env.h"

namespace Vekton_Impl {

namespace {

// round(x) with halves away from zero, saturated to the long long range
// (NaN gives 0) so that no value converts with undefined behaviour.
long long roundedInteger(double x) {
    if (std::isnan(x)) return 0;
    double r = std::round(x);
    if (r >= 9223372036854775807.0) return 9223372036854775807LL;
    if (r <= -9223372036854775807.0) return -9223372036854775807LL - 1;
    return static_cast<long long>(r);
}

}  // namespace

VariableTerm::VariableTerm(Env* e, int k, double lower, double upper)
    : BaseTerm(DataStructures::Value(lower, 0)), kind(static_cast<unsigned>(k)), toldChange(false),
      lowerBound(lower), upperBound(upper) {
    if (isIntegralKind(kind)) {
        current = DataStructures::Value(roundedInteger(current.toDouble()), current.undefined);
        lowerBound = std::ceil(lowerBound);
        upperBound = std::floor(upperBound);
        repairStart();
    }
    if (upperBound - lowerBound <= 0)
        throw std::runtime_error("Decision variable declared with no range for making decisions\n");
    if (current.lessThan(lowerBound) || current.greaterThan(upperBound))
        throw std::runtime_error("VariableTerm initialized with value outside of range!\n");
    // Registered only once accepted, so a refused variable leaves no trace.
    if (e != nullptr) setEnv(e);
}

VariableTerm::VariableTerm(Env* e, double lower, double upper, int initial)
    : BaseTerm(DataStructures::Value(static_cast<long long>(initial), 0)),
      kind(permutationKind), toldChange(false), lowerBound(lower), upperBound(upper) {
    repairStart();
    requireStartInRange();
    if (e != nullptr) setEnv(e);
}

VariableTerm::VariableTerm(Env* e, int k, double lower, double upper, double initial)
    : BaseTerm(DataStructures::Value(initial, 0)), kind(static_cast<unsigned>(k)), toldChange(false),
      lowerBound(lower), upperBound(upper) {
    if (isIntegralKind(kind)) {
        current = DataStructures::Value(roundedInteger(initial), 0);
        repairStart();
    }
    requireStartInRange();
    if (e != nullptr) setEnv(e);
}

void VariableTerm::repairStart() {
    // The Value steps wrap instead of overflowing: a start saturated at the
    // end of the long long range then fails the range check.
    if (current.lessThan(lowerBound)) {
        ++current;
    } else if (current.greaterThan(upperBound)) {
        --current;
    }
}

void VariableTerm::requireStartInRange() const {
    if (!current.lessThan(lowerBound) && !current.greaterThan(upperBound)) return;
    std::cerr << "VariableTerm initialized with value outside of range!\n value=" << current
              << " range is [" << lowerBound << "," << upperBound << "]\n";
    std::cerr.flush();
    std::exit(999);
}

void VariableTerm::setEnv(Env* e) {
    env = e;
    env->addVariableTerm(this);
}

bool VariableTerm::holds(double x) const {
    if (current.undefined) return false;
    if (isIntegralKind(kind))
        return current.kind() == DataStructures::Value::integerKind && current.toInteger() == roundedInteger(x);
    // Compared bit for bit: -0.0 is a value of its own.
    return current.isDouble() && std::memcmp(&x, current.content.bytes, sizeof x) == 0;
}

void VariableTerm::setValue(double x) {
    // Nothing moves: no consumer to tell.
    if (holds(x)) return;
    const bool again = env != nullptr && changedIn == env->propagations;
    if (env != nullptr) changedIn = env->propagations;
    if (!again) {
        previous = current;
        toldChange = false;
    }
    if (isIntegralKind(kind)) {
        current.setInteger(roundedInteger(x));
    } else {
        current.setDouble(x);
    }
    // Consumers told once already list this input and read its whole move.
    if (!toldChange) toldChange = env != nullptr ? env->tellOrHold(*this) : notifyDependents();
}

void VariableTerm::resetValue(double x) {
    current = DataStructures::Value(x, current.undefined);
    if (isIntegralKind(kind)) current = DataStructures::Value(roundedInteger(x), current.undefined);
    previous = current;
    changedIn = -1;
    toldChange = false;
}

}  // namespace Vekton_Impl
