"""Placing departments in rooms so that busy pairs sit close together.

Each of n departments gets one of n rooms: a permutation. The cost is the sum
over all pairs of departments of their traffic (flow) times the walking
distance between their rooms. The distance between the rooms of departments
i and j is read from the distance matrix through `env.index`, with the two
rooms, decision variables, as row and column.

The instance is small enough to try every assignment, which gives the exact
optimum; the search stops when it reaches it and the result is checked.

    python3 examples/quadratic_assignment.py [departments] [seconds]
"""
import itertools
import random
import sys

import zentrivox

SEED = 7


def random_instance(n, seed=SEED):
    """Symmetric integer flows and grid distances between n rooms."""
    rng = random.Random(seed)
    flows = [[0] * n for _ in range(n)]
    for i, j in itertools.combinations(range(n), 2):
        flows[i][j] = flows[j][i] = rng.choice([0, 0, 1, 2, 3, 5, 8])
    rooms = [(k % 3, k // 3) for k in range(n)]
    distances = [[abs(a[0] - b[0]) + abs(a[1] - b[1]) for b in rooms] for a in rooms]
    return flows, distances


def cost(flows, distances, rooms):
    n = len(flows)
    return sum(flows[i][j] * distances[rooms[i]][rooms[j]] for i in range(n) for j in range(n))


def cheapest_cost(flows, distances):
    """The exact optimum over all n! assignments."""
    return min(cost(flows, distances, rooms) for rooms in itertools.permutations(range(len(flows))))


def solve(flows, distances, time_limit, bound=-1e20):
    """Searches an assignment for `time_limit` seconds (or until its cost
    reaches `bound`); returns the room of each department and the cost the
    solver reports."""
    n = len(flows)
    env = zentrivox.Env()
    room = env.permutation(n).get_permutation()
    table = env.tensor(distances)
    pairs = [flows[i][j] * env.index([room[i], room[j]], table)
             for i in range(n) for j in range(n) if flows[i][j]]
    total = env.minimize(env.sum(pairs), time_limit, bound)
    rooms = [int(r.get_value()) for r in room]
    env.end()
    return rooms, total


def main(n=8, time_limit=5.0):
    flows, distances = random_instance(n)
    optimum = cheapest_cost(flows, distances)
    rooms, total = solve(flows, distances, time_limit, optimum)
    for department, r in enumerate(rooms):
        print(f"department {department} -> room {r}")
    print(f"Cost: {total:.0f} (cheapest possible: {optimum})")
    assert sorted(rooms) == list(range(n)) and total == cost(flows, distances, rooms)
    return 0 if total == optimum else 1


if __name__ == "__main__":
    sys.exit(main(*(f(a) for f, a in zip((int, float), sys.argv[1:]))))
