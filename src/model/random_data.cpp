// Random data: stochastic leaves drawn once per future when they are made.
// Every draw comes from the process's random engine, directly (uniform,
// exponential, Bernoulli, categorical) or through a local MT19937 seeded
// from it (binomial, Poisson, normal, gamma), so the samples follow from the
// engine's state when the operation begins.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include <boost/random/binomial_distribution.hpp>
#include <boost/random/gamma_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/poisson_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include "ZORBELIB/random.h"
#include "api/user_callbacks.h"
#include "core/data_column.h"
#include "core/mutable_data.h"
#include "core/user_inputs.h"
#include "model/frame.h"

namespace Vekton_Impl {

namespace {

using DataStructures::Value;

// The sample type picks the overload and with it the kind of Value: integers go in as long long,
// doubles pass through userResult, and bools stay bools.
Value sampleValue(std::int64_t x) { return Value(static_cast<long long>(x), 0); }
Value sampleValue(double x) { return userResult(x); }
Value sampleValue(bool x) { return Value(x); }

// The random data term over the samples: main term, layer-0 store, the
// column of the scenario slots, load pair and column list, made together.
template <class Sample>
TermWrapper* makeRandomData(Env* env, const std::vector<Sample>& samples) {
    // Both refusals come before the scope opens, so there is nothing to take back. A sample vector
    // longer than futureCount is accepted.
    if (env->scenarioEnv == nullptr) throw std::runtime_error("Creating random data for non-stochastic environment!\n");
    const auto futures = static_cast<std::size_t>(env->futureCount);
    if (samples.size() < futures) throw std::runtime_error("Random data needs one sample per future!\n");
    FactoryScope scope(*env);
    auto* handle = new TermWrapper(env);
    // Read before the datum is made, as the index for the load pair below. storeIndex likewise
    // takes the store count before its push, so with two stores present the new one gets index 2.
    const int dataIndex = static_cast<int>(env->dataTerms.size());
    auto* main = new MutableData(env, 0, 0, sampleValue(samples[0]));
    // Terms built over this handle depend on the flag: inputsRuleCopies answers with one copy per
    // slot as soon as one input's main term is not deterministic.
    main->deterministic = false;
    const int storeIndex = static_cast<int>(env->stochasticStores.size());
    FutureValues store;
    store.stochastic = futures > 1;
    store.values.reserve(store.stochastic ? futures : 1);
    std::vector<Value> slots;
    // The first sampledCount futures go both to the store and to the slots, so slot j holds the
    // sample of future j. With 3 slots and 10 futures, samples 0 to 2 land in both and the later
    // loop adds 3 to 9 to the store alone.
    for (int i = 0; i < env->sampledCount; ++i) {
        store.add(sampleValue(samples[i]));
        slots.push_back(sampleValue(samples[i]));
    }
    auto* column = new DataColumn(env->scenarioEnv.get(), slots);
    handle->setColumn(column);
    for (std::size_t i = static_cast<std::size_t>(env->sampledCount); i < futures; ++i)
        store.add(sampleValue(samples[i]));
    // Each push is followed by its own undo step, so a throw between two of them reverts just the
    // lists already extended. The undo steps use pop_back and therefore rely on the entry being
    // last again when they run.
    env->stochasticStores.push_back(std::move(store));
    env->recordUndo([env] { env->stochasticStores.pop_back(); });
    env->loadPairs[0].emplace_back(dataIndex, storeIndex);
    env->recordUndo([env] { env->loadPairs[0].pop_back(); });
    env->randomDataColumns.push_back(column);
    env->recordUndo([env] { env->randomDataColumns.pop_back(); });
    handle->main = main;
    scope.commit();
    return handle;
}

// N samples of draw(), in future order.
template <class Sample, class Draw>
std::vector<Sample> drawSamples(const Env& env, Draw draw) {
    // Sized for all futures, not just the sampled slots. The calls run one after another, so the
    // state of the generator behind `draw` carries over from one future to the next.
    std::vector<Sample> samples(static_cast<std::size_t>(env.futureCount));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = draw();
    return samples;
}

// A uniform double in [0, 1) from the process's engine.
double unitDraw() { return boost::random::uniform_real_distribution<double>(0.0, 1.0)(Corrobane::randomEngine); }

// 1 - u for a unit draw u, kept in [0, 1].
double complementDraw() { return std::min(1.0, std::max(0.0, 1.0 - unitDraw())); }

// The engine of one binomial, Poisson, normal or gamma operation.
boost::random::mt19937 localEngine() {
    // The process's engine supplies only the seed; the draws of the operation then advance the
    // local generator. Equal seeds therefore give equal sequences, and the number of futures does
    // not change how far this call moves the process's engine.
    return boost::random::mt19937(static_cast<std::uint32_t>(Corrobane::drawRandomInt(0, 1000000)));
}

// x (integral already) as a 64-bit integer, limited to the 64-bit range; NaN gives 0.
std::int64_t clampedInteger(double x) {
    // The tests must precede the cast, because converting NaN or an out-of-range double to an
    // integer is undefined in C++. The upper literal rounds to 2^63 as a double, so >= also
    // catches 2^63 itself, which does not fit, while the next lower double still casts exactly.
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return LLONG_MAX;
    if (x <= -9223372036854775808.0) return LLONG_MIN;
    return static_cast<std::int64_t>(x);
}

// N draws of the value of the first weight share above a unit draw.
template <class Weight, class Sample>
std::vector<Sample> categoricalSamples(const Env& env, const std::vector<Weight>& weights,
                                       const std::vector<Sample>& values) {
    if (weights.empty()) throw std::runtime_error("Creating categorical distribution: Vector of weights is empty!\n");
    if (weights.size() != values.size())
        throw std::runtime_error(
            "Creating categorical distribution: Vectors of weights and values cannot be of different dimensions!\n");
    double total = 0;
    double largest = 0;
    for (Weight w : weights) {
        const auto x = static_cast<double>(w);
        // Tested first because NaN would slip past the x < 0 check and spoil the total.
        if (!std::isfinite(x))
            throw std::runtime_error("All weights must be finite numbers when creating a categorical distribution!\n");
        if (x < 0)
            throw std::runtime_error(
                "All weights must be greater or equal zero when creating a categorical distribution!\n");
        total += x;
        largest = std::max(largest, x);
    }
    // Weights that are all zero stop here, before anything is divided by the total. An infinite
    // total passes and is handled by the scaling below.
    if (total < DataStructures::valueTolerance)
        throw std::runtime_error("Weights too small when creating categorical distribution!\n");
    // Weights whose sum leaves the doubles are taken relative to the largest;
    // any other sum divides by 1, which leaves every share as it is.
    const double scale = std::isfinite(total) ? 1.0 : largest;
    // Two weights of 1e308 add up to infinity, so scale becomes 1e308, the new total is 2 and the
    // shares come out as 0.5 and 1.
    if (scale != 1.0) {
        total = 0;
        for (Weight w : weights) total += static_cast<double>(w) / scale;
    }
    std::vector<double> shares(weights.size());
    // Running sums of the normalised weights: {1, 3} has total 4 and gives shares {0.25, 1}.
    shares[0] = static_cast<double>(weights[0]) / scale / total;
    for (std::size_t j = 1; j < weights.size(); ++j)
        shares[j] = shares[j - 1] + static_cast<double>(weights[j]) / scale / total;
    return drawSamples<Sample>(env, [&] {
        const double u = unitDraw();
        // upper_bound finds the first share strictly above u. With shares {0.25, 1}, u = 0.1 picks
        // index 0 and u = 0.25 picks index 1. A leading zero weight has share 0 and is passed over
        // even when u is 0.
        const auto l = static_cast<std::size_t>(std::upper_bound(shares.begin(), shares.end(), u) - shares.begin());
        // Rounding can leave the last share slightly below 1, so a draw at or above it would point
        // one past the end; the limit maps it to the last value.
        return values[std::min(l, values.size() - 1)];
    });
}

// Refuses the distribution when any of its parameters is NaN, before anything
// is drawn or made: a NaN would pass the range checks and reach every future.
void requireNumbers(std::initializer_list<double> parameters, const char* refusal) {
    for (double x : parameters)
        if (std::isnan(x)) throw std::runtime_error(refusal);
}

}  // namespace

// These three entries make the template above reachable for each sample type. The samples may come
// from the distributions below or from a caller, who must supply at least one per future.
TermWrapper* Env::makeIntegerRandomData(const std::vector<std::int64_t>& samples) {
    return makeRandomData(this, samples);
}

TermWrapper* Env::makeRealRandomData(const std::vector<double>& samples) { return makeRandomData(this, samples); }

TermWrapper* Env::makeBoolRandomData(const std::vector<bool>& samples) {
    return makeRandomData(this, samples);
}

TermWrapper* Env::discreteUniform(std::int64_t low, std::int64_t high) {
    // The parameters are 64 bits wide, but bounds outside the int range are refused before the
    // first draw.
    if (low < INT_MIN || low > INT_MAX || high < INT_MIN || high > INT_MAX)
        throw std::runtime_error(
            "Creating discrete uniform distribution: Bounds must lie in [-2147483648,2147483647]!\n");
    return makeIntegerRandomData(drawSamples<std::int64_t>(
        *this, [&] { return static_cast<std::int64_t>(Corrobane::drawRandomInt(static_cast<long long>(low),
                                                                                static_cast<long long>(high))); }));
}

TermWrapper* Env::continuousUniform(double low, double high) {
    // The uniform draw retries until it lands below high: NaN or infinite
    // bounds would never let it.
    if (!std::isfinite(low) || !std::isfinite(high))
        throw std::runtime_error("Creating continuous uniform distribution: Bounds must be finite numbers!\n");
    return makeRealRandomData(drawSamples<double>(*this, [&] {
        // Equal or reversed bounds give low for every future without touching the engine;
        // otherwise the draw lies in [low, high).
        if (low >= high) return low;
        return boost::random::uniform_real_distribution<double>(low, high)(Corrobane::randomEngine);
    }));
}

TermWrapper* Env::continuousExponential(double lambda, double low, double high) {
    if (lambda <= DataStructures::valueTolerance)
        throw std::runtime_error("Creating continuous expnential distribution: Parameter lamba is too small\n");
    // This also catches a NaN lambda, since NaN <= valueTolerance is false and passes the check
    // above.
    requireNumbers({lambda, low, high},
                   "Creating continuous exponential distribution: Parameter lambda and the bounds must be numbers!\n");
    return makeRealRandomData(drawSamples<double>(*this, [&] {
        const double g = complementDraw();
        // Guards the logarithm of 0: the sample would be infinite, so it takes the upper bound.
        if (g == 0) return high;
        // Inverse transform: for g uniform, -log(g) / lambda is exponential with rate lambda. With
        // lambda = 2, g = 0.5 gives about 0.347. Samples outside the bounds are moved onto them,
        // not redrawn, so the bounds collect that probability; high is applied last and wins if
        // low lies above it.
        return std::min(high, std::max(-std::log(g) / lambda, low));
    }));
}

TermWrapper* Env::discreteExponential(double lambda, double low, double high) {
    if (lambda <= DataStructures::valueTolerance)
        throw std::runtime_error("Creating discrete expnential distribution: Parameter lamba is too small\n");
    requireNumbers({lambda, low, high},
                   "Creating discrete exponential distribution: Parameter lambda and the bounds must be numbers!\n");
    // The bounds are rounded inward to integers, so a clamped sample stays inside the given range:
    // low 1.2 becomes 2 and high 5.7 becomes 5.
    const double lo = std::ceil(low);
    const double hi = std::floor(high);
    return makeIntegerRandomData(drawSamples<std::int64_t>(*this, [&] {
        const double g = complementDraw();
        if (g == 0) return clampedInteger(hi);
        // The exponential sample is rounded down before clamping: lambda = 0.5 and g = 0.1 give
        // about 4.6, hence 4. Infinite bounds are allowed, and clampedInteger keeps whatever
        // results within 64 bits.
        return clampedInteger(std::min(hi, std::max(std::floor(-std::log(g) / lambda), lo)));
    }));
}

TermWrapper* Env::bernoulli(double p) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(p >= 0 && p <= 1))
        throw std::runtime_error("Creating Bernoulli distribution: Probability must be in [0,1]!\n");
    // The comparison is strict and the draw lies in [0, 1), so p = 0 never yields 1 and p = 1
    // always does.
    return makeIntegerRandomData(
        drawSamples<std::int64_t>(*this, [&] { return static_cast<std::int64_t>(p > unitDraw() ? 1 : 0); }));
}

