// Scenario aggregators and order statistics of the facade: each hands its
// arguments to one operation of the environment, which checks them.
#include <type_traits>
#include <vector>

#include "api/aggregator_type.h"
#include "api/env.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// A number threshold as a constant's value: integers as long long, floating
// numbers widened to double.
template <class Scalar>
DataStructures::Value thresholdValue(Scalar x) {
    // The branch is chosen at compile time, so the Value constructor sees just two argument types.
    // An int threshold 5 arrives as the long long 5 and a float 0.5f as the double 0.5.
    if constexpr (std::is_integral_v<Scalar>) return DataStructures::Value(static_cast<long long>(x), 0);
    else return DataStructures::Value(static_cast<double>(x), 0);
}

// Directions of the relative frequencies.
constexpr int atLeast = 1;
// The sign is what aggregateRelativeFrequency receives: 1 for geq, -1 for leq and 0 for eq.
// Changing a value here changes the meaning of the call unless the environment changes with it.
constexpr int atMost = -1;
constexpr int equal = 0;

}  // namespace

// Common path of the plain statistics. They differ only in the aggregator code, so another one
// needs a code the environment understands and a one-line member like those further down.
Term Env::scenarioStatistic(const Term& term, int code)
{
    return made(requireEnv()->aggregateScenarios(own(term.ref()), code));
}

Term Env::relativeFrequency(const Term& term, Vekton_Impl::TermWrapper* threshold, int direction)
{
    // The environment takes the threshold first and the observed term second, the reverse of the
    // facade's order. Exchanging them would swap the two roles in the comparison.
    return made(requireEnv()->aggregateRelativeFrequency(threshold, own(term.ref()), direction));
}

Term Env::aggregate_relative_frequency_geq(const Term& term, const Term& threshold)
{
    // own() runs on the threshold while the arguments are built, so the threshold is examined
    // before relativeFrequency looks at the environment or the observed term.
    return relativeFrequency(term, own(threshold.ref()), atLeast);
}

Term Env::aggregate_relative_frequency_leq(const Term& term, const Term& threshold)
{
    return relativeFrequency(term, own(threshold.ref()), atMost);
}

Term Env::aggregate_relative_frequency_eq(const Term& term, const Term& threshold)
{
    return relativeFrequency(term, own(threshold.ref()), equal);
}

// Number thresholds bypass relativeFrequency, which expects a wrapper. They travel as a Value, and
// no constant term is made for them here.
template <class Scalar>
Term Env::aggregate_relative_frequency_geq(const Term& term, Scalar threshold)
{
    return made(requireEnv()->aggregateRelativeFrequency(thresholdValue(threshold), own(term.ref()), atLeast));
}

template <class Scalar>
Term Env::aggregate_relative_frequency_leq(const Term& term, Scalar threshold)
{
    return made(requireEnv()->aggregateRelativeFrequency(thresholdValue(threshold), own(term.ref()), atMost));
}

template <class Scalar>
Term Env::aggregate_relative_frequency_eq(const Term& term, Scalar threshold)
{
    return made(requireEnv()->aggregateRelativeFrequency(thresholdValue(threshold), own(term.ref()), equal));
}

// Explicit instantiations for callers in other sources, since the template bodies are defined
// here. Four scalar types times three directions give twelve functions. The int and float forms
// matter because a literal such as 5 or 0.5f deduces exactly that type and would not link against
// the long long or double form.
#define ZENTRIVOX_THRESHOLD_FORMS(Scalar)                                            \
    template Term Env::aggregate_relative_frequency_geq(const Term&, Scalar);        \
    template Term Env::aggregate_relative_frequency_leq(const Term&, Scalar);        \
    template Term Env::aggregate_relative_frequency_eq(const Term&, Scalar);
ZENTRIVOX_THRESHOLD_FORMS(long long)
ZENTRIVOX_THRESHOLD_FORMS(double)
ZENTRIVOX_THRESHOLD_FORMS(int)
ZENTRIVOX_THRESHOLD_FORMS(float)
#undef ZENTRIVOX_THRESHOLD_FORMS

Term Env::aggregate_quantile(const Term& term, double ratio, bool largest)
{
    // The ratio is passed on as given; its range is a matter for the environment, as in
    // aggregate_cvar below.
    return made(requireEnv()->aggregateQuantile(own(term.ref()), ratio, largest));
}

Term Env::aggregate_cvar(const Term& term, double ratio, bool largest)
{
    return made(requireEnv()->aggregateCvar(own(term.ref()), ratio, largest));
}

Term Env::aggregate_mean(const Term& term) { return scenarioStatistic(term, Mean); }
Term Env::aggregate_min(const Term& term) { return scenarioStatistic(term, Min); }
Term Env::aggregate_max(const Term& term) { return scenarioStatistic(term, Max); }
Term Env::aggregate_aav(const Term& term) { return scenarioStatistic(term, Average_Absolute_Value); }
Term Env::aggregate_rmsv(const Term& term) { return scenarioStatistic(term, RMSV); }
Term Env::aggregate_geometric_mean(const Term& term) { return scenarioStatistic(term, Geometric_Mean); }
Term Env::aggregate_variance(const Term& term) { return scenarioStatistic(term, Variance); }
Term Env::aggregate_sample_variance(const Term& term) { return scenarioStatistic(term, Sample_Variance); }
Term Env::aggregate_stdev(const Term& term) { return scenarioStatistic(term, STDEV); }

// Shared body of the smallest and largest forms. Index is either a wrapper pointer or a long long,
// and its type selects the overload of the environment's ithValue.
template <class Index>
std::vector<Term> Env::ithValue(const Index& index, const std::vector<Term>& terms, bool largest)
{
    const std::vector<Vekton_Impl::TermWrapper*> handles = ownAll(terms);
    std::vector<Term> result;
    // The range expression is evaluated once, so there is a single call to the environment, and
    // the results keep the order in which it returns them.
    for (Vekton_Impl::TermWrapper* h : requireEnv()->ithValue(index, handles, largest)) result.push_back(made(h));
    return result;
}

std::vector<Term> Env::ith_smallest_value(const Term& index, const std::vector<Term>& terms)
{
    return ithValue(own(index.ref()), terms, false);
}

std::vector<Term> Env::ith_smallest_value(long long index, const std::vector<Term>& terms)
{
    return ithValue(index, terms, false);
}

// An int matches this overload exactly and is widened without loss, so index 2 reaches the
// environment as a long long 2 and no separate int path is needed there.
std::vector<Term> Env::ith_smallest_value(int index, const std::vector<Term>& terms)
{
    return ith_smallest_value(static_cast<long long>(index), terms);
}

std::vector<Term> Env::ith_largest_value(const Term& index, const std::vector<Term>& terms)
{
    // Only the last argument separates this from the smallest form: true asks for the largest
    // values.
    return ithValue(own(index.ref()), terms, true);
}

std::vector<Term> Env::ith_largest_value(long long index, const std::vector<Term>& terms)
{
    return ithValue(index, terms, true);
}

std::vector<Term> Env::ith_largest_value(int index, const std::vector<Term>& terms)
{
    return ith_largest_value(static_cast<long long>(index), terms);
}

}  // namespace Vekton
