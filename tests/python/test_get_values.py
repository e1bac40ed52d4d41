import math
import random

import pytest

import zentrivox

FUTURES = 500


STOCHASTIC = (FUTURES, 0.9, 31)


def close(values, expected):
    assert len(values) == len(expected)
    return all(math.isclose(v, e, rel_tol=1e-12, abs_tol=1e-12) for v, e in zip(values, expected))


def derived_terms(env, x):
    """Random data and terms over them (arithmetic, functions, comparisons and
    logic, sums and products), each with its value in a future as a function
    of (x, samples of that future)."""
    r = env.continuous_uniform(-1.0, 1.0)
    k = env.discrete_uniform(0, 4)
    b = env.bernoulli(0.5)
    return [
        (r, lambda xv, s: s["r"]),
        (k, lambda xv, s: s["k"]),
        (x * r + 3, lambda xv, s: xv * s["r"] + 3),
        (r / 2 - k, lambda xv, s: s["r"] / 2 - s["k"]),
        (env.abs(r) + env.sqr(k), lambda xv, s: abs(s["r"]) + s["k"] ** 2),
        (env.max_0(r - x), lambda xv, s: max(s["r"] - xv, 0)),
        (r >= 0, lambda xv, s: float(s["r"] >= 0)),
        ((k == 2).not_(), lambda xv, s: float(s["k"] != 2)),
        ((k < x) != (b == 1), lambda xv, s: float((s["k"] < xv) != (s["b"] == 1))),
        (r ^ 2, lambda xv, s: s["r"] ** 2),
        (r + k + b + x, lambda xv, s: s["r"] + s["k"] + s["b"] + xv),
        (k * b * (x + 1), lambda xv, s: s["k"] * s["b"] * (xv + 1)),
        ((r < 0) * x + (r >= 0) * k, lambda xv, s: (xv if s["r"] < 0 else 0) + (s["k"] if s["r"] >= 0 else 0)),
    ], {"r": r, "k": k, "b": b}


def check(terms, samples, xv):
    futures = [dict(zip(samples, values)) for values in zip(*samples.values())]
    for term, formula in terms:
        assert close(term.get_values(), [formula(xv, s) for s in futures])


def samples_of(data):
    return {name: term.get_values() for name, term in data.items()}


def test_values_over_the_futures_after_evaluate(senv):
    x = senv.continuous(0, 10, 2.5)
    terms, data = derived_terms(senv, x)
    senv.evaluate()
    samples = samples_of(data)
    assert all(len(v) == FUTURES for v in samples.values())
    assert type(samples["k"]) is list and all(type(v) is float for v in samples["k"])
    samples["k"][0] = -1.0  # a new list on every call
    assert data["k"].get_values()[0] >= 0
    samples = samples_of(data)
    check(terms, samples, 2.5)


def test_values_follow_the_assignment_a_solve_leaves(senv):
    x = senv.continuous(0, 10)
    terms, data = derived_terms(senv, x)
    samples = samples_of(data)
    check(terms, samples, 0.0)  # before: x at its lower bound
    senv.minimize(senv.sqr(x - 7.25), 0.2)
    xv = x.get_value()
    assert abs(xv - 7.25) < 0.1
    check(terms, samples, xv)
    senv.evaluate()
    check(terms, samples, xv)


def test_a_deterministic_term_has_one_value_and_no_distribution(senv):
    x = senv.continuous(1, 3, 2)
    for term in [x, x * 2, senv.convert(4)]:
        assert term.is_deterministic()
        with pytest.raises(zentrivox.PyExp) as info:
            term.get_values()
        assert str(info.value) == "Cannot return distribution for a deterministic term!\n"
    r = senv.normal(0.0, 1.0)
    for term in [r, r * 0, r - r]:  # random even where every future agrees
        assert not term.is_deterministic()
        with pytest.raises(zentrivox.PyExp) as info:
            term.get_value()
        assert str(info.value) == ("Cannot return single value for a non-deterministic term which represents a "
                                   "distribution!\nPlease use Term::get_values() instead\n")
    assert (r * 0).get_values() == [0.0] * FUTURES