TermWrapper* Env::binomial(double p, std::int64_t n) {
    // The draw computes n + 1 as an int.
    if (!(p >= 0 && p <= 1) || n < 0 || n >= INT_MAX)
        throw std::runtime_error(
            "Creating binomial distribution: Probability must be in [0,1] and the number of trials in "
            "[0,2147483646]!\n");
    // Seeded only after the parameters pass, so a refused call leaves the process's engine where
    // it was.
    boost::random::mt19937 engine = localEngine();
    // The lambda captures the distribution and the engine by reference; a copy made per draw would
    // repeat the same sample for every future.
    boost::random::binomial_distribution<int> draw(static_cast<int>(n), p);
    return makeIntegerRandomData(
        drawSamples<std::int64_t>(*this, [&] { return static_cast<std::int64_t>(draw(engine)); }));
}

// Boost's Poisson distribution keeps the parameters of its two methods in a
// union; GCC cannot see that only the one for the mean is read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TermWrapper* Env::poisson(double mean, double upper) {
    // The distribution returns int, so the mean has to stay below the int limit. NaN fails the
    // comparison and is refused here too.
    if (!(mean > 0 && mean < INT_MAX))
        throw std::runtime_error("Creating Poisson distribution: Mean must be positive and below 2147483647!\n");
    requireNumbers({upper}, "Creating Poisson distribution: The upper bound must be a number!\n");
    boost::random::mt19937 engine = localEngine();
    boost::random::poisson_distribution<int> draw(mean);
    // Rounded down so that capped samples remain whole numbers: with upper = 4.7 a draw of 6
    // becomes 4. An infinite upper leaves the draws uncapped, and the samples are kept as doubles.
    const double cap = std::floor(upper);
    return makeRealRandomData(
        drawSamples<double>(*this, [&] { return std::min(static_cast<double>(draw(engine)), cap); }));
}
#pragma GCC diagnostic pop

