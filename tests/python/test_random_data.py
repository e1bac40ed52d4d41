import math

import pytest

import zentrivox

# Futures of the statistical checks; tolerances are 6 standard errors.
FUTURES = 20000
SEED = 4711


STOCHASTIC = (FUTURES, 0, SEED)


def moments(values):
    n = len(values)
    mean = sum(values) / n
    return mean, sum((v - mean) ** 2 for v in values) / n


def geometric(rate):
    """Mean, variance and kurtosis of floor(Exp(rate)), a geometric count."""
    q = math.exp(-rate)
    return q / (1 - q), q / (1 - q) ** 2, 9 + (1 - q) ** 2 / q


def bernoulli_kurtosis(p):
    return (1 - 6 * p * (1 - p)) / (p * (1 - p)) + 3


# name, maker, mean, variance, kurtosis (fourth central moment / variance^2)
DISTRIBUTIONS = [
    ("discrete_uniform", lambda e: e.discrete_uniform(1, 6), 3.5, 35 / 12, 1.73),
    ("continuous_uniform", lambda e: e.continuous_uniform(-2.0, 4.0), 1.0, 3.0, 1.8),
    ("continuous_exponential", lambda e: e.continuous_exponential(0.5, 0.0, 1e9), 2.0, 4.0, 9),
    ("discrete_exponential", lambda e: e.discrete_exponential(0.4, 0.0, 1e9), *geometric(0.4)),
    ("bernoulli", lambda e: e.bernoulli(0.3), 0.3, 0.21, bernoulli_kurtosis(0.3)),
    ("binomial", lambda e: e.binomial(0.25, 12), 3.0, 2.25, 3 + (1 - 6 * 0.25 * 0.75) / 2.25),
    ("poisson", lambda e: e.poisson(4.0, 1e9), 4.0, 4.0, 3.25),
    ("normal", lambda e: e.normal(3.0, 2.0), 3.0, 4.0, 3),
    ("bounded normal", lambda e: e.normal(mean=-1.0, stdev=0.5, low=-100.0, high=100.0), -1.0, 0.25, 3),
    ("gamma", lambda e: e.gamma(2.0, 1.5, 1e9), 3.0, 4.5, 6),
    ("categorical", lambda e: e.categorical_distribution([1, 3], [10, 20]), 17.5, 18.75, bernoulli_kurtosis(0.75)),
    ("categorical real weights",
     lambda e: e.categorical_distribution([0.5, 0.0, 1.5], [-1.0, 7.0, 2.0]), 1.25, 1.6875, bernoulli_kurtosis(0.25)),
]


@pytest.mark.parametrize("make, mean, variance, kurtosis", [d[1:] for d in DISTRIBUTIONS],
                         ids=[d[0] for d in DISTRIBUTIONS])
def test_samples_follow_the_distribution(senv, make, mean, variance, kurtosis):
    term = make(senv)
    assert not term.is_deterministic()
    values = term.get_values()
    assert len(values) == FUTURES
    sample_mean, sample_variance = moments(values)
    assert abs(sample_mean - mean) <= 6 * math.sqrt(variance / FUTURES)
    assert abs(sample_variance - variance) <= 6 * variance * math.sqrt((kurtosis - 1) / FUTURES)
    # Drawn once: evaluating again replays the same samples.
    senv.evaluate()
    assert term.get_values() == values


def integer_samples(env, term):
    """True when the term's samples are 64-bit integers: integer sums wrap
    around at 2**63, double sums do not."""
    return all(v < 0 for v in (term - term + 2**62 + 2**62).get_values())


@pytest.mark.parametrize("make, integral", [
    (lambda e: e.discrete_uniform(0, 3), True),
    (lambda e: e.discrete_exponential(1.0, 0.0, 5.0), True),
    (lambda e: e.bernoulli(0.5), True),
    (lambda e: e.binomial(0.5, 4), True),
    (lambda e: e.categorical_distribution([1, 1], [2, 3]), True),
    (lambda e: e.categorical_distribution([1.0, 1.0], [2, 3]), True),
    (lambda e: e.continuous_uniform(0.0, 3.0), False),
    (lambda e: e.poisson(2.0, 10.0), False),
    (lambda e: e.normal(0.0, 1.0), False),
    (lambda e: e.gamma(1.0, 1.0, 10.0), False),
    (lambda e: e.categorical_distribution([1, 1], [2.0, 3.0]), False),
])
def test_sample_kinds(make, integral):
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(50, 0)
    assert integer_samples(env, make(env)) == integral
    env.end()


