import pytest

import highs_reference
from conftest import load_example

example = load_example("capacity_planning")


def extensive_form_optimum():
    """The whole two-stage problem as one LP (capacities continuous), solved by HiGHS."""
    d, c, k = len(example.DEPOTS), len(example.CUSTOMERS), len(example.SCENARIOS)
    inf = example.INF
    # Columns: capacities, then per scenario the routes and the purchases.
    per = d * c + c
    n = d + k * per
    cost = list(example.CAPACITY_COST)
    for _ in range(k):
        cost += [example.SHIPPING[i][j] / k for i in range(d) for j in range(c)] + [example.PREMIUM / k] * c
    bounds = [(0, example.MAX_CAPACITY)] * d + [(0, inf)] * (k * per)
    rows, row_bounds = [], []
    for s, demand in enumerate(example.SCENARIOS):
        base = d + s * per
        for i in range(d):
            row = [0.0] * n
            row[i] = -1.0
            for j in range(c):
                row[base + i * c + j] = 1.0
            rows.append(row)
            row_bounds.append((-inf, 0))
        for j in range(c):
            row = [0.0] * n
            for i in range(d):
                row[base + i * c + j] = 1.0
            row[base + d * c + j] = 1.0
            rows.append(row)
            row_bounds.append((demand[j], demand[j]))
    result = highs_reference.solve(cost, bounds, row_bounds, rows, False)
    assert result["status"] == 1
    return result["objective"]


def test_capacity_plan_is_checked_and_close_to_the_optimum(capsys):
    found = example.main(time_limit=1.0)  # checks every dispatch against a min-cost flow
    out = capsys.readouterr().out
    assert f"Total yearly cost: {found['total']:.2f}\n" in out
    recomputed = sum(a * b for a, b in zip(example.CAPACITY_COST, found["capacities"])) + \
        sum(found["shipping"]) / len(found["shipping"])
    assert found["total"] == pytest.approx(recomputed, rel=1e-9)
    best = extensive_form_optimum()
    assert best <= found["total"] + 1e-6
    assert found["total"] <= best * 1.03
