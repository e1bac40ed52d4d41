"""Conditioned running aggregations (variances, standard deviation, means,
norms, sums) over inputs that jump between 1e-3 and +-2^40 from future to
future and from step to step of a search, with their inputs switched on and
off by switch and interval conditions: every value, in every future and at
every step, equals exact fraction arithmetic over the inputs that count."""
import math
import random
from fractions import Fraction

import pytest

import zentrivox
from conftest import Column, Observer
from zentrivox import Env

BIG = 2**40


def squares_about_mean(values):
    m = sum(values) / len(values)
    return sum((x - m) ** 2 for x in values)


def variance(values):
    return squares_about_mean(values) / len(values) if values else Fraction(0)


def sample_variance(values):
    return squares_about_mean(values) / (len(values) - 1) if len(values) > 1 else Fraction(0)


def mean(values):
    return sum(values) / len(values) if values else Fraction(0)


def absolute_mean(values):
    return mean([abs(x) for x in values])


def mean_square(values):
    return mean([x * x for x in values])


# name, oracle over the counting values (as fractions), and whether the
# value is the square root of the oracle's. The sum adds doubles as they
# come, plain or conditioned: its oracle allows the rounding of a double
# summation (a few units of 2^-53 of the sum of magnitudes); the others keep
# compensated totals and hold within 1e-9 of the exact value.
KINDS = [
    ("variance_if", variance, False),
    ("sample_variance_if", sample_variance, False),
    ("standard_deviation_if", variance, True),
    ("mean_if", mean, False),
    ("average_absolute_value_if", absolute_mean, False),
    ("rmsv_if", mean_square, True),
    ("norm1_if", lambda v: sum(abs(x) for x in v), False),
    ("norm2_if", lambda v: sum(x * x for x in v), True),
    ("sum_if", sum, False),
]


def agrees(kind, got, values):
    """True when `got` is the value of `kind` over the counting `values`."""
    _, oracle, root = next(k for k in KINDS if k[0] == kind)
    exact = [Fraction(x) for x in values]
    want = Fraction(oracle(exact))
    if root:
        want = Fraction(math.sqrt(want))
    rounding = Fraction(len(values) * 2**-52) * sum(abs(x) for x in exact) if kind == "sum_if" else 0
    return abs(Fraction(got) - want) <= Fraction(1e-9) * abs(want) + rounding


def jumping(rng, count):
    """count values in runs, each run near one of 1e-3, 2^40 and -2^40."""
    values = []
    while len(values) < count:
        regime = rng.choice(["small", "high", "low"])
        for _ in range(rng.randint(1, 6)):
            if regime == "small":
                values.append(rng.randint(1, 9) * 1e-3)
            else:
                values.append((BIG if regime == "high" else -BIG) + rng.randint(-3, 3) + rng.choice([0, 0.5]))
    return values[:count]


class Model:
    """n inputs (random data jumping between magnitudes, constants at either
    magnitude, decision variables over +-2^40), each switched by a condition
    on random data or on a decision variable: switch conditions with a case
    per input, or interval conditions with bounds per input. Every
    conditioned kind over them."""

    def __init__(self, rng, futures):
        self.env = env = Env(True)
        env.set_stochastic_parameters(futures, 0)
        env.seed(rng.randint(1, 10**6))
        self.inputs = []
        for _ in range(rng.randint(4, 7)):
            shape = rng.choice(["random", "random", "constant", "variable"])
            if shape == "random":
                self.inputs.append(env.user_distribution(Column(jumping(rng, futures))))
            elif shape == "constant":
                self.inputs.append(env.convert(rng.choice([BIG + 1, -BIG, 0.001, 0.007])))
            elif rng.random() < 0.5:
                self.inputs.append(env.continuous(-BIG, BIG, rng.uniform(-BIG, BIG)))
            else:
                self.inputs.append(env.ordinal(-BIG, BIG, rng.randint(-BIG, BIG)))
        self.switched = rng.random() < 0.5
        top = 1 if self.switched else 3
        # Selector 0 is random data in runs, selector 1 a decision variable.
        runs = []
        while len(runs) < futures:
            runs += [float(rng.randint(0, top))] * rng.randint(1, 4)
        self.selectors = [env.user_distribution(Column(runs[:futures])), env.ordinal(0, top, rng.randint(0, top))]
        if self.switched:
            conditions = [env.switch_condition(s, 2) for s in self.selectors]
        else:
            conditions = [env.interval_condition(s) for s in self.selectors]
        # Input i counts while selector `which` equals its case, or lies in [low, high].
        self.rules = []
        for _ in self.inputs:
            low = rng.randint(0, top)
            self.rules.append((rng.randint(0, 1), low, low if self.switched else rng.randint(low, top)))
        tied = [conditions[which] for which, _, _ in self.rules]
        self.terms = {}
        for kind, _, _ in KINDS:
            method = getattr(env, kind)
            if self.switched:
                self.terms[kind] = method(self.inputs, tied, [low for _, low, _ in self.rules])
            else:
                self.terms[kind] = method(self.inputs, tied, [low - 0.5 for _, low, _ in self.rules],
                                          [high + 0.5 for _, _, high in self.rules])

    def counting(self, input_values, selector_values):
        return [x for x, (which, low, high) in zip(input_values, self.rules)
                if low <= round(selector_values[which]) <= high]

    @staticmethod
    def values_of(term, futures):
        try:
            return term.get_values()
        except zentrivox.PyExp:
            return [term.get_value()] * futures


