import math

import pytest

import zentrivox

from conftest import count_evaluations

FUTURES = 400


STOCHASTIC = (FUTURES, 0.9, 17)


def mean(v):
    return sum(v) / len(v)


def variance(v):
    m = mean(v)
    return sum((a - m) ** 2 for a in v) / len(v)


STATISTICS = {
    "mean": mean,
    "min": min,
    "max": max,
    "aav": lambda v: mean([abs(a) for a in v]),
    "rmsv": lambda v: math.sqrt(mean([a * a for a in v])),
    "geometric_mean": lambda v: math.exp(mean([math.log(a) for a in v])),
    "variance": variance,
    "sample_variance": lambda v: variance(v) * len(v) / (len(v) - 1),
    "stdev": lambda v: math.sqrt(variance(v)),
}


def quantile(v, k, largest):
    ordered = sorted(v, reverse=largest)
    return ordered[min(k, len(v) - 1)]


def cvar(v, k, largest):
    ordered = sorted(v, reverse=largest)
    count = min(max(k, 1), len(v) - 1) + 1
    return sum(ordered[:count]) / count


@pytest.mark.parametrize("name", sorted(STATISTICS))
def test_statistic_equals_the_statistic_of_the_values(senv, name):
    x = senv.continuous(1, 3, 2.0)
    y = senv.continuous_uniform(0.5, 2.0) * x + 0.25
    a = getattr(senv, "aggregate_" + name)(y)
    assert a.is_deterministic()
    senv.evaluate()
    assert a.get_value() == pytest.approx(STATISTICS[name](y.get_values()), rel=1e-9)


@pytest.mark.parametrize("ratio", [0.0, 0.05, 0.5, 0.999, 1.0])
@pytest.mark.parametrize("largest", [False, True])
def test_quantile_and_cvar_count_the_values_as_stated(senv, ratio, largest):
    y = senv.normal(1.0, 2.0) * senv.continuous(0, 3, 1.5)
    q = senv.aggregate_quantile(y, ratio, largest)
    c = senv.aggregate_cvar(y, ratio, largest)
    assert q.get_value() == 0 and c.get_value() == 0
    senv.evaluate()
    values = y.get_values()
    k = int(FUTURES * ratio)
    assert q.get_value() == pytest.approx(quantile(values, k, largest), rel=1e-12)
    assert c.get_value() == pytest.approx(cvar(values, k, largest), rel=1e-12)


@pytest.mark.parametrize(
    "method, meets",
    [
        ("aggregate_relative_frequency_geq", lambda x, t: x >= t),
        ("aggregate_relative_frequency_leq", lambda x, t: x <= t),
        ("aggregate_relative_frequency_eq", lambda x, t: x == t),
    ],
)
@pytest.mark.parametrize("threshold", [2, 2.5, "term"])
def test_relative_frequency_is_the_share_meeting_the_threshold(senv, method, meets, threshold):
    k = senv.discrete_uniform(0, 4)
    limit = senv.continuous(0, 4, 2.0) if threshold == "term" else threshold
    f = getattr(senv, method)(k, limit)
    senv.evaluate()
    t = 2.0 if threshold == "term" else threshold
    values = k.get_values()
    assert f.get_value() == pytest.approx(sum(1 for x in values if meets(x, t)) / len(values), rel=1e-12)


def test_relative_frequency_of_all_or_none(senv):
    b = senv.bernoulli(1.0)
    every = senv.aggregate_relative_frequency_geq(b, 1)
    none = senv.aggregate_relative_frequency_leq(b, 0)
    senv.evaluate()
    assert (every.get_value(), none.get_value()) == (1, 0)


