"""Conditioned aggregations whose conditions lie on a higher layer than their
random inputs: the condition reads a scenario aggregator, the inputs are
drawn per future. Every future must see its own input values, and the
aggregator over the result must be the mean of those per-future values."""
import json
import math
import random

import pytest

import zentrivox
from conftest import run_script
from test_env_aggregations import POSITIONS, REFERENCES

FUTURES = 40
INTERVAL_MARGIN = 1e-7


def random_doubles(env, rng, n):
    return [env.normal(rng.uniform(-5, 5), 1.0) for _ in range(n)]


def random_integers(env, rng, n):
    return [env.discrete_uniform(-5, 5) for _ in range(n)]


def random_positives(env, rng, n):
    return [env.continuous_uniform(0.5, 2.0) for _ in range(n)]


def random_booleans(env, rng, n):
    return [env.discrete_uniform(0, 1) >= 1 for _ in range(n)]


INPUTS = {"doubles": random_doubles, "integers": random_integers, "positives": random_positives,
          "booleans": random_booleans}
# The inputs each aggregation gets: positives where a product must stay
# away from zero, doubles for the rest.
KIND_OF = {"geometric_mean": "positives", "prod": "positives", "and_": "booleans", "or_": "booleans",
           "sum": "integers", "norm1": "integers"}


def selector(env, x, per_future):
    """A term on layer 1 (a scenario aggregator of layer-0 data) shifted by the
    decision variable x; with per_future also by random data, so that it
    differs between futures."""
    top = env.aggregate_max(env.discrete_uniform(0, 1))    # 1 in all but 2**-40 of the draws
    term = env.round(top) + x
    return term + env.discrete_uniform(0, 1) if per_future else term


def switch_cases(env, rng, n, x, per_future):
    """Input i counts while the selector equals case i."""
    sel = selector(env, x, per_future)
    cases = [rng.randint(1, 4) for _ in range(n)]
    conditions = [env.switch_condition(sel, 5) for _ in range(n)]
    return (conditions, cases), sel, lambda s: [s == c for c in cases]


def switch_case(env, rng, n, x, per_future):
    """Input i counts while selector i equals the one case 2."""
    selectors = [selector(env, x, per_future) for _ in range(n)]
    conditions = [env.switch_condition(s, 5) for s in selectors]
    return (conditions, 2), selectors, lambda s: [v == 2 for v in s]


def inside(x, low, high):
    return low - INTERVAL_MARGIN <= x <= high + INTERVAL_MARGIN


def interval_bounds(env, rng, n, x, per_future):
    """Input i counts while the watched term lies in [lower i, upper i]."""
    watched = selector(env, x, per_future) * 0.2
    bounds = [sorted((rng.uniform(0, 1.2), rng.uniform(0, 1.2))) for _ in range(n)]
    lower, upper = [b[0] for b in bounds], [b[1] for b in bounds]
    conditions = [env.interval_condition(watched) for _ in range(n)]
    return (conditions, lower, upper), watched, lambda w: [inside(w, lo, hi) for lo, hi in zip(lower, upper)]


def interval(env, rng, n, x, per_future):
    """Input i counts while watched term i lies in [0.3, 0.5]."""
    watched = [selector(env, x, per_future) * 0.2 for _ in range(n)]
    conditions = [env.interval_condition(w) for w in watched]
    return (conditions, 0.3, 0.5), watched, lambda w: [inside(v, 0.3, 0.5) for v in w]


FORMS = {"switch cases": switch_cases, "switch case": switch_case, "interval bounds": interval_bounds,
         "interval": interval}


def per_future(term):
    """The term's value in every future (its one value when deterministic)."""
    return term.get_values() if not term.is_deterministic() else [term.get_value()] * FUTURES


def steering_values(steering):
    """The condition terms' values, future by future: one value or a list per future."""
    if isinstance(steering, list):
        return list(zip(*[per_future(s) for s in steering]))
    return per_future(steering)


def expected(name, xs, counting):
    active = [x for x, on in zip(xs, counting) if on]
    if name in POSITIONS:
        return None if not active else REFERENCES[name](active, len(xs))
    return float(REFERENCES[name](active, len(xs)))