TermWrapper* Env::normal(double mean, double stdev, double low, double high) {
    // NaN fails this test as well, which is why stdev is absent from the list checked next.
    if (!(stdev >= 0))
        throw std::runtime_error("Creating normal distribution: Standard deviation must not be negative!\n");
    requireNumbers({mean, low, high}, "Creating normal distribution: Mean and bounds must be numbers!\n");
    boost::random::mt19937 engine = localEngine();
    boost::random::normal_distribution<double> draw(0.0, 1.0);
    // A standard normal draw is scaled and shifted, then clamped: with mean 10 and stdev 2, a draw
    // of -1.5 gives 7, and low = 8 raises it to 8. High is applied last, so it wins over a larger
    // low. A stdev of 0 gives the clamped mean when that mean is finite.
    return makeRealRandomData(
        drawSamples<double>(*this, [&] { return std::min(std::max(mean + stdev * draw(engine), low), high); }));
}

// The same draw as above without clamping. Starting from the same engine state, both overloads
// produce the same underlying normal draws.
TermWrapper* Env::normal(double mean, double stdev) {
    if (!(stdev >= 0))
        throw std::runtime_error("Creating normal distribution: Standard deviation must not be negative!\n");
    requireNumbers({mean}, "Creating normal distribution: Mean must be a number!\n");
    boost::random::mt19937 engine = localEngine();
    boost::random::normal_distribution<double> draw(0.0, 1.0);
    return makeRealRandomData(drawSamples<double>(*this, [&] { return mean + stdev * draw(engine); }));
}

