"""Aggregations and scenario reducers over integers whose sums, squares or
products leave the 64-bit range continue in doubles instead of wrapping:
every aggregation kind, evaluated in full and incrementally during a search,
against exact big-integer arithmetic."""
import math
import random
from fractions import Fraction

import pytest

from zentrivox import Env
from conftest import Observer

LIMIT = 2**63


# Each oracle takes the exact integer values of the inputs that count and
# returns (q, scale): q the exact quantity the term's value v shows (v itself,
# or v * v for the roots, compared without the root's magnification of
# rounding near zero) and scale the size of what double arithmetic sums to
# reach it. Rounding may cost a few units of 1e-16 of scale, never more.
def total(values):
    return Fraction(sum(values)), Fraction(sum(abs(x) for x in values))


def mean(values):
    k = len(values) or 1
    q, scale = total(values)
    return q / k, scale / k


def absolute_mean(values):
    k = len(values) or 1
    return total([abs(x) for x in values])[0] / k, total(values)[1] / k


def norm1(values):
    return total([abs(x) for x in values])


def squares(values):
    return total([x * x for x in values])


def mean_square(values):
    k = len(values) or 1
    q, scale = squares(values)
    return q / k, scale / k


def variance(values):
    k = len(values)
    if k == 0:
        return Fraction(0), Fraction(0)
    m = Fraction(sum(values), k)
    return sum((x - m) ** 2 for x in values) / k, squares(values)[1] / k


def sample_variance(values):
    k = len(values)
    if k < 2:
        return Fraction(0), Fraction(0)
    q, scale = variance(values)
    return q * k / (k - 1), scale * k / (k - 1)


def scalar_product(values):
    n = len(values) // 2
    return total([values[i] * values[n + i] for i in range(n)])


def same(v):
    return v


def squared(v):
    return v * v


