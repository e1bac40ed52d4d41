"""What a solve whose passes the time limit cuts returns, with and without progress lines.

    PYTHONPATH=build/python python3 bench/knapsack_limits.py [TEXT]

A 0-1 knapsack of 10^6 items, weights and values drawn uniformly from
1..1000 (Python's random, seed 13), capacity half the total weight, is
built from Python and maximised from the empty knapsack within 1, 2 and
5 s: as a user runs it (no progress line within the limit), and with a
progress line every 10 ms into a buffer. A move of such a model is cheap,
but a pass of the search tries up to a hundred items at a time and
accepts many of them, so the time limit cuts passes that found much.
Each row builds the model afresh and solves it once; it prints the
objective returned, the search target's evaluations, the wall time of the
solve, and whether the returned objective equals the value of the items
held, computed here, within the capacity ("ok"). A TEXT keeps the rows
whose names contain it.
"""
import contextlib
import io
import random
import sys
import time

import zentrivox

ITEMS = 1000000
LIMITS = (1.0, 2.0, 5.0)
LINE_INTERVAL = 0.01


def knapsack(env):
    """The items' variables, values and weights, the objective, and the capacity."""
    rng = random.Random(13)
    variables, values, weights, value_terms, weight_terms = [], [], [], [], []
    for _ in range(ITEMS):
        weight, value = rng.randint(1, 1000), rng.randint(1, 1000)
        x = env.ordinal(0, 1, 0)
        variables.append(x)
        weights.append(weight)
        values.append(value)
        weight_terms.append(x * float(weight))
        value_terms.append(x * float(value))
    capacity = sum(weights) / 2
    env.enforce_leq(env.sum(weight_terms), capacity)
    return variables, values, weights, env.sum(value_terms), capacity


def measure(limit, lines):
    env = zentrivox.Env()
    variables, values, weights, objective, capacity = knapsack(env)
    if lines:
        env.set_report(LINE_INTERVAL)
    printed = io.StringIO()
    before = env.get_number_evaluations()
    start = time.perf_counter()
    with contextlib.redirect_stdout(printed):
        reached = env.maximize(objective, limit)
    wall = time.perf_counter() - start
    evaluations = env.get_number_evaluations() - before
    held = [round(x.get_value()) for x in variables]
    value = sum(v for v, h in zip(values, held) if h)
    weight = sum(w for w, h in zip(weights, held) if h)
    check = "ok" if value == reached and weight <= capacity else "FAIL"
    env.end()
    return reached, evaluations, wall, printed.getvalue().count("At time "), check


def main():
    only = sys.argv[1] if len(sys.argv) > 1 else ""
    print("| row | objective | evaluations | wall s | lines | check |")
    print("| --- | --------: | ----------: | -----: | ----: | ----- |")
    for limit in LIMITS:
        for lines in (False, True):
            name = f"10^6 items, {limit:g} s" + (", lines every 10 ms" if lines else "")
            if only not in name:
                continue
            reached, evaluations, wall, printed, check = measure(limit, lines)
            print(f"| {name} | {reached:.0f} | {evaluations} | {wall:.2f} | {printed} | {check} |", flush=True)


if __name__ == "__main__":
    main()
