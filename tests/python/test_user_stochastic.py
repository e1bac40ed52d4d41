"""User distributions and user-defined stochastic terms and vectors."""
import gc
import weakref

import pytest

import zentrivox
from zentrivox import PyExp

FUTURES = 6
NOT_STOCHASTIC = "Creating random data for non-stochastic environment!\n"


def stochastic_env():
    """An environment of six futures, every one a scenario slot."""
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(FUTURES, 0)
    return env


class Listed(zentrivox.UserDistribution):
    """Hands out a fixed list (or its first n values) and logs each request."""

    def __init__(self, values=None):
        super().__init__()
        self.values = values
        self.asked = []

    def sample_n(self, n):
        self.asked.append(n)
        return list(self.values) if self.values is not None else [float(3 * k) for k in range(n)]


class Rows(zentrivox.UserVectorDistribution):
    def __init__(self, rows=None):
        super().__init__()
        self.rows = rows
        self.asked = []

    def sample_n(self, n):
        self.asked.append(n)
        return self.rows if self.rows is not None else [[k, 10 * k, 100 * k] for k in range(n)]


class Shifted(zentrivox.UserStochTerm):
    """Samples (sum of the features - 3)^2 + noise, the noise of mean 0."""

    NOISE = [-2.5, -1.5, -0.5, 0.5, 1.5, 2.5]

    def __init__(self, short=0):
        super().__init__()
        self.calls = []
        self.short = short

    def sample_n(self, features, n):
        self.calls.append((features, n))
        centre = (sum(features) - 3) ** 2
        return [centre + self.NOISE[j % len(self.NOISE)] for j in range(n - self.short)]


class Spread(zentrivox.UserStochVector):
    """Row j: the feature sum plus j, and minus j."""

    def __init__(self, width=2):
        super().__init__()
        self.calls = []
        self.width = width

    def sample_n(self, features, n):
        self.calls.append((features, n))
        return [[sum(features) + j, sum(features) - j][:self.width] for j in range(n)]


def test_a_user_distribution_is_drawn_once_per_future():
    env = stochastic_env()
    sampler = Listed()
    r = env.user_distribution(sampler)
    assert sampler.asked == [FUTURES]
    assert not r.is_deterministic()
    assert r.get_values() == [0.0, 3.0, 6.0, 9.0, 12.0, 15.0]
    assert env.aggregate_mean(r).get_value() == pytest.approx(7.5)
    # Values past the futures are ignored; the sampler is not kept.
    longer = Listed([float(k) for k in range(FUTURES + 2)])
    alive = weakref.ref(longer)
    assert env.user_distribution(longer).get_values() == [float(k) for k in range(FUTURES)]
    del longer
    gc.collect()
    assert alive() is None
    env.end()


def test_a_user_vector_distribution_gives_one_term_per_component():
    env = stochastic_env()
    sampler = Rows()
    terms = env.user_vector_distribution(sampler)
    assert sampler.asked == [FUTURES]
    assert [t.get_values() for t in terms] == [[float(c * k) for k in range(FUTURES)] for c in (1, 10, 100)]
    env.end()


@pytest.mark.parametrize("make, text", [
    (lambda env: env.user_distribution(Listed([1.0] * (FUTURES - 1))), "Random data needs one sample per future!\n"),
    (lambda env: env.user_vector_distribution(Rows([[1.0, 2.0]] * (FUTURES - 1))),
     "Error in user_vector_distribution! sample_n must return one sample per future, each as long as the first!\n"),
    (lambda env: env.user_vector_distribution(Rows([[1.0, 2.0]] + [[1.0]] * (FUTURES - 1))),
     "Error in user_vector_distribution! sample_n must return one sample per future, each as long as the first!\n"),
    (lambda env: env.user_distribution(zentrivox.UserDistribution()),
     'Tried to call pure virtual function "UserDistribution::sample_n"'),
    (lambda env: env.user_vector_distribution(Rows("row")), "Rows.sample_n() must return a list of lists of floats, not str\n"),
], ids=["short list", "short rows", "ragged rows", "no sample_n", "wrong type"])
def test_user_distribution_results_that_do_not_fit_are_refused(make, text):
    env = stochastic_env()
    with pytest.raises(PyExp) as info:
        make(env)
    assert str(info.value).startswith(text)
    env.end()


@pytest.mark.parametrize("sampler", [Listed(), Rows()], ids=["scalar", "vector"])
def test_a_deterministic_environment_calls_the_sampler_then_refuses(sampler):
    env = zentrivox.Env()
    method = env.user_distribution if isinstance(sampler, Listed) else env.user_vector_distribution
    with pytest.raises(PyExp) as info:
        method(sampler)
    assert str(info.value) == NOT_STOCHASTIC
    assert sampler.asked == [100000]
    env.end()


def test_a_user_defined_stochastic_term_samples_both_environments():
    env = stochastic_env()
    x = env.continuous(0, 6, 1)
    sampler = Shifted()
    s = env.user_defined_stochastic_term([x, env.convert(2)], sampler)
    assert sampler.calls == [([1.0, 2.0], FUTURES), ([1.0, 2.0], FUTURES)]
    assert not s.is_deterministic()
    assert s.get_values() == Shifted.NOISE
    assert len(sampler.calls) == 2
    env.end()


