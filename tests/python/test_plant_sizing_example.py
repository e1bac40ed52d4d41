from collections import Counter

import pytest

import highs_reference
from conftest import load_example

example = load_example("plant_sizing")


def deterministic_equivalent(demands):
    """The two stages as one LP over the demands' shares (capacities continuous), solved by HiGHS:
    columns the two capacities, then per demand value the two productions."""
    shares = {d: k / len(demands) for d, k in sorted(Counter(demands).items())}
    plants = len(example.PLANTS)
    n = plants + plants * len(shares)
    cost = list(example.CAPACITY_COST)
    bounds = [(0, example.MAX_CAPACITY)] * plants + [(0, example.INF)] * (n - plants)
    rows, row_bounds = [], []
    for s, (demand, share) in enumerate(shares.items()):
        first = plants + plants * s
        cost += [share * c for c in example.RUNNING_COST]
        total = [0.0] * n
        for p in range(plants):
            total[first + p] = 1.0
            within = [0.0] * n
            within[first + p], within[p] = 1.0, -1.0
            rows.append(within)
            row_bounds.append((-example.INF, 0))
        rows.append(total)
        row_bounds.append((demand, demand))
    result = highs_reference.solve(cost, bounds, row_bounds, rows, False)
    assert result["status"] == 1
    return result["objective"], result["x"][:plants]


def test_plants_serve_every_future_at_about_the_least_expected_cost(capsys):
    found = example.main(time_limit=2.0)  # checks the reported cost against a recomputation
    assert f"Expected yearly cost: {found['total']:.4f}" in capsys.readouterr().out
    assert sum(found["capacities"]) >= max(found["demands"]) == 15
    optimum, capacities = deterministic_equivalent(found["demands"])
    assert found["best"] == pytest.approx(optimum, rel=1e-9)
    assert list(found["best_plan"]) == pytest.approx(capacities, abs=1e-6)
    assert optimum - 1e-9 <= found["total"] <= optimum * 1.02
