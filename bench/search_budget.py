"""Where the time limit of a solve goes: to moves, or to full scores.

    PYTHONPATH=build/python python3 bench/search_budget.py [TEXT] [--lines]

Solves a set of models from Python, each freshly built, and prints one table
row per solve: the limit L, one full evaluation F, the wall time of the
solve, its allowance, the share of the wall time spent in moves (and the
share L - 2F over L that a limit of at least 3F should leave to moves), the
objective reached, the evaluations and their rate. A TEXT keeps the rows
whose names contain it. The solves run as a user runs them, without
progress lines, unless --lines asks for the share of the wall time in moves
estimated from them (below).

One full evaluation F: for a model over futures, the wall time of
`Env.evaluate()` (every term over every future), the longer of the one
before the solve and the one after it, at the returned plan. A model
without futures propagates only what changed there, so its F is the wall
time of a solve with a limit of 1e-9 right after the first, the longer of
two: every build refreshes every value of the model at least once in it, so
it costs at least one full evaluation (and, in builds that score more,
more).

Allowance: a full score over all futures starts only when the time left
holds it, except the final one that makes the returned values true, and no
phase may end later than one full evaluation past the limit; a limit
shorter than one full evaluation (zero and below included, or with a
clean-up) still takes its opening full score and nothing more beside the
final one. So every phase ends by max(L, F), and the final full score comes
on top: max(L, F) + F, the figure the column "allowance s" prints and
"wall / allowance" checks (at most 1).

Share of the wall time in moves ("move share"): the seconds the engine
counted in the passes of its runs and the sweeps of its clean-up, less the
full scores taken among them, over the wall time. Every preparation, every
run's reading of its start and closing scores and the final refresh count
against it. Builds that do not count it (it is read through a C symbol of
the module, not a member) print "-" there.

Share estimated from outside ("lines share", with --lines only), for every
build alike: the solve prints a progress line every 10 ms
(`set_report`), and only the search loop and its passes print them, between
moves. The bench timestamps every line as it reaches `sys.stdout`, and
splits the solve at its start, at every line and at its end. A stretch
shorter than 20 ms + F/2 counts as time in moves; a longer one may hold full
evaluations (and the stretches before the first line and after the last
hold the preparation, the opening and the closing scores and refreshes):
its excess over 20 ms, rounded up to whole full evaluations, is taken off
it. Whatever a long stretch held beside its moves thus counts as full
evaluations, and the share errs low, alike in every build; a model whose
every step takes longer than F/2 shows almost none.
"""
import ctypes
import math
import sys
import time

import zentrivox

REPORT_INTERVAL = 0.01
KEPT = []  # the Python evaluators, alive until the end


class LineClock:
    """Stands in for sys.stdout during a solve and timestamps the progress lines."""

    def __init__(self):
        self.times = []

    def write(self, text):
        now = time.perf_counter()
        self.times.extend(now for _ in range(text.count("At time ")))
        return len(text)

    def flush(self):
        pass


def lines_move_seconds(start, times, end, full):
    """Seconds of the solve from start to end that its progress lines at `times` show spent in moves."""
    if not times:
        return 0.0  # no line, no sign of a move
    moves = 0.0
    marks = [start, *times, end]
    for a, b in zip(marks, marks[1:]):
        gap = b - a
        if gap >= 2 * REPORT_INTERVAL + full / 2:
            gap -= full * math.ceil((gap - 2 * REPORT_INTERVAL) / full) if full > 0 else gap
        moves += max(gap, 0.0)
    return moves


def engine_move_seconds():
    """The engine's count of the seconds an environment's last solve spent in
    moves, as a function of the environment, or None when the build lacks it."""
    try:
        count = ctypes.PyDLL(zentrivox.__file__).zentrivox_last_solve_move_seconds
    except AttributeError:
        return None
    count.restype = ctypes.c_double
    count.argtypes = [ctypes.py_object]
    return count


MOVE_SECONDS = engine_move_seconds()


def evaluate_seconds(env):
    start = time.perf_counter()
    env.evaluate()
    return time.perf_counter() - start


def knapsack(env, n):
    """n 0-1 items with values and weights from a fixed sequence, half the total weight as capacity; all-zero start."""
    state = 17
    values, weights, capacity = [], [], 0.0
    for _ in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        value, weight = 1 + (state >> 33) % 100, 1 + (state >> 17) % 100
        x = env.ordinal(0, 1, 0)
        values.append(x * float(value))
        weights.append(x * float(weight))
        capacity += weight / 2
    env.enforce_leq(env.sum(weights), capacity, "capacity")
    return env.sum(values), True


def squares(env, n):
    """sum_i (x_i - i mod 7)^2 over n continuous x_i in [0, 10] from 5: four terms per variable."""
    xs = [env.continuous(0, 10, 5.0) for _ in range(n)]
    return env.sum([env.sqr(x - (i % 7)) for i, x in enumerate(xs)]), False


class DistanceToTen(zentrivox.UserEvalTerm):
    """(x - 10)^2 + d for inputs x and d, evaluated in Python once per future."""

    def evaluate(self, inputs):
        return (inputs[0] - 10.0) ** 2 + inputs[1]

    def incremental(self):
        return False


def python_per_future(env):
    """The mean over the futures of a Python term of x in [0, 10] (from 3) and a uniform draw; optimum x = 10."""
    x = env.continuous(0, 10, 3.0)
    evaluator = DistanceToTen()
    KEPT.append(evaluator)
    return env.aggregate_mean(env.user_defined_term([x, env.continuous_uniform(0, 1)], evaluator)), False


