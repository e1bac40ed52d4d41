"""Evaluations per second of a stochastic search, from Python.

    PYTHONPATH=build/python python3 bench/stochastic_search.py [--models a,b] [seconds] [futures...]

The model of `futures.cpp`, built through the Python API: 10 uniform random
data r_j, 999 continuous x_i in [0, 10], the products x_i * r_(i mod 10),
their sum and its mean over the futures, minimised for the given seconds
(default 1) at each number of futures (default 10^3). Each size runs twice:
from x_i = 1, where the search improves move after move, and from x_i = 0,
the optimum, where it tries moves and takes them back. Prints one table row
per size and start.

--models picks other terms to sum instead of the products (default
`products`): `min` takes min([x_i, 10 r]) (a newsvendor's sales), `max`
max([x_i, 10 r]), `if` if_(r > 0.75, x_i r, x_i), with r = r_(i mod 10);
they run from x_i = 1 only.
"""
import sys
import time

import zentrivox


# The term each model sums, over x_i and its datum r.
TERMS = {
    "products": lambda env, x, r: x * r,
    "min": lambda env, x, r: env.min([x, 10 * r]),
    "max": lambda env, x, r: env.max([x, 10 * r]),
    "if": lambda env, x, r: env.if_(r > 0.75, x * r, x),
}


def main():
    args = sys.argv[1:]
    models = ["products"]
    if args and args[0] == "--models":
        models = args[1].split(",")
        args = args[2:]
    seconds = float(args[0]) if args else 1.0
    sizes = [int(a) for a in args[1:]] or [1000]
    print("| model, futures, start | evaluations | seconds | evaluations/s |")
    print("| ---------------------- | ----------- | ------- | ------------- |")
    for model in models:
        starts = (1.0, 0.0) if model == "products" else (1.0,)
        for futures, begin in [(f, b) for f in sizes for b in starts]:
            env = zentrivox.Env(True)
            env.set_stochastic_parameters(futures, 0)
            data = [env.continuous_uniform(0, 1) for _ in range(10)]
            xs = [env.continuous(0, 10, begin) for _ in range(999)]
            term = TERMS[model]
            mean = env.aggregate_mean(env.sum([term(env, x, data[i % 10]) for i, x in enumerate(xs)]))
            before = env.get_number_evaluations()
            start = time.perf_counter()
            env.minimize(mean, seconds)
            took = time.perf_counter() - start
            count = env.get_number_evaluations() - before
            name = f"{model} {futures} from {begin:g}" if model != "products" else f"{futures} from {begin:g}"
            print(f"| {name:>22} | {count:>11} | {took:>7.2f} | {count / took:>13.3g} |")
            env.end()


if __name__ == "__main__":
    main()
