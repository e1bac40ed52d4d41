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
