// The scenario aggregations of `Env` (registered after `continuous_uniform`)
// and the order statistics over lists (keywords `index` and `terms`).
#include <pybind11/stl.h>

#include <vector>

#include "python/members.h"
#include "python/scalar_forms.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// One relative frequency in its five forms: (Term, Term), then a number
// threshold as int64, float64, int32, float32.
template <Term (Env::*ByTerm)(const Term&, const Term&), template <class> class ByNumber>
void defineRelativeFrequency(EnvClass& cls, const char* name, const char* doc) {
    // The type of `ByTerm` picks the (Term, Term) overload out of the overloaded name given as
    // template argument. pybind11 tries the forms of one name in registration order, so in each of
    // its passes the number forms see only arguments that this one has refused.
    cls.def(name, ByTerm, doc);
    // `s` serves only to carry a type, read back through `decltype(s)::type`. The order decides
    // where a Python number lands among these forms: 3 loads as int64, 0.5 is refused by the
    // integer caster and loads as float64, and 2**70, too large for int64, can still load as
    // float64.
    forEachScalar<long long, double, int, float>([&](auto s) {
        using S = typename decltype(s)::type;
        // A further `def` under an existing name adds an overload instead of replacing the earlier
        // one, which is how the forms come to share one Python name.
        cls.def(name, ByNumber<S>::member, doc);
    });
}

// A function template cannot be passed as a template argument, so a class template wraps the
// member: `AtLeast<double>::member` is the geq instantiation for a double threshold.
template <class S>
struct AtLeast {
    // The declared pointer type has to match the facade's signature exactly; a change there stops
    // the build here.
    static constexpr Term (Env::*member)(const Term&, S) = &Env::aggregate_relative_frequency_geq<S>;
};
template <class S>
struct AtMost {
    static constexpr Term (Env::*member)(const Term&, S) = &Env::aggregate_relative_frequency_leq<S>;
};
template <class S>
struct Equal {
    static constexpr Term (Env::*member)(const Term&, S) = &Env::aggregate_relative_frequency_eq<S>;
};

// One order statistic in its three forms (index as Term, int64, int32), in
// that order, each with the keywords `index` and `terms`.
template <class... Members>
void defineOrderStatistic(EnvClass& cls, const char* name, Members... forms) {
    (cls.def(name, forms, py::arg("index"), py::arg("terms")), ...);
}

}  // namespace

// A member named without `overload_cast` must have a single overload in `Env`, since a second one
// would make its address ambiguous. No definition here names its arguments, so scripts pass them
// by position.
void defineEnvScenarioAggregations(EnvClass& cls) {
    // The Term member, the wrapper and the Python name must be kept in agreement by hand: the
    // three wrappers hold pointers of the same type, so exchanging `AtLeast` and `AtMost` would
    // still compile.
    defineRelativeFrequency<&Env::aggregate_relative_frequency_geq, AtLeast>(
        cls, "aggregate_relative_frequency_geq",
        "Computes the relative frequency of values greater or equal the given threshold over the random term");
    defineRelativeFrequency<&Env::aggregate_relative_frequency_leq, AtMost>(
        cls, "aggregate_relative_frequency_leq",
        "Computes the relative frequency of values lower or equal the given threshold over the random term");
    defineRelativeFrequency<&Env::aggregate_relative_frequency_eq, Equal>(
        cls, "aggregate_relative_frequency_eq",
        "Computes the relative frequency of values equal to the given threshold over the random term");
    cls.def("aggregate_quantile", &Env::aggregate_quantile,
            "Computes the quantile over the random term that corresponds to the given ratio. When the Boolean "
            "parameter is true, the largest quantile is determined, otherwise the smallest.");
    cls.def("aggregate_cvar", &Env::aggregate_cvar,
            "Computes the conditional value at risk over the random term that corresponds to the given ratio. When "
            "the Boolean parameter is true, the largest quantile is determined, otherwise the smallest.");
    cls.def("aggregate_mean", &Env::aggregate_mean, "Computes the arithmetic mean over the uncertainty in the data");
    cls.def("aggregate_min", &Env::aggregate_min, "Computes the estimated minimum over the uncertain stochastic target");
    cls.def("aggregate_max", &Env::aggregate_max, "Computes the estimated maximum over the uncertain stochastic target");
    cls.def("aggregate_aav", &Env::aggregate_aav,
            "Computes the average absolute value  over the uncertain stochastic target");
    cls.def("aggregate_rmsv", &Env::aggregate_rmsv,
            "Computes the root mean square value over the uncertain stochastic target");
    cls.def("aggregate_geometric_mean", &Env::aggregate_geometric_mean,
            "Computes the geometric mean over the uncertain stochastic target");
    // By the usual definitions the biased estimate divides by the number of samples and the
    // unbiased one by one less: for 1, 2 and 3 the squared deviations sum to 2, giving 2/3 here
    // and 1 for the sample variance.
    cls.def("aggregate_variance", &Env::aggregate_variance,
            "Computes the biased variance estimate over the uncertain stochastic target");
    cls.def("aggregate_sample_variance", &Env::aggregate_sample_variance,
            "Computes the unbiased variance estimate over the uncertain stochastic target");
    cls.def("aggregate_stdev", &Env::aggregate_stdev,
            "Computes the biased standard deviation estimate over the uncertain stochastic target");
}

void defineEnvOrderStatistics(EnvClass& cls) {
    // The forms differ in the index type alone, so the casts spell out the whole parameter list to
    // select each. An index of 2 that the Term form refuses loads as int64; 1.5 fits neither
    // integer form.
    defineOrderStatistic(cls, "ith_smallest_value",
                         py::overload_cast<const Term&, const std::vector<Term>&>(&Env::ith_smallest_value),
                         py::overload_cast<long long, const std::vector<Term>&>(&Env::ith_smallest_value),
                         py::overload_cast<int, const std::vector<Term>&>(&Env::ith_smallest_value));
    defineOrderStatistic(cls, "ith_largest_value",
                         py::overload_cast<const Term&, const std::vector<Term>&>(&Env::ith_largest_value),
                         py::overload_cast<long long, const std::vector<Term>&>(&Env::ith_largest_value),
                         py::overload_cast<int, const std::vector<Term>&>(&Env::ith_largest_value));
}

}  // namespace Vekton
