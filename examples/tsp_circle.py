"""The shortest round trip through n cities on a circle.

City k stands on the unit circle at the angle 2*pi*((k*m) mod n)/n, for a
multiplier m that shares no factor with n: the city numbers are scattered
around the circle, but the shortest tour still visits the cities in the
order of their angles, a regular polygon of length 2n*sin(pi/n) (any tour
through points in convex position is shortest along their hull).

The tour is a permutation: entry i is the city visited at step i. Each
city's coordinates are computed from its number by terms, so a swap of two
steps re-evaluates only the coordinates and legs next to those steps.

    python examples/tsp_circle.py [cities] [multiplier] [time limit] [seed]
"""
import math
import sys

import zentrivox


def tour_model(env, n, m):
    """The permutation of the cities and the length of the tour it describes."""
    tour = env.permutation(n)
    xs, ys = [], []
    for city in tour.get_permutation():
        angle = env.round_mod(city * m, n) * (2 * math.pi / n)
        xs.append(env.cos(angle))
        ys.append(env.sin(angle))
    # eucl(a, b) is (a - b) squared.
    legs = [env.sqrt(env.eucl(xs[i], xs[(i + 1) % n]) + env.eucl(ys[i], ys[(i + 1) % n])) for i in range(n)]
    return tour, env.sum(legs)


def tour_length(order, n, m):
    """The length of a tour recomputed in plain Python."""
    def point(city):
        angle = 2 * math.pi * ((city * m) % n) / n
        return math.cos(angle), math.sin(angle)
    return sum(math.dist(point(order[i]), point(order[(i + 1) % n])) for i in range(n))


def solve(n=12, m=5, time_limit=10.0, seed=12177):
    """Solves the tour and returns (order, length reached, optimum)."""
    if math.gcd(n, m) != 1:
        raise ValueError("the multiplier must share no factor with the number of cities")
    env = zentrivox.Env()
    env.seed(seed)
    tour, length = tour_model(env, n, m)
    optimum = 2 * n * math.sin(math.pi / n)
    # The solve stops as soon as the tour is within 1e-7 of the bound.
    reached = env.minimize(length, time_limit, optimum)
    order = [int(city.get_value()) for city in tour.get_permutation()]
    env.end()
    return order, reached, optimum


def main(argv):
    n, m = (int(a) for a in (argv + ["12", "5"])[:2])
    time_limit = float(argv[2]) if len(argv) > 2 else 10.0
    seed = int(argv[3]) if len(argv) > 3 else 12177
    order, reached, optimum = solve(n, m, time_limit, seed)
    assert sorted(order) == list(range(n)), "the tour is not a permutation"
    assert math.isclose(tour_length(order, n, m), reached, abs_tol=1e-9), "reported length differs"
    print("Tour:", " ".join(str(c) for c in order))
    print(f"Length: {reached:.9f}")
    print(f"Optimum: {optimum:.9f}")
    print(f"Gap: {round(100 * (reached - optimum) / optimum, 4) + 0.0:.4f} %")


if __name__ == "__main__":
    main(sys.argv[1:])
