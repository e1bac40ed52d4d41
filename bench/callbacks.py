"""The cost of a Python callback per search move.

One objective, sum_k w_k (x_k - c_k)^2 over n ordinal variables in [0, 10],
is built three ways: from native operators (`sqr`, products, `sum`), as a
user-defined term whose Python evaluator updates the sum from the changed
inputs (`inc_evaluate`, one call per move), and as one that recomputes the
whole sum in Python at every move (`incremental` answers False). Each model
is minimised for a fixed time; the search's evaluations of its target over
that time give the moves per second. `python calls/move` is counted in the
evaluators. `check` compares the objective returned with a recomputation
from the variables' values.

    PYTHONPATH=build/python python3 bench/callbacks.py [seconds per solve]
"""
import sys
import time

import zentrivox

WEIGHTS = [1 + (7 * k) % 5 for k in range(1000)]
CENTRES = [(3 * k) % 11 for k in range(1000)]


def exact(values):
    return sum(WEIGHTS[k] * (v - CENTRES[k]) ** 2 for k, v in enumerate(values))


class Squares(zentrivox.UserEvalTerm):
    def __init__(self, incremental):
        super().__init__()
        self.answer = incremental
        self.calls = 0
        self.terms = []

    def incremental(self):
        self.calls += 1
        return self.answer

    def evaluate(self, values):
        self.calls += 1
        self.terms = [WEIGHTS[k] * (v - CENTRES[k]) ** 2 for k, v in enumerate(values)]
        return sum(self.terms)

    def inc_evaluate(self, changed, previous, current):
        self.calls += 1
        total = sum(self.terms)
        for k, v in zip(changed, current):
            term = WEIGHTS[k] * (v - CENTRES[k]) ** 2
            total += term - self.terms[k]
            self.terms[k] = term
        return total


def solve(n, form, seconds):
    env = zentrivox.Env()
    xs = [env.ordinal(0, 10, 0) for _ in range(n)]
    evaluator = None
    if form == "native operators":
        objective = env.sum([WEIGHTS[k] * env.sqr(x - CENTRES[k]) for k, x in enumerate(xs)])
    else:
        evaluator = Squares(form == "callback, incremental")
        objective = env.user_defined_term(xs, evaluator)
    made = evaluator.calls if evaluator else 0
    env.seed(1)
    start = time.perf_counter()
    best = env.minimize(objective, seconds)
    elapsed = time.perf_counter() - start
    moves = env.get_number_evaluations()
    calls = (evaluator.calls - made) / moves if evaluator else 0.0
    ok = abs(best - exact([x.get_value() for x in xs])) < 1e-9
    env.end()
    return moves / elapsed, elapsed / moves * 1e6, calls, ok


def main(seconds=1.0):
    header = ["n", "objective", "moves/s", "us/move", "vs native", "python calls/move", "check"]
    print("| " + " | ".join(header) + " |")
    print("| " + " | ".join("-" * len(h) for h in header) + " |")
    for n in (10, 100, 1000):
        native = None
        for form in ("native operators", "callback, incremental", "callback, full"):
            rate, us, calls, ok = solve(n, form, seconds)
            native = native or us
            print(f"| {n} | {form} | {rate:.3g} | {us:.3g} | {us / native:.2f} | {calls:.2f} | "
                  f"{'ok' if ok else 'MISMATCH'} |")


if __name__ == "__main__":
    main(float(sys.argv[1]) if len(sys.argv) > 1 else 1.0)