@pytest.mark.parametrize("solve", [lambda e, t: e.minimize(t, 0.05), lambda e, t: e.maximize(t, 0.05)],
                         ids=["minimize", "maximize"])
def test_a_stochastic_objective_is_refused_before_any_search(senv, solve):
    x = senv.continuous(0, 1)
    target = x * senv.normal(1.0, 1.0)
    with pytest.raises(zentrivox.PyExp) as info:
        solve(senv, target)
    assert str(info.value) == ("Optimization target fluctuates with each setting of stochastic data.\n"
                               "Please use a scenario aggregator\n")
    assert senv.get_number_evaluations() == 0
    assert senv.get_status() == zentrivox.unoptimized


def test_one_future(senv):
    senv.set_stochastic_parameters(1, 0)
    r = senv.continuous_uniform(0.0, 1.0)
    values = r.get_values()
    assert len(values) == 1 and 0 <= values[0] < 1
    assert (r + 1).get_values() == [values[0] + 1]


def test_the_numbers_of_futures_are_fixed_once_random_data_exist(senv):
    senv.set_stochastic_parameters(300, 0)
    r = senv.normal(0.0, 1.0)
    senv.set_stochastic_parameters(300, -1)  # the same counts: nothing changes
    for futures, speed in [(600, 0), (300, 0.5), (100, 0)]:
        with pytest.raises(zentrivox.PyExp) as info:
            senv.set_stochastic_parameters(futures, speed)
        assert str(info.value) == ("Error in set_stochastic_parameters! The numbers of futures cannot change once "
                                   "random data were drawn!\n")
    assert len(r.get_values()) == 300
    assert len((r + 1).get_values()) == 300


def random_model(env, rng):
    """Decision variables (some at zero), random data with and without
    repeated values, and random sums, products, differences and functions
    of them, each with its value in a future as a function of the samples."""
    xs = [env.continuous(-5, 5, rng.choice([0.0, round(rng.uniform(-5, 5), 3)])) for _ in range(3)]
    data = {"r": env.continuous_uniform(-1.0, 1.0), "n": env.normal(0.0, 3.0)}
    if rng.random() < 0.5:
        data.update(k=env.discrete_uniform(0, 3), b=env.bernoulli(0.4))
    pool = [(x, lambda s, v=x.get_value(): v) for x in xs]
    pool += [(term, lambda s, name=name: s[name]) for name, term in data.items()]
    for _ in range(25):
        (a, fa), (b, fb) = rng.choice(pool), rng.choice(pool)
        form = rng.randrange(7)
        if form == 0:
            pool.append((a * b, lambda s, fa=fa, fb=fb: fa(s) * fb(s)))
        elif form == 1:
            pool.append((a + b, lambda s, fa=fa, fb=fb: fa(s) + fb(s)))
        elif form == 2:
            pool.append((a - b, lambda s, fa=fa, fb=fb: fa(s) - fb(s)))
        elif form == 3:
            chosen = [rng.choice(pool) for _ in range(rng.randrange(3, 9))]
            pool.append((env.sum([t for t, _ in chosen]), lambda s, fs=[f for _, f in chosen]: sum(f(s) for f in fs)))
        elif form == 4:
            pool.append((env.abs(a), lambda s, fa=fa: abs(fa(s))))
        elif form == 5:
            pool.append((a >= b, lambda s, fa=fa, fb=fb: float(fa(s) >= fb(s) - 1e-7)))
        else:
            pool.append((env.sqr(a), lambda s, fa=fa: fa(s) ** 2))
    return pool, data


@pytest.mark.parametrize("seed", range(6))
def test_random_models_take_their_direct_values_in_every_future(senv, seed):
    rng = random.Random(seed)
    pool, data = random_model(senv, rng)
    senv.evaluate()
    samples = samples_of(data)
    futures = [dict(zip(samples, values)) for values in zip(*samples.values())]
    for term, formula in pool:
        expected = [formula(s) for s in futures]
        got = [term.get_value()] * len(expected) if term.is_deterministic() else term.get_values()
        assert all(math.isclose(v, e, rel_tol=1e-9, abs_tol=1e-9) for v, e in zip(got, expected))
