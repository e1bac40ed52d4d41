// The random-data methods of `Env`, positional only unless a form names its
// arguments. Uniform data is registered right after `evaluate`; the other
// distributions come after the user-defined terms, in the order below, which
// is also the order in which `categorical_distribution` tries its forms. The
// user distributions call their sampler during the call and keep nothing;
// the user-defined stochastic terms keep theirs until the environment ends.
#include <pybind11/stl.h>

#include <type_traits>
#include <vector>

#include "python/conversions.h"
#include "python/keep_until_end.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// One `categorical_distribution` form; bool values load strictly (DataBool).
template <class Weight, class Sample>
void defineCategoricalDistribution(EnvClass& cls) {
    if constexpr (std::is_same_v<Sample, bool>) {
        cls.def(
            "categorical_distribution",
            [](Env& env, const std::vector<Weight>& weights, const std::vector<DataBool>& values) {
                return env.categorical_distribution(weights, toBools(values));
            },
            py::arg("weights"), py::arg("values"));
    } else {
        cls.def("categorical_distribution", &Env::categorical_distribution<Weight, Sample>, py::arg("weights"),
                py::arg("values"));
    }
}

// The three value kinds of one weight kind: bool, int64, float64.
template <class Weight>
void defineCategoricalDistributions(EnvClass& cls) {
    defineCategoricalDistribution<Weight, bool>(cls);
    defineCategoricalDistribution<Weight, long long>(cls);
    defineCategoricalDistribution<Weight, double>(cls);
}

}  // namespace

void defineEnvUniformData(EnvClass& cls) {
    cls.def("discrete_uniform", &Env::discrete_uniform, "Chooses every integer in [low,high] with equal probability");
    cls.def("continuous_uniform", &Env::continuous_uniform, "Chooses every double in [low,high] with equal probability");
}

void defineEnvRandomData(EnvClass& cls) {
    cls.def("continuous_exponential", &Env::continuous_exponential);
    cls.def("discrete_exponential", &Env::discrete_exponential);
    cls.def("bernoulli", &Env::bernoulli);
    cls.def("binomial", &Env::binomial);
    defineCategoricalDistributions<long long>(cls);
    defineCategoricalDistributions<double>(cls);
    cls.def("poisson", &Env::poisson);
    cls.def("normal", py::overload_cast<double, double>(&Env::normal), py::arg("mean"), py::arg("stdev"));
    cls.def("normal", py::overload_cast<double, double, double, double>(&Env::normal), py::arg("mean"),
            py::arg("stdev"), py::arg("low"), py::arg("high"));
    cls.def("gamma", &Env::gamma);
    cls.def("user_distribution", &Env::user_distribution);
    cls.def("user_vector_distribution", &Env::user_vector_distribution);
    cls.def("user_defined_stochastic_term", keepingCallback<Term, UserStochTerm>(&Env::user_defined_stochastic_term));
    cls.def("user_defined_stochastic_vector",
            keepingCallback<std::vector<Term>, UserStochVector>(&Env::user_defined_stochastic_vector));
}

}  // namespace Vekton
