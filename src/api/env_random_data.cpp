// Random-data members of the facade: each converts its arguments and hands
// them to the environment, which checks the parameters, draws one sample per
// future and refuses a non-stochastic environment.
#include <cstdint>
#include <vector>

#include "api/env.h"
#include "core/user_inputs.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// A list as the environment takes it: integers as int64_t (which need not
// be `long long`), doubles and bools unchanged.
std::vector<std::int64_t> envList(const std::vector<long long>& values) { return {values.begin(), values.end()}; }
// Returning a reference avoids a copy at this step. It stays valid during the environment's call
// because the caller's vector outlives that expression.
const std::vector<double>& envList(const std::vector<double>& values) { return values; }
const std::vector<bool>& envList(const std::vector<bool>& values) { return values; }

}  // namespace

// The draws go through requireEnv() and have no empty-term branch of their own, unlike the
// operators, which test impl() for null.
Term Env::discrete_uniform(long long low, long long high) { return made(requireEnv()->discreteUniform(low, high)); }

Term Env::continuous_uniform(double low, double high) { return made(requireEnv()->continuousUniform(low, high)); }

Term Env::continuous_exponential(double lambda, double low, double high)
{
    return made(requireEnv()->continuousExponential(lambda, low, high));
}

Term Env::discrete_exponential(double lambda, double low, double high)
{
    return made(requireEnv()->discreteExponential(lambda, low, high));
}

Term Env::bernoulli(double p) { return made(requireEnv()->bernoulli(p)); }

Term Env::binomial(double p, long long n) { return made(requireEnv()->binomial(p, n)); }

Term Env::poisson(double mean, double upper) { return made(requireEnv()->poisson(mean, upper)); }

Term Env::normal(double mean, double stdev) { return made(requireEnv()->normal(mean, stdev)); }

// The bounds select the four-argument form of the environment's normal; the form above passes no
// bounds at all instead of substituting wide ones.
Term Env::normal(double mean, double stdev, double low, double high)
{
    return made(requireEnv()->normal(mean, stdev, low, high));
}

Term Env::gamma(double shape, double scale, double upper) { return made(requireEnv()->gamma(shape, scale, upper)); }

// Weights and samples are converted independently by overloads of envList. A long long list
// becomes a temporary int64_t vector that lives until the environment's call has returned, while
// the other lists are passed by reference.
template <class Weight, class Sample>
Term Env::categorical_distribution(const std::vector<Weight>& weights, const std::vector<Sample>& values)
{
    return made(requireEnv()->categoricalDistribution(envList(weights), envList(values)));
}

// The template body is defined in this source file, so other sources can link only against the
// pairs instantiated here: two weight types times three sample types. A new pair needs its own
// line.
template Term Env::categorical_distribution(const std::vector<long long>&, const std::vector<bool>&);
template Term Env::categorical_distribution(const std::vector<long long>&, const std::vector<long long>&);
template Term Env::categorical_distribution(const std::vector<long long>&, const std::vector<double>&);
template Term Env::categorical_distribution(const std::vector<double>&, const std::vector<bool>&);
template Term Env::categorical_distribution(const std::vector<double>&, const std::vector<long long>&);
template Term Env::categorical_distribution(const std::vector<double>&, const std::vector<double>&);

Term Env::user_distribution(UserDistribution& sampler)
{
    Vekton_Impl::Env* env = requireEnv();
    // Declared outside the block so that the samples survive the end of the UserCall scope.
    std::vector<double> samples;
    {
        // The block confines the UserCall object to the user's code. It is destroyed before
        // makeRealRandomData runs, and also when sample_n throws.
        const Vekton_Impl::UserCall call(env);
        // The sampler is asked for one value per future, using the count in force at this moment.
        samples = sampler.sample_n(env->futureCount);
    }
    return made(env->makeRealRandomData(samples));
}

std::vector<Term> Env::user_vector_distribution(UserVectorDistribution& sampler)
{
    // The environment receives the sampler itself and calls for no sample list here; the wrappers
    // it returns become terms in the same order.
    return madeAll(requireEnv()->userVectorDistribution(&sampler));
}

}  // namespace Vekton