def test_refusals_name_the_fault(senv):
    r = senv.continuous_uniform(0, 1)
    x = senv.continuous(0, 1, 0.5)
    deterministic = "Creating a Scenario Aggregator for a deterministic term!\n"
    for call, text in [
        (lambda: senv.aggregate_mean(x), deterministic),
        (lambda: senv.aggregate_stdev(senv.aggregate_mean(r)), deterministic),
        (lambda: senv.aggregate_relative_frequency_geq(x, 1), deterministic),
        (lambda: senv.aggregate_relative_frequency_eq(r, r), "Relative frequency for probabilistic variable cannot be assessed using a probabilistic threshold!\n"),
        (lambda: senv.aggregate_cvar(x, 0.5, False), "Creating Scenario Aggregator for a term that is identical for all futures\n"),
        (lambda: senv.aggregate_quantile(r, 1.5, False), "Aggregation ratio must be in [0,1]!\n"),
        (lambda: senv.aggregate_cvar(r, -0.1, True), "Aggregation ratio must be in [0,1]!\n"),
        (lambda: senv.aggregate_quantile(r, float("nan"), False), "Aggregation ratio must be in [0,1]!\n"),
    ]:
        with pytest.raises(zentrivox.PyExp) as caught:
            call()
        assert str(caught.value) == text


def test_two_aggregators_share_the_store_and_a_late_one_starts_at_the_statistic(senv):
    r = senv.continuous_uniform(0, 1)
    first = senv.aggregate_mean(r)
    senv.evaluate()
    late = senv.aggregate_max(r)
    assert late.get_value() == pytest.approx(max(r.get_values()))
    assert first.get_value() == pytest.approx(mean(r.get_values()))


def solve(seed, speed, futures=2000, limit=1.0, evaluation=1e-4, full_evaluation=0):
    """Expected profit of an order q against a random demand, subject to
    the chance of selling out being at most 20%: the objective and the
    constraint are scenario aggregates."""
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(futures, speed)
    env.seed(seed)
    demand = env.discrete_uniform(0, 100)
    q = env.continuous(0, 100, 0.0)
    sold = q - env.max_0(q - demand)
    profit = env.aggregate_mean(sold * 3 - q * 2)
    env.enforce_leq(env.aggregate_relative_frequency_leq(demand, q), 0.2)
    # Counted evaluations (10^4 in a 1-s solve by default): the same search on any machine.
    count_evaluations(env, evaluation, full_evaluation)
    env.minimize(profit * -1, limit)
    result = q.get_value(), profit.get_value()
    share = env.aggregate_relative_frequency_leq(demand, q)
    env.evaluate()
    found = result, share.get_value(), demand.get_values()
    env.end()
    return found


@pytest.mark.parametrize("speed", [0.0, 0.9])
def test_an_aggregated_model_is_optimised_and_repeatable(speed):
    # Speed 0 searches over 300 sampled futures, 0.9 over 30.
    (q, profit), share, demands = solve(7, speed)
    expected = mean([3 * min(q, d) - 2 * q for d in demands])
    assert profit == pytest.approx(expected, rel=1e-9)
    # Unconstrained, the order would sell out with probability 1/3 (q near
    # 33); the bound on that chance holds the order near 19.
    assert share <= 0.2 + 0.05
    assert 12 <= q <= 24
    # The same seed draws the same futures, and the same number of
    # evaluations makes the same moves to the same order.
    (again, _), _, demands_again = solve(7, speed)
    assert demands_again == demands
    assert again == q


@pytest.mark.parametrize("seed", range(1, 11))
def test_a_short_solve_confirms_the_bests_it_found_on_the_sample(seed):
    # A full evaluation of the 100000 futures counts as 250 steps on the
    # sample of 300, so confirmations soon take their quarter of a 0.1-s
    # solve and new bests wait on the sample. Near the constraint the sample
    # misleads: an order at its edge (21 or 22) sells out too often over all
    # futures. Waiting bests are confirmed as the time allows, so the solve
    # returns one that holds over all futures rather than its start.
    (q, profit), share, demands = solve(seed, 0, futures=100000, limit=0.1, evaluation=2e-5,
                                        full_evaluation=5e-3)
    assert share <= 0.2
    assert profit == pytest.approx(mean([3 * min(q, d) - 2 * q for d in demands]), rel=1e-9)
    assert q >= 15 and profit >= 11