# name, builder(env, terms, switch conditions), oracle, view of the value;
# an input of the conditioned forms counts while its switch is at 1.
KINDS = [
    ("mean", lambda env, ts, ss: env.mean(ts), mean, same),
    ("average_absolute_value", lambda env, ts, ss: env.average_absolute_value(ts), absolute_mean, same),
    ("rmsv", lambda env, ts, ss: env.rmsv(ts), mean_square, squared),
    ("norm1", lambda env, ts, ss: env.norm1(ts), norm1, same),
    ("norm2", lambda env, ts, ss: env.norm2(ts), squares, squared),
    ("variance", lambda env, ts, ss: env.variance(ts), variance, same),
    ("sample_variance", lambda env, ts, ss: env.sample_variance(ts), sample_variance, same),
    ("standard_deviation", lambda env, ts, ss: env.standard_deviation(ts), variance, squared),
    ("scalar_product", lambda env, ts, ss: env.scalar_product(ts[:len(ts) // 2], ts[len(ts) // 2:]),
     scalar_product, same),
    ("mean_if", lambda env, ts, ss: env.mean_if(ts, ss, 1), mean, same),
    ("average_absolute_value_if", lambda env, ts, ss: env.average_absolute_value_if(ts, ss, 1), absolute_mean, same),
    ("rmsv_if", lambda env, ts, ss: env.rmsv_if(ts, ss, 1), mean_square, squared),
    ("norm1_if", lambda env, ts, ss: env.norm1_if(ts, ss, 1), norm1, same),
    ("norm2_if", lambda env, ts, ss: env.norm2_if(ts, ss, 1), squares, squared),
    ("variance_if", lambda env, ts, ss: env.variance_if(ts, ss, 1), variance, same),
]
CONDITIONED = {name for name, *_ in KINDS if name.endswith("_if")}

# Ranges of the integer inputs: sums past both ends, squares past the top
# from about 3.04e9, and values that stay small beside them.
RANGES = [(-9.2e18, 9.2e18), (4e18, 9.2e18), (-9.2e18, -4e18), (-6e9, 6e9), (3e9, 5e9), (-1000, 1000)]


def agrees(got, values, oracle, view):
    q, scale = oracle(values)
    return abs(Fraction(view(got)) - q) <= Fraction(1e-9) * max(1, abs(q)) + Fraction(1e-14) * scale


def exact(v):
    # The integer a value reported as a double stands for (every value of
    # these integer variables is a double: the search moves them in doubles).
    return int(v)


@pytest.mark.parametrize("name, make, oracle, view", KINDS, ids=[k[0] for k in KINDS])
def test_the_issue_values(name, make, oracle, view, env):
    c = env.convert
    for values in ([5 * 10**18, 5 * 10**18], [3_037_000_500] * 2, [4_000_000_000, 0], [LIMIT - 1, -LIMIT],
                   [-LIMIT, -LIMIT, LIMIT - 1, 3], [LIMIT - 1, 1, -(LIMIT - 1), 2]):
        terms = [c(x) for x in values]
        term = make(env, terms, [env.switch_condition(c(1), 2)] * len(terms))
        assert agrees(term.get_value(), values, oracle, view), (values, term.get_value())


@pytest.mark.parametrize("name, make, oracle, view", KINDS, ids=[k[0] for k in KINDS])
@pytest.mark.parametrize("seed", range(2))
def test_full_and_incremental_evaluations_agree_with_exact_arithmetic(name, make, oracle, view, seed):
    # The search moves integer variables near the 64-bit limits one or two at
    # a time (and switches the conditioned forms' inputs on and off): every
    # value the aggregation took on the way, updated from its last value, and
    # the values after the solve, computed in full, equal exact arithmetic.
    rng = random.Random(f"{name}-{seed}")
    env = Env()
    n = 8
    ranges = [rng.choice(RANGES) for _ in range(n)]
    xs = [env.ordinal(low, high, rng.uniform(low, high)) for low, high in ranges]
    ss = [env.ordinal(0, 1, rng.randint(0, 1)) for _ in range(n)]
    term = make(env, xs, [env.switch_condition(s, 2) for s in ss])

    def counting(xv, sv):
        return [exact(x) for x, s in zip(xv, sv) if name not in CONDITIONED or s == 1]

    assert agrees(term.get_value(), counting([x.get_value() for x in xs], [s.get_value() for s in ss]),
                  oracle, view)
    observer = Observer()
    watch = env.user_defined_term([term] + xs + ss, observer)
    env.minimize(watch, 0.2, -1)
    assert len(observer.seen) > 20
    for seen in rng.sample(observer.seen, min(len(observer.seen), 400)):
        got, xv, sv = seen[0], seen[1:n + 1], seen[n + 1:]
        assert agrees(got, counting(xv, sv), oracle, view), (got, xv, sv)
    values = counting([x.get_value() for x in xs], [s.get_value() for s in ss])
    assert agrees(term.get_value(), values, oracle, view)
    env.end()


# Futures of integers: high and low are draws within the 32-bit range the
# distributions take, small a draw in 0..1000.
FUTURES = [
    ("anywhere in 64 bits", lambda high, low, small: high * 2**32 + low),
    ("sums past the top", lambda high, low, small: low + 2**62),
    ("squares past the top", lambda high, low, small: high * 2 + 4_000_000_000),
    ("squares just past the top", lambda high, low, small: small + 3_037_000_000),
]

# name, Env method, oracle over the futures, view of the value.
REDUCERS = [
    ("aggregate_mean", "aggregate_mean", mean, same),
    ("aggregate_aav", "aggregate_aav", absolute_mean, same),
    ("aggregate_rmsv", "aggregate_rmsv", mean_square, squared),
    ("aggregate_variance", "aggregate_variance", variance, same),
    ("aggregate_sample_variance", "aggregate_sample_variance", sample_variance, same),
    ("aggregate_stdev", "aggregate_stdev", variance, squared),
]


@pytest.mark.parametrize("name, method, oracle, view", REDUCERS, ids=[r[0] for r in REDUCERS])
@pytest.mark.parametrize("futures, future", FUTURES, ids=[f[0] for f in FUTURES])
def test_scenario_reducers_agree_with_exact_arithmetic(name, method, oracle, view, futures, future):
    env = Env(True)
    env.set_stochastic_parameters(300, 0)
    draws = [env.discrete_uniform(-2**31, 2**31 - 1), env.discrete_uniform(0, 2**31 - 1),
             env.discrete_uniform(0, 1000)]
    watched = getattr(env, method)(future(*draws))
    env.evaluate()
    values = [future(*drawn) for drawn in zip(*[[exact(v) for v in d.get_values()] for d in draws])]
    assert agrees(watched.get_value(), values, oracle, view), (watched.get_value(), float(oracle(values)[0]))
    env.end()
