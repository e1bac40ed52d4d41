"""After a solve the returned objective, get_value() of every term and the
status's verdict agree with a fresh evaluation of the returned assignment."""
import contextlib
import io
import math
import random
import re

import pytest

import zentrivox
from conftest import count_evaluations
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


# ---- random models at extreme magnitudes ----
#
# Each node is (term, oracle): the oracle computes (value, scale) from scratch
# out of the variables' values, scale bounding the magnitudes whose rounding
# the from-scratch value may carry.

MAGNITUDES = [1e-6, 1e-3, 1.0, 1e9, 1e15]
ZERO = 1e-8  # a product takes a factor this close to zero as zero


def factor(x):
    return 0.0 if abs(x) < ZERO else x


def random_model(env, rng):
    nodes = []
    variables = []
    for _ in range(rng.randint(2, 5)):
        high = rng.choice(MAGNITUDES)
        low = rng.choice([0.0, -high])
        x = env.continuous(low, high, rng.uniform(low, high))
        variables.append(x)
        nodes.append((x, lambda x=x: (x.get_value(), abs(x.get_value()))))
    for _ in range(rng.randint(3, 8)):
        kind = rng.choice(["scaled", "difference", "sum", "product", "rmsv", "mean", "norm2", "scalar_product"])
        picked = [rng.choice(nodes) for _ in range(rng.randint(2, 4))]
        terms = [p[0] for p in picked]
        parts = [p[1] for p in picked]
        if kind == "scaled":
            c = rng.choice([-1e6, 1e6, -3.7, 1e-3, 2.5e9])
            term = terms[0] * c

            def oracle(p=parts[0], c=c):
                v, s = p()
                return factor(v) * c, s * abs(c)
        elif kind == "difference":
            term = terms[0] - terms[1]

            def oracle(a=parts[0], b=parts[1]):
                (u, s), (v, t) = a(), b()
                return u - v, s + t
        elif kind == "sum":
            term = env.sum(terms)

            def oracle(ps=parts):
                vs = [p() for p in ps]
                return math.fsum(v for v, _ in vs), sum(s for _, s in vs)
        elif kind == "product":
            term = terms[0] * terms[1]

            def oracle(a=parts[0], b=parts[1]):
                (u, s), (v, t) = a(), b()
                return factor(u) * factor(v), (s + ZERO) * (t + ZERO)
        elif kind in ("rmsv", "mean", "norm2"):
            term = getattr(env, kind)(terms)

            def oracle(ps=parts, kind=kind):
                vs = [p() for p in ps]
                k = len(vs)
                if kind == "mean":
                    return math.fsum(v for v, _ in vs) / k, sum(s for _, s in vs) / k
                root = (lambda q: math.sqrt(q / k)) if kind == "rmsv" else math.sqrt
                return root(math.fsum(v * v for v, _ in vs)), root(sum(s * s for _, s in vs))
        else:
            half = len(terms) // 2
            term = env.scalar_product(terms[:half], terms[half:2 * half])

            def oracle(ps=parts, half=half):
                vs = [p() for p in ps]
                pairs = [(vs[i], vs[half + i]) for i in range(half)]
                return math.fsum(u * v for (u, _), (v, _) in pairs), sum(s * t for (_, s), (_, t) in pairs)
        nodes.append((term, oracle))
    return variables, nodes


def report_mismatches(nodes):
    wrong = []
    for term, oracle in nodes:
        want, scale = oracle()
        got = term.get_value()
        if not abs(got - want) <= 1e-9 * abs(want) + 1e-12 * scale:
            wrong.append((got, want, scale))
    return wrong


@pytest.mark.parametrize("seed", range(40))
def test_random_models_at_extreme_magnitudes_report_their_assignments_values(seed):
    # Sums, products, differences and running aggregates of variables from
    # 1e-6 to 1e15 wide: moves below the change tolerance, scaled up by a
    # million, and squares near 1e30 that cancel. After every solve and
    # evaluate() every term equals its value computed from scratch.
    rng = random.Random(seed)
    env = Env()
    variables, nodes = random_model(env, rng)
    for _ in range(2):
        target = rng.choice(nodes)[0]
        getattr(env, rng.choice(["minimize", "maximize"]))(target, 0.05)
        assert report_mismatches(nodes) == []
        env.evaluate()
        assert report_mismatches(nodes) == []
    env.end()


def futures_off(values, want, scales):
    """Positions of the futures whose value is off its recomputation."""
    return [i for i, (g, w, s) in enumerate(zip(values, want, scales)) if not abs(g - w) <= 1e-12 * s]


@pytest.mark.parametrize("seed", range(10))
def test_futures_report_every_move_of_their_data(seed):
    # Data whose values differ from one future to the next by less than the
    # change tolerance, scaled up by a million and summed: every future's
    # value, and the aggregates over the futures, equal their recomputation.
    rng = random.Random(seed)
    env = Env(True)
    env.set_stochastic_parameters(200, 0)
    low = rng.choice([1e-7, 1e-3, 1.0])
    d = env.continuous_uniform(low, low + rng.choice([1e-7, 1e-6]))
    e = env.normal(rng.choice([0.0, 5.0]), 1e-8)
    t = d * 1e6 - e * 1e6
    mean_t, rms_t = env.aggregate_mean(t), env.aggregate_rmsv(t)
    env.evaluate()
    ds, es, ts = d.get_values(), e.get_values(), t.get_values()
    want = [factor(x) * 1e6 - factor(y) * 1e6 for x, y in zip(ds, es)]
    scale = [abs(x) * 1e6 + abs(y) * 1e6 for x, y in zip(ds, es)]
    assert futures_off(ts, want, scale) == []
    assert close(mean_t.get_value(), math.fsum(want) / len(want))
    assert close(rms_t.get_value(), math.sqrt(math.fsum(w * w for w in want) / len(want)))
    env.end()


