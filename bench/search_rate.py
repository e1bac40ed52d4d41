"""Evaluations per second of the search as the number of variables grows.

    PYTHONPATH=build/python python3 bench/search_rate.py [seconds] [sizes...]

Each model is `minimize sum_i (x_i - i mod 7)^2` over continuous x_i in
[0, 10], solved for the given seconds (default 2) at each size (default
10^3, 10^4 and 10^5 variables); every selection of the variables to move
costs time linear in the variables, so the rate shows what that selection
costs as the model grows. Prints one table row per size.
"""
import sys
import time

import zentrivox


def main():
    args = [float(a) for a in sys.argv[1:]]
    seconds = args[0] if args else 2.0
    sizes = [int(a) for a in args[1:]] or [1000, 10000, 100000]
    print("| variables | evaluations | seconds | evaluations/s |")
    print("| --------- | ----------- | ------- | ------------- |")
    for n in sizes:
        env = zentrivox.Env()
        xs = [env.continuous(0, 10, 5.0) for _ in range(n)]
        objective = env.sum([env.sqr(x - (i % 7)) for i, x in enumerate(xs)])
        start = time.perf_counter()
        env.minimize(objective, seconds)
        took = time.perf_counter() - start
        count = env.get_number_evaluations()
        print(f"| {n:>9} | {count:>11} | {took:>7.2f} | {count / took:>13.3g} |")
        env.end()


if __name__ == "__main__":
    main()