def test_a_new_environment_draws_its_futures_from_the_same_seed():
    def draw():
        env = zentrivox.Env(True)
        terms = [env.normal(0.0, 1.0), env.discrete_uniform(0, 1000), env.bernoulli(0.5)]
        values = [t.get_values() for t in terms]
        env.end()
        return values

    first = draw()
    assert [len(v) for v in first] == [100000] * 3
    assert len(set(first[0])) > 99000  # one draw per future
    assert draw() == first


def test_the_same_seed_gives_the_same_samples_and_another_seed_others(senv):
    def draw(seed):
        senv.seed(seed)
        return [senv.gamma(2.0, 1.0, 50.0).get_values(), senv.categorical_distribution([1, 2, 3], [1, 2, 3]).get_values()]

    first = draw(99)
    assert draw(99) == first
    other = draw(100)
    assert other[0] != first[0] and other[1] != first[1]


@pytest.mark.parametrize("make, value", [
    (lambda e: e.discrete_uniform(5, 5), 5),
    (lambda e: e.discrete_uniform(7, 3), 7),
    (lambda e: e.continuous_uniform(2.0, 2.0), 2.0),
    (lambda e: e.bernoulli(0.0), 0),
    (lambda e: e.bernoulli(1.0), 1),
    (lambda e: e.continuous_exponential(1.0, 9.0, 4.0), 4.0),
    (lambda e: e.categorical_distribution([0, 0, 5], [1, 2, 3]), 3),
    (lambda e: e.gamma(2.0, 1.0, 0.0), 0.0),
    (lambda e: e.binomial(1.0, 6), 6),
    (lambda e: e.binomial(1.0, 2**31 - 2), 2**31 - 2),
])
def test_degenerate_parameters_give_one_value_in_every_future(make, value):
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(300, 0)
    assert make(env).get_values() == [value] * 300
    env.end()


def test_bounds_limit_the_samples(senv):
    values = senv.normal(0.0, 1.0, -0.5, 0.5).get_values()
    assert min(values) == -0.5 and max(values) == 0.5
    assert senv.poisson(10.0, 8.5).get_values().count(8.0) > FUTURES // 2
    assert max(senv.gamma(3.0, 2.0, 4.0).get_values()) == 4.0
    values = senv.discrete_exponential(0.1, 2.5, 6.5).get_values()
    assert set(values) == {3.0, 4.0, 5.0, 6.0}


@pytest.mark.parametrize("huge, plain", [
    ([9e307, 9e307], [1, 1]),
    ([0.0, 1.5e308, 1.5e308], [0, 1, 1]),
    ([2.0**1023, 2.0**1023, 2.0**1021], [4, 4, 1]),
    ([1.7e308, 1.7e308, 1.7e308, 1.7e308], [1.0, 1.0, 1.0, 1.0]),
])
def test_weights_whose_sum_overflows_draw_as_their_proportions(senv, huge, plain):
    values = list(range(len(huge)))
    senv.seed(5)
    drawn = senv.categorical_distribution(huge, values).get_values()
    senv.seed(5)
    assert drawn == senv.categorical_distribution(plain, values).get_values()
    total = sum(plain)
    for v, w in zip(values, plain):
        share = w / total
        assert abs(drawn.count(v) / FUTURES - share) <= 6 * math.sqrt(share * (1 - share) / FUTURES) + 1e-12


def test_boolean_categorical_values_read_as_zero_and_one(senv):
    values = senv.categorical_distribution([1, 3], [False, True]).get_values()
    assert set(values) == {0.0, 1.0}
    assert abs(sum(values) / FUTURES - 0.75) < 6 * math.sqrt(0.75 * 0.25 / FUTURES)


CATEGORICAL = "Creating categorical distribution: "
GAMMA = "Error when creating gamma distribution!\ngamma - shape and scale parameters must be positive!\n"
BINOMIAL = ("Creating binomial distribution: Probability must be in [0,1] and the number of trials in "
            "[0,2147483646]!\n")