@pytest.mark.parametrize("seed", range(16))
def test_stochastic_solves_report_their_assignments_values(seed):
    # Variables from 1e-6 to 1e9 wide, one scaled up by a million, in every
    # future's sum: the search's moves below the change tolerance still reach
    # the futures, so the returned objective, every future's value and the
    # aggregates equal their recomputation at the returned assignment.
    rng = random.Random(seed)
    env = Env(True)
    env.set_stochastic_parameters(100, 0)
    high = rng.choice([1e-6, 1.0, 1e9])
    x = env.continuous(-high, high, rng.uniform(-high, high))
    y = env.continuous(0, 1e-6, rng.uniform(0, 1e-6))
    d = env.continuous_uniform(1, 2)
    t = x * d + y * 1e6
    expected, spread = env.aggregate_mean(t), env.aggregate_rmsv(t - 0.3)
    watched = rng.choice([expected, spread])
    reported = getattr(env, rng.choice(["minimize", "maximize"]))(watched, 0.1)
    want = [x.get_value() * v + factor(y.get_value()) * 1e6 for v in d.get_values()]
    assert futures_off(t.get_values(), want, [2 * high + 1] * len(want)) == []
    want_expected = math.fsum(want) / len(want)
    want_spread = math.sqrt(math.fsum((w - 0.3) ** 2 for w in want) / len(want))
    assert close(expected.get_value(), want_expected)
    assert close(spread.get_value(), want_spread)
    assert close(reported, want_expected if watched is expected else want_spread)
    env.end()


def progress_lines(solve):
    """The objective and the reported values, as printed, of each progress line the call prints."""
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        solve()
    lines = []
    for objective, block in re.findall(r"Objective = (\S+); Status = [^\n]*\n((?:\t[^\n]*\n)*)", output.getvalue()):
        lines.append((objective, dict(map(str.strip, item.split(" = ")) for item in block.split(";") if item.strip())))
    return lines


def squares_lines(env):
    xs, centres, _, total = squares_model(env, 40, 5)
    names = [f"x{i}" for i in range(len(xs))]
    env.set_report(0.0, xs + [total], names + ["objective"])
    lines = progress_lines(lambda: env.minimize(total, 0.05))
    # The plan of the line, read to six decimals, gives its objective again.
    for objective, values in lines:
        plan = [float(values[name]) for name in names]
        assert sum((x - c) ** 2 for x, c in zip(plan, centres)) == pytest.approx(float(objective), abs=1e-3)
    return lines


def order_lines(env):
    env.set_stochastic_parameters(100000, 0)
    demand = env.discrete_uniform(0, 100)
    order = env.continuous(0, 100, 0.0)
    expected = env.aggregate_mean(3 * (order - env.max_0(order - demand)) - 2 * order)
    env.enforce_leq(env.aggregate_relative_frequency_leq(demand, order), 0.2)
    target = -expected
    env.set_report(0.0, [order, target], ["order", "objective"])
    return progress_lines(lambda: env.minimize(target, 0.1))


@pytest.mark.parametrize("stochastic, lines_of", [(False, squares_lines), (True, order_lines)])
def test_a_progress_line_reports_the_values_of_the_plan_it_shows(stochastic, lines_of):
    # Without futures a line may show the plan of a running pass; over
    # futures a best that waits for its confirmation, on the sample. Either
    # way the reported values are that plan's: the objective, reported as a
    # term too, is the line's.
    env = Env(stochastic)
    env.seed(1)
    count_evaluations(env, 2e-5, 5e-3 if stochastic else 0)
    lines = lines_of(env)
    assert lines
    assert [values["objective"] for _, values in lines] == [objective for objective, _ in lines]
    env.end()


@pytest.mark.parametrize("seed", range(12))
def test_every_progress_line_of_a_random_model_reports_the_plan_it_shows(seed):
    # Weighted distances of a few variables from random centres, one pair
    # bounded, minimised or maximised; in every third model over futures,
    # each distance shifted by a random term. Every line's reported
    # objective is its objective, and without futures its reported plan
    # gives that objective again.
    rng = random.Random(seed)
    stochastic = seed % 3 == 2
    env = Env(stochastic)
    env.seed(seed)
    if stochastic:
        env.set_stochastic_parameters(5000, 0)
    n = rng.randint(2, 12)
    xs = [env.continuous(-5, 5, rng.uniform(-5, 5)) for _ in range(n)]
    centres = [rng.uniform(-5, 5) for _ in range(n)]
    weights = [rng.uniform(0.5, 3) for _ in range(n)]
    shift = env.normal(0, 1) if stochastic else 0
    distances = [w * env.sqr(x - c + shift) for x, c, w in zip(xs, centres, weights)]
    objective = env.aggregate_mean(sum(distances)) if stochastic else sum(distances)
    env.enforce_leq(xs[0] + xs[1], rng.uniform(-4, 4))
    maximize = rng.random() < 0.3
    names = [f"x{i}" for i in range(n)]
    env.set_report(0.0, xs + [objective], names + ["objective"])
    count_evaluations(env, 1e-5, 5e-3 if stochastic else 0)
    lines = progress_lines(lambda: (env.maximize if maximize else env.minimize)(objective, 0.05))
    assert lines
    for shown, values in lines:
        assert values["objective"] == shown
        if not stochastic:
            plan = [float(values[name]) for name in names]
            fresh = sum(w * (x - c) ** 2 for x, c, w in zip(plan, centres, weights))
            assert fresh == pytest.approx(float(shown), abs=1e-3)
    env.end()