def check_every_future(model, futures):
    inputs = [model.values_of(t, futures) for t in model.inputs]
    selectors = [model.values_of(t, futures) for t in model.selectors]
    for kind, term in model.terms.items():
        got = model.values_of(term, futures)
        for j in range(futures):
            counting = model.counting([v[j] for v in inputs], [s[j] for s in selectors])
            assert agrees(kind, got[j], counting), (kind, j, counting, got[j])


@pytest.mark.parametrize("seed", range(20))
def test_conditioned_running_sums_in_every_future_and_step(seed, capfd):
    rng = random.Random(seed)
    futures = 160
    model = Model(rng, futures)
    check_every_future(model, futures)
    observer = Observer()
    kinds = list(model.terms)
    watch = model.env.user_defined_term([model.terms[k] for k in kinds] + model.inputs + model.selectors, observer)
    model.env.minimize(model.env.aggregate_mean(watch), 0.3, -1)
    assert len(observer.seen) > 100
    n = len(model.inputs)
    for seen in rng.sample(observer.seen, min(len(observer.seen), 1500)):
        got, xs, ss = seen[:len(kinds)], seen[len(kinds):len(kinds) + n], seen[len(kinds) + n:]
        counting = model.counting(xs, ss)
        for kind, value in zip(kinds, got):
            assert agrees(kind, value, counting), (kind, counting, value)
    check_every_future(model, futures)
    model.env.end()
    capfd.readouterr()


@pytest.mark.parametrize("cases", [[0] * 4, [1] * 4, [1, 0, 1, 1]], ids=str)
def test_dispersions_of_a_future_after_futures_far_from_it(cases, capfd):
    # [bernoulli, 0.25, 0.0, b] switched by another bernoulli, b at -8.2e8 in
    # every third future: the futures after one at -8.2e8 switch their
    # inputs back in beside sums kept about that value.
    futures = 500
    env = Env(True)
    env.set_stochastic_parameters(futures, 0)
    bernoulli = env.bernoulli(0.5)
    far = [-8.2e8 if j % 3 == 0 else -5.135 for j in range(futures)]
    inputs = [bernoulli, env.convert(0.25), env.convert(0.0), env.user_distribution(Column(far))]
    selector = env.bernoulli(0.5)
    on = [env.switch_condition(selector, 2)] * 4
    terms = {kind: getattr(env, kind)(inputs, on, cases)
             for kind in ("variance_if", "sample_variance_if", "standard_deviation_if")}
    drawn, selected = bernoulli.get_values(), selector.get_values()
    for kind, term in terms.items():
        for j, got in enumerate(term.get_values()):
            counting = [x for x, case in zip([drawn[j], 0.25, 0.0, far[j]], cases) if case == selected[j]]
            assert agrees(kind, got, counting), (kind, j, counting, got)
    env.end()
    capfd.readouterr()