def lp_per_future(env):
    """Capacity x bought ahead at 1 per unit; each future covers its shortfall by the cheaper of two sources (an LP)."""
    x = env.continuous(0, 100, 0.0)
    shortfall = env.max_0(env.discrete_uniform(0, 100) - x)
    zero, big = env.convert(0.0), env.convert(1e9)
    lp = env.lp([env.convert(2.0), env.convert(3.0)], [zero, env.convert(60.0), zero, big], [shortfall, big],
                [[env.convert(1.0), env.convert(1.0)]], False)
    return x + env.aggregate_mean(lp.get_objective()), False


def newsvendor(env):
    """Five products ordered before their uniform demands are known: the mean profit, 0 at the start."""
    parts = []
    for k in range(5):
        demand = env.discrete_uniform(0, 100 + 20 * k)
        order = env.continuous(0, 200, 0.0)
        parts.append((order - env.max_0(order - demand)) * float(3 + k) - order * 2.0)
    return env.aggregate_mean(env.sum(parts)), True


# name, futures (0: none), model, limit (a number, or a multiple of F as "3F"), clean-up rounds (None: none)
ROWS = [
    ("knapsack 10^6 items, 1 s", 0, lambda env: knapsack(env, 1000000), 1.0, None),
    ("knapsack 10^6 items, 2 s", 0, lambda env: knapsack(env, 1000000), 2.0, None),
    ("sum of 5*10^6 terms, 1 s", 0, lambda env: squares(env, 1250000), 1.0, None),
    ("Python term per future, 10^5, 1 s", 100000, python_per_future, 1.0, None),
    ("Python term per future, 10^5, 1.5 s", 100000, python_per_future, 1.5, None),
    ("LP per future, 10^5, 3F", 100000, lp_per_future, "3F", None),
    ("newsvendor 10^5, limit 0", 100000, newsvendor, 0.0, None),
    ("newsvendor 10^5, limit -1", 100000, newsvendor, -1.0, None),
    ("newsvendor 10^5, limit 1e-9", 100000, newsvendor, 1e-9, None),
    ("newsvendor 10^5, 2 ms, clean_solution(0)", 100000, newsvendor, 0.002, 0),
    ("newsvendor 10^5, 2 ms, clean_solution(1)", 100000, newsvendor, 0.002, 1),
    ("newsvendor 10^5, 2 ms, clean_solution(10)", 100000, newsvendor, 0.002, 10),
    ("search rate, 333 variables, 1 s", 0, lambda env: squares(env, 333), 1.0, None),
    ("search rate, 1000 variables, 1 s", 0, lambda env: squares(env, 1000), 1.0, None),
    ("search rate, 10^4 variables, 1 s", 0, lambda env: squares(env, 10000), 1.0, None),
]


def solve(env, objective, maximize, limit):
    return env.maximize(objective, limit) if maximize else env.minimize(objective, limit)


def solve_seconds(env, objective, maximize, limit):
    start = time.perf_counter()
    solve(env, objective, maximize, limit)
    return time.perf_counter() - start


def measure(futures, build, limit, rounds, lines):
    env = zentrivox.Env(futures > 0)
    if futures:
        env.set_stochastic_parameters(futures, 0)
    env.seed(3)
    objective, maximize = build(env)
    full = evaluate_seconds(env) if futures else 0.0
    if limit == "3F":
        limit = 3 * full
    if rounds is not None:
        env.clean_solution(rounds)
    if lines:
        env.set_report(REPORT_INTERVAL)
    clock, out = LineClock(), sys.stdout
    before = env.get_number_evaluations()
    sys.stdout = clock
    try:
        start = time.perf_counter()
        reached = solve(env, objective, maximize, limit)
        end = time.perf_counter()
    finally:
        sys.stdout = out
    wall = end - start
    evaluations = env.get_number_evaluations() - before
    counted = MOVE_SECONDS(env) if MOVE_SECONDS is not None else None
    if futures:
        full = max(full, evaluate_seconds(env))
    else:
        env.set_report(1e9)
        full = max(solve_seconds(env, objective, maximize, 1e-9) for _ in range(2))
    env.end()
    estimated = lines_move_seconds(start, clock.times, end, full) if lines else None
    return limit, full, wall, counted, estimated, reached, evaluations


def main():
    arguments = [a for a in sys.argv[1:] if a != "--lines"]
    with_lines = "--lines" in sys.argv[1:]
    only = arguments[0] if arguments else ""
    print("| row | limit s | F s | wall s | allowance s | wall / allowance | move share | lines share | goal share "
          "| objective | evaluations | evaluations/s |")
    print("| --- | ------: | --: | -----: | ----------: | ---------------: | ---------: | ----------: | ---------: "
          "| --------: | ----------: | ------------: |")
    for name, futures, build, limit, rounds in ROWS:
        if only not in name:
            continue
        limit, full, wall, counted, lines, reached, evaluations = measure(futures, build, limit, rounds, with_lines)
        allowance = max(limit, full) + full
        goal = (limit - 2 * full) / limit if limit >= 3 * full and limit > 0 else math.nan
        share = "-" if counted is None else f"{counted / wall:.3f}"
        estimate = "-" if lines is None else f"{lines / wall:.3f}"
        print(f"| {name} | {limit:.3g} | {full:.3f} | {wall:.3f} | {allowance:.3f} | {wall / allowance:.2f} "
              f"| {share} | {estimate} | {goal:.3f} | {reached:.6g} | {evaluations} "
              f"| {evaluations / wall:.3g} |", flush=True)


if __name__ == "__main__":
    main()