POISSON = "Creating Poisson distribution: Mean must be positive and below 2147483647!\n"
NORMAL = "Creating normal distribution: Standard deviation must not be negative!\n"
UNIFORM = "Creating continuous uniform distribution: Bounds must be finite numbers!\n"
NEGATIVE_WEIGHT = "All weights must be greater or equal zero when creating a categorical distribution!\n"
INFINITE_WEIGHT = "All weights must be finite numbers when creating a categorical distribution!\n"


@pytest.mark.parametrize("make, text", [
    (lambda e: e.continuous_exponential(1e-9, 0.0, 1.0),
     "Creating continuous expnential distribution: Parameter lamba is too small\n"),
    (lambda e: e.discrete_exponential(0.0, 0.0, 1.0),
     "Creating discrete expnential distribution: Parameter lamba is too small\n"),
    (lambda e: e.bernoulli(-0.1), "Creating Bernoulli distribution: Probability must be in [0,1]!\n"),
    (lambda e: e.bernoulli(1.5), "Creating Bernoulli distribution: Probability must be in [0,1]!\n"),
    (lambda e: e.gamma(0.0, 1.0, 5.0), GAMMA),
    (lambda e: e.gamma(1.0, -1.0, 5.0), GAMMA),
    (lambda e: e.categorical_distribution([], []), CATEGORICAL + "Vector of weights is empty!\n"),
    (lambda e: e.categorical_distribution([1, 2], [1, 2, 3]),
     CATEGORICAL + "Vectors of weights and values cannot be of different dimensions!\n"),
    (lambda e: e.categorical_distribution([0, -1], [1, 2]), NEGATIVE_WEIGHT),
    (lambda e: e.categorical_distribution([1.0, float("nan")], [1, 2]), INFINITE_WEIGHT),
    (lambda e: e.categorical_distribution([float("inf"), 0.0], [1, 2]), INFINITE_WEIGHT),
    (lambda e: e.categorical_distribution([1.0, float("-inf")], [1.5, 2.5]), INFINITE_WEIGHT),
    (lambda e: e.categorical_distribution([-1.0, float("inf")], [True, False]), NEGATIVE_WEIGHT),
    (lambda e: e.categorical_distribution([0.0, 0.0], [True, False]),
     "Weights too small when creating categorical distribution!\n"),
    (lambda e: e.binomial(1.5, 3), BINOMIAL),
    (lambda e: e.binomial(0.5, -1), BINOMIAL),
    (lambda e: e.binomial(0.5, 2**40), BINOMIAL),
    (lambda e: e.binomial(0.5, 2**31 - 1), BINOMIAL),
    (lambda e: e.continuous_uniform(float("nan"), 1.0), UNIFORM),
    (lambda e: e.continuous_uniform(0.0, float("inf")), UNIFORM),
    (lambda e: e.continuous_uniform(float("-inf"), float("-inf")), UNIFORM),
    (lambda e: e.poisson(0.0, 10.0), POISSON),
    (lambda e: e.poisson(float("nan"), 10.0), POISSON),
    (lambda e: e.normal(0.0, -1.0), NORMAL),
    (lambda e: e.normal(0.0, float("nan"), -1.0, 1.0), NORMAL),
    (lambda e: e.discrete_uniform(0, 2**32),
     "Creating discrete uniform distribution: Bounds must lie in [-2147483648,2147483647]!\n"),
])
def test_parameter_errors(senv, make, text):
    with pytest.raises(zentrivox.PyExp) as info:
        make(senv)
    assert str(info.value) == text


NAN = float("nan")


