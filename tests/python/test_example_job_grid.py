import itertools
import subprocess
import sys

from conftest import EXAMPLES, load_example

job_grid = load_example("job_grid")


def test_cost_refuses_a_taken_cell_after_the_first_job():
    assert job_grid.cost([(0, 0), (0, 1), (1, 0), (1, 1)]) is None
    assert job_grid.cost([(0, 2), (0, 0), (1, 0), (1, 1)]) == 5 * 3 + 4 + 3 + 2 * 2


def test_job_grid_finds_the_cheapest_placement():
    optimum = job_grid.cheapest_cost()
    cells, total, weights = job_grid.solve(5.0, optimum)
    assert len(set(cells)) == len(cells)
    assert total == job_grid.cost(cells) == optimum
    # The grid read back holds each job's weight in its cell and 0 elsewhere.
    expected = [[0] * (job_grid.SLOTS + 1) for _ in range(job_grid.MACHINES)]
    for weight, (m, t) in zip(job_grid.WEIGHTS, cells):
        expected[m][t] = weight
    assert weights == expected


def test_without_a_bound_the_reported_value_is_the_model_value():
    cells, total, _ = job_grid.solve(0.1)
    assert job_grid.cost(cells) == total >= job_grid.cheapest_cost()


def test_example_runs_as_a_script():
    done = subprocess.run([sys.executable, str(EXAMPLES / "job_grid.py"), "3"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "possible: 21" in done.stdout
