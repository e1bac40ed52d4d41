"""The travelling salesman and bin packing examples reach their known optima."""
import math
import subprocess
import sys

import pytest

from conftest import EXAMPLES, load_example


def test_twelve_cities_reach_the_regular_polygon():
    tsp = load_example("tsp_circle")
    order, reached, optimum = tsp.solve(12, 5, 10.0)
    assert sorted(order) == list(range(12))
    assert math.isclose(tsp.tour_length(order, 12, 5), reached, abs_tol=1e-9)
    assert reached == pytest.approx(optimum, abs=1e-7)
    # The optimal tour visits the cities by angle: consecutive cities differ by one step of 2*pi/12.
    steps = {((order[(i + 1) % 12] - order[i]) * 5) % 12 for i in range(12)}
    assert steps in ({1}, {11})


def test_the_tsp_script_checks_and_prints_its_tour():
    done = subprocess.run([sys.executable, str(EXAMPLES / "tsp_circle.py"), "7", "3", "5"], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert f"Optimum: {14 * math.sin(math.pi / 7):.9f}\n" in done.stdout
    assert "Gap: 0.0000 %" in done.stdout


def test_parcels_fill_the_fewest_vans():
    packing = load_example("bin_packing")
    assignment, loads = packing.solve(5.0)
    assert all(0 <= v < packing.VANS for v in assignment)
    for van in range(packing.VANS):
        assert loads[van] == sum(s for s, v in zip(packing.SIZES, assignment) if v == van) <= packing.CAPACITY
    used = sum(1 for load in loads if load > 0)
    assert used == packing.fewest_bins(packing.SIZES, packing.CAPACITY) == 4


def test_the_packing_script_reports_the_optimum():
    done = subprocess.run([sys.executable, str(EXAMPLES / "bin_packing.py"), "5"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.endswith("Vans used: 4\nFewest possible: 4\n")