@pytest.mark.parametrize("make, text", [
    (lambda e: e.normal(NAN, 1.0, -1.0, 1.0), "Creating normal distribution: Mean and bounds must be numbers!\n"),
    (lambda e: e.normal(0.0, 1.0, NAN, 1.0), "Creating normal distribution: Mean and bounds must be numbers!\n"),
    (lambda e: e.normal(0.0, 1.0, -1.0, NAN), "Creating normal distribution: Mean and bounds must be numbers!\n"),
    (lambda e: e.normal(NAN, 1.0), "Creating normal distribution: Mean must be a number!\n"),
    (lambda e: e.continuous_exponential(NAN, 0.0, 1.0),
     "Creating continuous exponential distribution: Parameter lambda and the bounds must be numbers!\n"),
    (lambda e: e.continuous_exponential(1.0, NAN, 1.0),
     "Creating continuous exponential distribution: Parameter lambda and the bounds must be numbers!\n"),
    (lambda e: e.discrete_exponential(1.0, 0.0, NAN),
     "Creating discrete exponential distribution: Parameter lambda and the bounds must be numbers!\n"),
    (lambda e: e.discrete_exponential(NAN, 0.0, 5.0),
     "Creating discrete exponential distribution: Parameter lambda and the bounds must be numbers!\n"),
    (lambda e: e.bernoulli(NAN), "Creating Bernoulli distribution: Probability must be in [0,1]!\n"),
    (lambda e: e.poisson(2.0, NAN), "Creating Poisson distribution: The upper bound must be a number!\n"),
    (lambda e: e.gamma(1.0, 1.0, NAN),
     "Error when creating gamma distribution!\ngamma - the upper bound must be a number!\n"),
])
def test_nan_parameters_are_refused_before_anything_is_drawn(make, text):
    def draws_after(refused):
        e = zentrivox.Env(True)
        e.set_stochastic_parameters(50, 0)
        e.seed(SEED)
        if refused:
            with pytest.raises(zentrivox.PyExp) as info:
                make(e)
            assert str(info.value) == text
        return e.normal(0.0, 1.0).get_values()

    # The refusal draws nothing: the next distribution sees the same engine.
    assert draws_after(True) == draws_after(False)


EVERY_DISTRIBUTION = [
    lambda e: e.discrete_uniform(0, 1),
    lambda e: e.continuous_uniform(0, 1),
    lambda e: e.continuous_exponential(1, 0, 1),
    lambda e: e.discrete_exponential(1, 0, 1),
    lambda e: e.bernoulli(0.5),
    lambda e: e.binomial(0.5, 3),
    lambda e: e.categorical_distribution([1], [True]),
    lambda e: e.categorical_distribution([1], [1]),
    lambda e: e.categorical_distribution([1], [1.5]),
    lambda e: e.categorical_distribution([1.0], [True]),
    lambda e: e.categorical_distribution([1.0], [1]),
    lambda e: e.categorical_distribution([1.0], [1.5]),
    lambda e: e.poisson(1, 5),
    lambda e: e.normal(0, 1),
    lambda e: e.normal(0, 1, -1, 1),
    lambda e: e.gamma(1, 1, 5),
]


@pytest.mark.parametrize("make", EVERY_DISTRIBUTION)
def test_random_data_is_refused_in_a_deterministic_environment(env, make):
    with pytest.raises(zentrivox.PyExp) as info:
        make(env)
    assert str(info.value) == "Creating random data for non-stochastic environment!\n"


@pytest.mark.parametrize("make", EVERY_DISTRIBUTION)
def test_random_data_after_end_is_refused(make):
    env = zentrivox.Env(True)
    env.end()
    with pytest.raises(zentrivox.PyExp) as info:
        make(env)
    assert str(info.value) == "Environment has been ended!\n"


@pytest.mark.parametrize("call", [
    lambda e: e.discrete_uniform(low=0, high=5),
    lambda e: e.discrete_uniform(0, 5.0),
    lambda e: e.discrete_uniform(0, 2**63),
    lambda e: e.binomial(0.5, 10.0),
    lambda e: e.bernoulli(p=0.5),
    lambda e: e.gamma(1.0, 1.0),
    lambda e: e.normal(0.0),
    lambda e: e.categorical_distribution([1, 2], ["a", "b"]),
])
def test_arguments_no_form_takes(senv, call):
    with pytest.raises(TypeError):
        call(senv)


@pytest.mark.parametrize("weights, values, expected", [
    ([1, 2], [True, False], {0.0, 1.0}),
    ([1, 2], [1, 0], {0.0, 1.0}),
    ([1, 2], [True, 2], {1.0, 2.0}),
    ([0.5, 1.5], [2, 3], {2.0, 3.0}),
    ([0.5, 1], [2, 3], {2.0, 3.0}),
    ([1, 2], [0.5, 1], {0.5, 1.0}),
])
def test_categorical_forms_keep_the_values(senv, weights, values, expected):
    assert set(senv.categorical_distribution(weights, values).get_values()) == expected
    assert set(senv.categorical_distribution(weights=weights, values=values).get_values()) == expected


def test_random_data_is_not_a_decision_variable(senv):
    senv.normal(0.0, 1.0)
    senv.bernoulli(0.5)
    assert senv.get_number_variables() == 0