def check_futures(name, made, inputs, steering, counting):
    got = per_future(made)
    columns = list(zip(*[per_future(t) for t in inputs]))
    conditions = steering_values(steering)
    assert len(got) == len(columns) == FUTURES
    for future, (value, xs, sel) in enumerate(zip(got, columns, conditions)):
        want = expected(name, xs, counting(sel))
        if name in POSITIONS:
            if want is None:
                assert value == -1, future
                continue
            assert counting(sel)[int(value)], future
            value = xs[int(value)]
        assert value == pytest.approx(want, rel=1e-9, abs=1e-9), (future, xs, sel)
    return got


@pytest.mark.parametrize("name", sorted(REFERENCES))
@pytest.mark.parametrize("form", sorted(FORMS))
@pytest.mark.parametrize("varying", [False, True], ids=["one condition value", "condition per future"])
def test_every_future_sees_its_own_inputs_before_and_after_a_solve(name, form, varying):
    rng = random.Random(f"{name}-{form}-{varying}")
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(FUTURES, 0)
    n = rng.randint(2, 5)
    x = env.ordinal(0, 2, rng.randint(0, 2))
    inputs = INPUTS[KIND_OF.get(name, "doubles")](env, rng, n)
    arguments, steering, counting = FORMS[form](env, rng, n, x, varying)
    made = getattr(env, name.rstrip("_") + "_if")(inputs, *arguments)
    mean = env.aggregate_mean(made)
    env.evaluate()
    got = check_futures(name, made, inputs, steering, counting)
    assert mean.get_value() == pytest.approx(sum(got) / FUTURES, rel=1e-9, abs=1e-9)
    env.minimize(env.sqr(x - rng.choice([0, 2])) + mean * 1e-3, 0.05)
    env.evaluate()
    got = check_futures(name, made, inputs, steering, counting)
    assert mean.get_value() == pytest.approx(sum(got) / FUTURES, rel=1e-9, abs=1e-9)
    env.end()



LAYERS_IN_TURN = """
import json, zentrivox
env = zentrivox.Env(True)
env.set_stochastic_parameters(100, 0)
xs = [env.continuous(0, 2, 1.0) for _ in range(30)]
r = env.continuous_uniform(0, 1)
total = env.sum_if([x * r for x in xs], [env.interval_condition(r)] * len(xs), 0.2, 0.8)
scaled = r * env.aggregate_mean(total)
product = env.prod_if([x * scaled for x in xs], [env.interval_condition(scaled)] * len(xs), 0.1, 0.9)
objective = env.aggregate_mean(product)
env.minimize(objective, 0.2)
print(json.dumps({"x": [x.get_value() for x in xs], "r": r.get_values(), "product": product.get_values(),
                  "objective": objective.get_value()}))
"""


def test_a_solve_over_two_layers_of_conditioned_terms_evaluates_them_in_turn():
    """A conditioned sum whose layer's replays over the futures take stretches
    of the heap's kept runs at once, and a conditioned product on the layer
    above, under a condition that reads the sum's mean, which replays
    otherwise: a solve evaluates both layers again and again (this crashed:
    the lower layer's stretches were looked up in tables the upper one had
    dropped). In a fresh interpreter; every future holds its own values."""
    done = run_script(LAYERS_IN_TURN, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    got = json.loads(done.stdout.splitlines()[-1])
    xs, rs = got["x"], got["r"]
    mean = sum(sum(xs) * r if 0.2 - INTERVAL_MARGIN <= r <= 0.8 + INTERVAL_MARGIN else 0.0 for r in rs) / len(rs)
    for future, (r, value) in enumerate(zip(rs, got["product"])):
        scaled = r * mean
        if 0.1 + INTERVAL_MARGIN < scaled < 0.9 - INTERVAL_MARGIN:
            assert value == pytest.approx(math.prod(x * scaled for x in xs), rel=1e-9, abs=1e-300), future
    assert got["objective"] == pytest.approx(sum(got["product"]) / len(rs), rel=1e-9)
