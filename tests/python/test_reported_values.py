"""After a solve the returned objective, get_value() of every term and the
status's verdict agree with a fresh evaluation of the returned assignment."""
import math
import random

import pytest

import zentrivox
from zentrivox import Env


def close(reported, recomputed):
    return abs(reported - recomputed) <= 1e-9 * max(1.0, abs(recomputed))


def squares_model(env, n, seed):
    rng = random.Random(seed)
    centres = [rng.uniform(0, 10) for _ in range(n)]
    xs = [env.continuous(0, 10, rng.uniform(0, 10)) for _ in range(n)]
    squares = [env.sqr(x - c) for x, c in zip(xs, centres)]
    return xs, centres, squares, sum(squares)


@pytest.mark.parametrize("n, time_limit, bound", [
    (10, 0.3, -1.0),
    (10, 0.3, 1e-6),
    (250, 0.5, -1.0),
    (2000, 1.0, -1.0),
])
def test_sum_of_squares_reports_the_values_of_its_assignment(env, n, time_limit, bound):
    xs, centres, squares, objective = squares_model(env, n, n)
    reported = env.minimize(objective, time_limit, bound)
    values = [x.get_value() for x in xs]
    parts = [(v - c) ** 2 for v, c in zip(values, centres)]
    recomputed = math.fsum(parts)
    assert all(0 <= v <= 10 for v in values)
    assert reported >= 0
    assert close(reported, recomputed)
    assert close(objective.get_value(), recomputed)
    assert all(close(s.get_value(), p) for s, p in zip(squares, parts))
    expected = zentrivox.bounded if recomputed <= bound else zentrivox.timeout
    assert env.get_status() == expected


def test_the_repro_of_two_squares(env):
    x = env.continuous(-5, 5, 0.0)
    y = env.continuous(-5, 5, 0.0)
    reported = env.minimize(env.sqr(x - 1.3) + env.sqr(y + 2.1), 0.5, -1)
    recomputed = (x.get_value() - 1.3) ** 2 + (y.get_value() + 2.1) ** 2
    assert close(reported, recomputed)
    assert env.get_status() == zentrivox.timeout


def test_constrained_squares_report_true_violations_and_verdicts(env):
    xs, centres, squares, objective = squares_model(env, 40, 7)
    total = sum(xs)
    env.enforce_leq(total, 150.0, "budget")
    reported = env.minimize(objective, 0.5, -1)
    values = [x.get_value() for x in xs]
    recomputed = math.fsum((v - c) ** 2 for v, c in zip(values, centres))
    assert close(reported, recomputed)
    assert close(total.get_value(), math.fsum(values))
    feasible = math.fsum(values) <= 150.0 + 1e-3
    assert (env.get_status() == zentrivox.timeout) == feasible


def mean(values):
    return math.fsum(values) / len(values)


def variance(values):
    m = mean(values)
    return math.fsum((v - m) ** 2 for v in values) / len(values)


def largest(values):
    # A later value replaces the best one only when it is larger by more than
    # the ordering margin (1e-7), so near-ties keep the first of them.
    best = -1e20
    for v in values:
        if v > best + 1e-7:
            best = v
    return best


# Each running aggregation of the squares' bases, with its recomputation from
# the returned values (xs) and the switch values (ss) of the conditioned form.
AGGREGATIONS = [
    ("mean", lambda env, ts, cs: env.mean(ts), lambda xs, ss: mean(xs)),
    ("norm2", lambda env, ts, cs: env.norm2(ts), lambda xs, ss: math.sqrt(math.fsum(x * x for x in xs))),
    ("rmsv", lambda env, ts, cs: env.rmsv(ts), lambda xs, ss: math.sqrt(mean([x * x for x in xs]))),
    ("variance", lambda env, ts, cs: env.variance(ts), lambda xs, ss: variance(xs)),
    ("standard_deviation", lambda env, ts, cs: env.standard_deviation(ts),
     lambda xs, ss: math.sqrt(variance(xs))),
    ("prod", lambda env, ts, cs: env.prod(ts[:4]), lambda xs, ss: math.prod(xs[:4])),
    ("max", lambda env, ts, cs: env.max(ts), lambda xs, ss: largest(xs)),
    ("sum_if", lambda env, ts, cs: env.sum_if(ts, cs, 0.0, 0.5),
     lambda xs, ss: math.fsum(x for x, s in zip(xs, ss) if s <= 0.5)),
]


@pytest.mark.parametrize("name, make, recompute", AGGREGATIONS, ids=[a[0] for a in AGGREGATIONS])
def test_running_aggregations_report_the_values_of_the_assignment(env, name, make, recompute):
    # The search drives the differences d_i = x_i - c_i towards zero while
    # every aggregation of them follows; afterwards each equals its
    # recomputation from the returned values.
    rng = random.Random(18)
    n = 40
    centres = [rng.uniform(0, 10) for _ in range(n)]
    xs = [env.continuous(0, 10, rng.uniform(0, 10)) for _ in range(n)]
    ss = [env.continuous(0, 1, rng.uniform(0, 1)) for _ in range(n)]
    diffs = [x - c for x, c in zip(xs, centres)]
    conditions = [env.interval_condition(s) for s in ss]
    watched = make(env, diffs, conditions)
    env.minimize(env.sum([env.sqr(d) for d in diffs]) + env.sum(ss), 0.3, -1)
    values = [x.get_value() - c for x, c in zip(xs, centres)]
    switches = [s.get_value() for s in ss]
    expected = recompute(values, switches)
    assert abs(watched.get_value() - expected) <= 1e-9 * max(1.0, abs(expected))


def test_scenario_aggregate_equals_its_futures_after_a_solve():
    # The futures of a random term are re-run for every evaluation: after a
    # solve and a full evaluation the mean over them equals the mean of the
    # values each future holds.
    env = Env(True)
    env.set_stochastic_parameters(500, 0)
    demand = env.discrete_uniform(0, 100)
    order = env.continuous(0, 100, init=0)
    profit = 3 * (order - env.max_0(order - demand)) - 2 * order
    expected = env.aggregate_mean(profit)
    spread = env.aggregate_variance(profit)
    env.minimize(-expected, 0.3)
    env.evaluate()
    values = profit.get_values()
    assert abs(expected.get_value() - mean(values)) <= 1e-9 * max(1.0, abs(mean(values)))
    assert abs(spread.get_value() - variance(values)) <= 1e-9 * max(1.0, variance(values))
    env.end()
