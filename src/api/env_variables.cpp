// Decision-variable members of the facade: the domain checks, the collapse of
// a one-point domain into a constant, then the variable from the environment.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "api/env.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Variable kinds the interval members make.
constexpr int continuousKind = 0;
constexpr int ordinalKind = 1;
constexpr int categoricalKind = 2;

// The integers of [low, high]: bounds rounded inward. NaN bounds give an
// empty range (the comparisons below are written to fail on NaN).
struct IntegerRange {
    double lo, hi;
    IntegerRange(double low, double high) : lo(std::ceil(low)), hi(std::floor(high)) {}
    bool empty() const { return !(lo <= hi); }
    // Both ends convert to 64-bit integers (2^63 is exact as a double).
    bool representable() const { return lo >= -9223372036854775808.0 && hi < 9223372036854775808.0; }
    bool contains(double x) const { return x >= lo && x <= hi; }
};

// Texts of the ordinal and categorical interval members.
struct IntegerTexts {
    const char* noIntegers;
    const char* badInit;
    const char* unbounded;
};

constexpr IntegerTexts ordinalTexts{
    "Error creating ordinal variable: No integer values in interval!\n",
    "Error creating ordinal variable: Intialization value is not integer feasible in the given interval!\n",
    "Error creating ordinal variable: Interval bounds must be finite and within the 64-bit integer range!\n"};
constexpr IntegerTexts categoricalTexts{
    "Error creating categorical variable: No integer values in interval!\n",
    "Error creating categorical variable: Intialization value is not feasible!\n",
    "Error creating categorical variable: Interval bounds must be finite and within the 64-bit integer range!\n"};

constexpr const char* emptyIntervalText = "Error creating continuous variable: Specified interval is empty!\n";
// The search moves a variable by fractions of its width, which must be a number.
constexpr const char* unboundedIntervalText =
    "Error creating continuous variable: Interval bounds and their distance must be finite!\n";

// Refuses an empty interval, then one whose bounds or width are not finite.
void requireFiniteInterval(double low, double high) {
    if (!(low <= high)) throw std::runtime_error(emptyIntervalText);
    if (!std::isfinite(high - low)) throw std::runtime_error(unboundedIntervalText);
}

// The allowed values inside the range, ascending, without repeats.
std::vector<std::int64_t> allowedInside(const IntegerRange& range, const std::vector<long long>& allowed)
{
    std::vector<std::int64_t> kept;
    for (long long v : allowed)
        if (range.contains(static_cast<double>(v))) kept.push_back(v);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.empty())
        throw std::runtime_error(
            "Error creating categorical variable: Each decision variable must have at least one allowed value!\n");
    return kept;
}

}  // namespace

Term Env::continuous(double low, double high)
{
    Vekton_Impl::Env* env = modelEnv();
    requireFiniteInterval(low, high);
    if (low == high) return constant(Number(low));
    return made(env->makeVariable(continuousKind, low, high, false, 0.0));
}

Term Env::continuous(double low, double high, double init)
{
    Vekton_Impl::Env* env = modelEnv();
    requireFiniteInterval(low, high);
    if (!(init >= low && init <= high))
        throw std::runtime_error("Error creating continuous variable: Intialization value is not in the given interval!\n");
    if (low == high) return constant(Number(low));
    return made(env->makeVariable(continuousKind, low, high, true, init));
}

Term Env::ordinal(double low, double high) { return integerVariable(ordinalKind, low, high, nullptr); }

Term Env::ordinal(double low, double high, double init) { return integerVariable(ordinalKind, low, high, &init); }

Term Env::categorical(double low, double high) { return integerVariable(categoricalKind, low, high, nullptr); }

Term Env::categorical(double low, double high, double init)
{
    return integerVariable(categoricalKind, low, high, &init);
}

Term Env::integerVariable(int kind, double low, double high, const double* init)
{
    Vekton_Impl::Env* env = modelEnv();
    const IntegerTexts& texts = kind == ordinalKind ? ordinalTexts : categoricalTexts;
    const IntegerRange range(low, high);
    if (range.empty()) throw std::runtime_error(texts.noIntegers);
    if (!range.representable()) throw std::runtime_error(texts.unbounded);
    const double start = init != nullptr ? std::round(*init) : range.lo;
    if (init != nullptr && !range.contains(start)) throw std::runtime_error(texts.badInit);
    if (range.lo == range.hi) return constant(Number(range.lo));
    return made(env->makeVariable(kind, range.lo, range.hi, init != nullptr, start));
}

Term Env::categorical(double low, double high, const std::vector<long long>& allowed)
{
    Vekton_Impl::Env* env = modelEnv();
    const IntegerRange range(low, high);
    const std::vector<std::int64_t> kept = allowedInside(range, allowed);
    if (kept.size() == 1) return constant(Number(static_cast<long long>(kept[0])));
    return made(env->categorical(range.lo, range.hi, kept, static_cast<double>(kept[0])));
}

Term Env::categorical(double low, double high, const std::vector<long long>& allowed, double init)
{
    Vekton_Impl::Env* env = modelEnv();
    const IntegerRange range(low, high);
    const std::vector<std::int64_t> kept = allowedInside(range, allowed);
    const double start = std::round(init);
    if (std::none_of(kept.begin(), kept.end(), [start](std::int64_t v) { return static_cast<double>(v) == start; }))
        throw std::runtime_error(
            "Error creating categorical variable: Initialization value is not integer feasible in the allowed vector!\n");
    if (kept.size() == 1) return constant(Number(start));
    return made(env->categorical(range.lo, range.hi, kept, start));
}

}  // namespace Vekton