def test_a_changed_feature_draws_the_samples_again_during_a_solve():
    env = stochastic_env()
    x = env.continuous(0, 6, 0)
    sampler = Shifted()
    mean = env.aggregate_mean(env.user_defined_stochastic_term([x], sampler))
    best = env.minimize(mean, 0.3)
    assert len(sampler.calls) > 2
    assert x.get_value() == pytest.approx(3, abs=0.05)
    assert best == mean.get_value() == pytest.approx((x.get_value() - 3) ** 2)
    env.end()


def test_a_user_defined_stochastic_vector_gives_one_term_per_component():
    env = stochastic_env()
    sampler = Spread()
    up, down = env.user_defined_stochastic_vector([env.convert(5), zentrivox.Term()], sampler, 2)
    assert sampler.calls == [([5.0], FUTURES), ([5.0], FUTURES)]
    assert up.get_values() == [5.0 + j for j in range(FUTURES)]
    assert down.get_values() == [5.0 - j for j in range(FUTURES)]
    assert env.user_defined_stochastic_vector([], Spread(), 0) == []
    env.end()


@pytest.mark.parametrize("stochastic, make, text", [
    (False, lambda env, x: env.user_defined_stochastic_term([x], Shifted()), NOT_STOCHASTIC),
    (False, lambda env, x: env.user_defined_stochastic_vector([x], Spread(), 2), NOT_STOCHASTIC),
    (True, lambda env, x: env.user_defined_stochastic_term([x, env.continuous_uniform(0, 1)], Shifted()),
     "Error when creating user defined stochastic term!\nInput term is not unique for all futures\n"),
    (True, lambda env, x: env.user_defined_stochastic_vector([env.continuous_uniform(0, 1)], Spread(), 2),
     "Error when creating user defined stochastic vector!\nInput term is not unique for all futures\n"),
    (True, lambda env, x: env.user_defined_stochastic_term([x], Shifted(short=1)),
     "Error in user defined stochastic term! sample_n must return exactly the requested number of samples!\n"),
    (True, lambda env, x: env.user_defined_stochastic_vector([x], Spread(width=1), 2),
     "Error in user defined stochastic vector! sample_n must return exactly the requested number of samples, "
     "each with a value for every component!\n"),
    (True, lambda env, x: env.user_defined_stochastic_term([x], zentrivox.UserStochTerm()),
     'Tried to call pure virtual function "UserStochTerm::sample_n"'),
    (True, lambda env, x: env.user_defined_stochastic_vector([x], zentrivox.UserStochVector(), 1),
     'Tried to call pure virtual function "UserStochVector::sample_n"'),
], ids=["term, deterministic environment", "vector, deterministic environment", "term, random feature",
        "vector, random feature", "too few samples", "short rows", "term without sample_n",
        "vector without sample_n"])
def test_user_defined_stochastic_terms_refuse_with_their_texts(stochastic, make, text):
    env = zentrivox.Env(stochastic)
    if stochastic:
        env.set_stochastic_parameters(FUTURES, 0)
    x = env.continuous(0, 1)
    with pytest.raises(PyExp) as info:
        make(env, x)
    assert str(info.value) == text
    # The refused call left nothing that a solve would evaluate.
    assert env.minimize(x, 0.05) == 0.0
    env.end()


def test_a_sampler_exception_reaches_the_caller_as_itself():
    class Failing(zentrivox.UserStochTerm):
        def sample_n(self, features, n):
            raise KeyError(n)

    env = stochastic_env()
    with pytest.raises(KeyError) as info:
        env.user_defined_stochastic_term([env.continuous(0, 1)], Failing())
    assert info.value.args == (FUTURES,)
    env.end()


def test_arguments_no_form_takes_raise_type_error():
    env = stochastic_env()
    x = env.continuous(0, 1)
    with pytest.raises(TypeError):
        env.user_defined_stochastic_vector([x], Spread(), 2 ** 31)
    with pytest.raises(TypeError):
        env.user_defined_stochastic_term([x], Spread())
    with pytest.raises(TypeError):
        env.user_distribution(Rows())
    env.end()


def test_samplers_live_until_their_environment_ends():
    env = stochastic_env()
    x = env.continuous(0, 6, 0)
    scalar, rows = Shifted(), Spread()
    mean = env.aggregate_mean(env.user_defined_stochastic_term([x], scalar))
    spread = env.aggregate_mean(env.user_defined_stochastic_vector([x], rows, 2)[1])
    alive = [weakref.ref(scalar), weakref.ref(rows)]
    del scalar, rows
    gc.collect()
    assert all(ref() is not None for ref in alive)
    env.minimize(mean + spread, 0.1)
    env.end()
    gc.collect()
    assert all(ref() is None for ref in alive)


def test_nothing_is_sampled_after_end():
    env = stochastic_env()
    x = env.continuous(0, 1)
    distribution, scalar, rows = Listed(), Shifted(), Spread()
    env.end()
    with pytest.raises(PyExp, match="Environment has been ended!"):
        env.user_distribution(distribution)
    with pytest.raises(PyExp, match="Environment has been ended!"):
        env.user_vector_distribution(Rows())
    assert isinstance(env.user_defined_stochastic_term([x], scalar), zentrivox.Term)
    assert env.user_defined_stochastic_vector([x], rows, 2) == []
    assert distribution.asked == [] and scalar.calls == [] and rows.calls == []