TermWrapper* Env::gamma(double shape, double scale, double upper) {
    // Shape and scale must reach the tolerance, not merely exceed zero; the negated form refuses
    // NaN too.
    if (!(shape >= DataStructures::valueTolerance) || !(scale >= DataStructures::valueTolerance))
        throw std::runtime_error(
            "Error when creating gamma distribution!\ngamma - shape and scale parameters must be positive!\n");
    requireNumbers({upper}, "Error when creating gamma distribution!\ngamma - the upper bound must be a number!\n");
    boost::random::mt19937 engine = localEngine();
    boost::random::gamma_distribution<double> draw(shape, 1.0);
    // The distribution is drawn with scale 1 and multiplied here: a draw of 2.5 with scale 3 gives
    // 7.5, which upper = 5 cuts to 5. The upper bound is applied after the floor at 0, so a
    // negative upper becomes the sample.
    return makeRealRandomData(
        drawSamples<double>(*this, [&] { return std::min(std::max(scale * draw(engine), 0.0), upper); }));
}

// The six overloads differ only in types. The weights are converted to double for the shares,
// while the value type decides which kind of random data is made.
TermWrapper* Env::categoricalDistribution(const std::vector<std::int64_t>& weights,
                                          const std::vector<std::int64_t>& values) {
    return makeIntegerRandomData(categoricalSamples(*this, weights, values));
}

