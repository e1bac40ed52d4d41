"""The shortest round trip through a set of random cities.

The tour is a permutation of the cities: position k of the tour holds the
city visited k-th. The length of each leg is read from the distance matrix
through `env.index`, with the two cities of the leg as the (decision-
dependent) row and column, so the model has one index term per leg and a
move of the search re-reads only the legs whose cities changed.

The exact shortest tour is computed beforehand by the Held-Karp dynamic
programme over subsets of cities; it is given to the search as the bound to
stop at, and the tour found is checked against it.

    python3 examples/travelling_salesman.py [cities] [seconds]
"""
import itertools
import math
import random
import sys

import zentrivox

SEED = 2026


def random_distances(n, seed=SEED):
    """Whole-number distances between n random cities in a 100 by 100 square."""
    rng = random.Random(seed)
    cities = [(rng.uniform(0, 100), rng.uniform(0, 100)) for _ in range(n)]
    return [[round(math.dist(a, b)) for b in cities] for a in cities]


def shortest_tour_length(distances):
    """The exact optimum by Held-Karp: best[(set, last)] is the shortest path
    from city 0 through every city of the set, ending at `last`."""
    n = len(distances)
    best = {(1 << 0 | 1 << k, k): distances[0][k] for k in range(1, n)}
    for size in range(3, n + 1):
        for subset in itertools.combinations(range(1, n), size - 1):
            bits = 1 | sum(1 << k for k in subset)
            for last in subset:
                before = bits & ~(1 << last)
                best[bits, last] = min(best[before, k] + distances[k][last] for k in subset if k != last)
    every = (1 << n) - 1
    return min(best[every, k] + distances[k][0] for k in range(1, n))


def tour_length(distances, tour):
    return sum(distances[tour[k]][tour[(k + 1) % len(tour)]] for k in range(len(tour)))


def solve(distances, time_limit, bound=-1e20):
    """Searches a tour for `time_limit` seconds (or until its length reaches
    `bound`); returns the tour and the length the solver reports."""
    n = len(distances)
    env = zentrivox.Env()
    tour = env.permutation(n).get_permutation_inverse()
    table = env.tensor(distances)
    legs = [env.index([tour[k], tour[(k + 1) % n]], table) for k in range(n)]
    length = env.minimize(env.sum(legs), time_limit, bound)
    visited = [int(city.get_value()) for city in tour]
    env.end()
    return visited, length


def main(n=12, time_limit=5.0):
    distances = random_distances(n)
    optimum = shortest_tour_length(distances)
    tour, length = solve(distances, time_limit, optimum)
    print("Tour:", " -> ".join(map(str, tour + tour[:1])))
    print(f"Length: {length:.0f} (shortest possible: {optimum})")
    assert sorted(tour) == list(range(n)) and length == tour_length(distances, tour)
    return 0 if length == optimum else 1


if __name__ == "__main__":
    sys.exit(main(*(f(a) for f, a in zip((int, float), sys.argv[1:]))))
