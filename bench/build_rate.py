"""Rate of building operator terms from Python.

    PYTHONPATH=build/python python3 bench/build_rate.py [terms] [repetitions]

Each row makes `terms` calls of one form of the operators on a model of 1000
continuous variables (a call with a number also makes the number's constant
term; `env.sum` makes a tenth as many calls, each over 10 terms) and prints
the calls per second and the time per call: the best of the repetitions,
each in a fresh environment. `bench/build_rate.cpp` builds the same forms
through the native handles.
"""
import sys
import time

import zentrivox

VARIABLES = 1000


def forms(env, xs, n):
    """(name, calls, callable making them) for each form."""
    pairs = [(xs[i % VARIABLES], xs[(i * 7 + 1) % VARIABLES]) for i in range(n)]
    operands = [xs[i % VARIABLES] for i in range(n)]
    lists = [xs[j:j + 10] for j in range(0, VARIABLES, 10)]
    return [
        ("x + y", n, lambda: [a + b for a, b in pairs]),
        ("x * y", n, lambda: [a * b for a, b in pairs]),
        ("x * 2.0", n, lambda: [a * 2.0 for a in operands]),
        ("x - 3 (int)", n, lambda: [a - 3 for a in operands]),
        ("2.0 - x", n, lambda: [2.0 - a for a in operands]),
        ("x <= y", n, lambda: [a <= b for a, b in pairs]),
        ("env.sum(10 terms)", n // 10, lambda: [env.sum(lists[k % len(lists)]) for k in range(n // 10)]),
    ]


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    best = {}
    for _ in range(repetitions):
        env = zentrivox.Env()
        xs = [env.continuous(0, 10, 1.0) for _ in range(VARIABLES)]
        for name, calls, build in forms(env, xs, n):
            start = time.perf_counter()
            build()
            took = time.perf_counter() - start
            best[name] = (calls, min(best.get(name, (calls, took))[1], took))
        env.end()
    print("| form | calls | calls/s | us/call |")
    print("| ---- | ----- | ------- | ------- |")
    for name, (calls, took) in best.items():
        print(f"| {name} | {calls} | {calls / took:.3g} | {took / calls * 1e6:.3g} |")


if __name__ == "__main__":
    main()