TermWrapper* Env::categoricalDistribution(const std::vector<std::int64_t>& weights, const std::vector<double>& values) {
    return makeRealRandomData(categoricalSamples(*this, weights, values));
}

TermWrapper* Env::categoricalDistribution(const std::vector<std::int64_t>& weights, const std::vector<bool>& values) {
    return makeBoolRandomData(categoricalSamples(*this, weights, values));
}

TermWrapper* Env::categoricalDistribution(const std::vector<double>& weights, const std::vector<std::int64_t>& values) {
    return makeIntegerRandomData(categoricalSamples(*this, weights, values));
}

TermWrapper* Env::categoricalDistribution(const std::vector<double>& weights, const std::vector<double>& values) {
    return makeRealRandomData(categoricalSamples(*this, weights, values));
}

TermWrapper* Env::categoricalDistribution(const std::vector<double>& weights, const std::vector<bool>& values) {
    return makeBoolRandomData(categoricalSamples(*this, weights, values));
}

// Lets the user's sampler produce all futures in one call, one row per future, and turns each
// column into a random data handle. The rows are checked in full before any handle is made.
std::vector<TermWrapper*> Env::userVectorDistribution(Vekton::UserVectorDistribution* sampler) {
    std::vector<std::vector<double>> rows;
    {
        // The block ends the UserCall as soon as sample_n returns, before the rows are checked and
        // terms are built.
        const UserCall call(this);
        rows = sampler->sample_n(futureCount);
    }
    // The first row sets the number of components. Longer rows are accepted and their surplus is
    // ignored; an empty first row leads to an empty list of handles.
    const std::size_t components = rows.empty() ? 0 : rows[0].size();
    bool complete = rows.size() >= static_cast<std::size_t>(futureCount);
    for (const std::vector<double>& row : rows) complete = complete && row.size() >= components;
    if (!complete)
        throw std::runtime_error(
            "Error in user_vector_distribution! sample_n must return one sample per future, each as long as the "
            "first!\n");
    // One scope around the whole loop: if a later component throws, the handles made for earlier
    // ones are taken back as well.
    FactoryScope scope(*this);
    std::vector<TermWrapper*> handles;
    std::vector<double> samples(rows.size());
    for (std::size_t k = 0; k < components; ++k) {
        // Transposes the rows: {{1, 2}, {3, 4}} gives samples {1, 3} for the first handle and {2,
        // 4} for the second. The buffer is refilled for each component.
        for (std::size_t f = 0; f < rows.size(); ++f) samples[f] = rows[f][k];
        handles.push_back(makeRealRandomData(samples));
    }
    scope.commit();
    return handles;
}

}  // namespace Vekton_Impl
