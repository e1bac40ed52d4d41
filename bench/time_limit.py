"""Time a solve of a large model against its time limit.

    PYTHONPATH=build/python python3 bench/time_limit.py [variables] [seconds] [constrained]

The model is `minimize sum_i (x_i - i mod 7)^2` over continuous x_i in
[0, 10] (four terms per variable), with `sum_i x_i >= 2 n` posted when a
third argument is given. Prints one table row: terms, the build rate, the
limit, the time the solve took and its overrun past the limit.
"""
import sys
import time

import zentrivox


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 250000
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    constrained = len(sys.argv) > 3
    env = zentrivox.Env()
    start = time.perf_counter()
    xs = [env.continuous(0, 10, 5.0) for _ in range(n)]
    objective = env.sum([env.sqr(x - (i % 7)) for i, x in enumerate(xs)])
    if constrained:
        env.enforce_geq(env.sum(xs), 2.0 * n, "total")
    build = time.perf_counter() - start
    start = time.perf_counter()
    env.minimize(objective, limit)
    took = time.perf_counter() - start
    print(f"| {4 * n:>8} | {'yes' if constrained else 'no':>11} | {4 * n / build:>8.3g} | {limit:>7} "
          f"| {took:>7.3f} | {took - limit:>9.3f} |")
    env.end()


if __name__ == "__main__":
    main()
