import itertools
import subprocess
import sys

import pytest

from conftest import EXAMPLES, load_example

tsp = load_example("travelling_salesman")
qap = load_example("quadratic_assignment")


def test_held_karp_matches_trying_every_tour():
    distances = tsp.random_distances(7, seed=3)
    tours = (list((0,) + rest) for rest in itertools.permutations(range(1, 7)))
    assert tsp.shortest_tour_length(distances) == min(tsp.tour_length(distances, t) for t in tours)


def test_travelling_salesman_finds_the_shortest_tour():
    distances = tsp.random_distances(12)
    optimum = tsp.shortest_tour_length(distances)
    tour, length = tsp.solve(distances, 5.0, optimum)
    assert sorted(tour) == list(range(12))
    assert length == tsp.tour_length(distances, tour) == optimum


def test_quadratic_assignment_finds_the_cheapest_placement():
    flows, distances = qap.random_instance(8)
    optimum = qap.cheapest_cost(flows, distances)
    rooms, total = qap.solve(flows, distances, 5.0, optimum)
    assert sorted(rooms) == list(range(8))
    assert total == qap.cost(flows, distances, rooms) == optimum


def test_without_a_bound_the_reported_value_is_the_model_value():
    flows, distances = qap.random_instance(6, seed=11)
    rooms, total = qap.solve(flows, distances, 0.1)
    assert total == qap.cost(flows, distances, rooms) >= qap.cheapest_cost(flows, distances)


@pytest.mark.parametrize("name, args", [("travelling_salesman", ["7", "3"]), ("quadratic_assignment", ["6", "3"])])
def test_examples_run_as_scripts(name, args):
    done = subprocess.run([sys.executable, str(EXAMPLES / f"{name}.py"), *args], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "possible:" in done.stdout
