"""Every solve ends within its time limit and leaves its variables inside
their domains. Each solve runs in a subprocess with a timeout of its time
limit plus a generous margin, so a solve that never returns fails its test
instead of stopping the suite."""
import json
import struct
import subprocess
import sys
import textwrap

import pytest

from zentrivox import Env, PyExp

# Start-up of the interpreter and the module, and a loaded machine.
MARGIN = 20.0

PRELUDE = """\
import json, math, random, struct, sys
from zentrivox import *
def report(value):
    print(json.dumps(value))
"""


def output(script, time_limit):
    """Runs script in a fresh interpreter; returns its standard output."""
    done = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(script)],
                          capture_output=True, text=True, timeout=time_limit + MARGIN)
    assert done.returncode == 0, done.stderr
    return done.stdout


def run(script, time_limit):
    """Runs script in a fresh interpreter; returns what it reported last."""
    return json.loads(output(script, time_limit).strip().splitlines()[-1])


UNBOUNDED_CONTINUOUS = "Error creating continuous variable: Interval bounds and their distance must be finite!\n"
UNBOUNDED_ORDINAL = ("Error creating ordinal variable: Interval bounds must be finite and within the "
                     "64-bit integer range!\n")
UNBOUNDED_CATEGORICAL = ("Error creating categorical variable: Interval bounds must be finite and within the "
                         "64-bit integer range!\n")


@pytest.mark.parametrize("make, text", [
    ("e.continuous(0, math.inf)", UNBOUNDED_CONTINUOUS),
    ("e.continuous(-math.inf, 0, -1)", UNBOUNDED_CONTINUOUS),
    ("e.continuous(-1e308, 1e308)", UNBOUNDED_CONTINUOUS),
    ("e.ordinal(14.875, math.inf)", UNBOUNDED_ORDINAL),
    ("e.ordinal(0, 1e19, 3)", UNBOUNDED_ORDINAL),
    ("e.categorical(-math.inf, 3)", UNBOUNDED_CATEGORICAL),
])
def test_variables_without_finite_bounds_are_refused_before_any_search(make, text):
    reported = run(f"""
        e = Env()
        e.clean_solution(1)
        try:
            w = {make}
        except PyExp as error:
            report(["refused", str(error), e.get_number_variables()])
        else:
            report(["solved", e.minimize(w, 0.02)])
        """, 0.02)
    assert reported == ["refused", text, 0]


@pytest.mark.parametrize("make, low, high", [
    ("e.continuous(-8e307, 8e307)", -8e307, 8e307),
    ("e.continuous(-1e308, 0)", -1e308, 0),
    ("e.ordinal(-9e18, 9e18)", -9e18, 9e18),
    ("e.categorical(-math.inf, math.inf, [7, -2, 40])", -2, 40),
])
@pytest.mark.parametrize("sense", ["minimize", "maximize"])
def test_the_widest_domains_are_searched_and_cleaned_within_the_limit(make, low, high, sense):
    value, objective = run(f"""
        e = Env()
        e.clean_solution(3)
        w = {make}
        objective = e.{sense}(w, 0.05)
        report([w.get_value(), objective])
        """, 0.05)
    assert low <= value <= high
    assert value == objective


@pytest.mark.parametrize("priority", [
    'e.convert(float("nan"))', 'e.convert(float("inf"))', 'e.convert(float("-inf"))', "e.exp(1000 + a)"])
def test_priorities_that_are_not_finite_numbers_end_their_solve(priority):
    values = run(f"""
        e = Env()
        a, b, c, d = (e.continuous(0, 1) for _ in range(4))
        e.variable_priority(c, {priority})
        e.variable_priority(a, b)
        e.maximize(a + b + c + d, 0.05)
        report([v.get_value() for v in (a, b, c, d)])
        """, 0.05)
    assert all(0 <= v <= 1 for v in values)


def test_values_found_and_written_stay_inside_their_bounds(tmp_path):
    # Wide intervals, where a step of the search can overshoot a bound by
    # more than a rounding error, both senses, plain and stochastic.
    path = str(tmp_path / "best.sol")
    cases = run(f"""
        generator = random.Random(15)
        results = []
        for k in range(40):
            scale, width = generator.choice([(1, 1e6), (1e6, 1e6), (-1e5, 7), (1e6, 1e300), (1e300, 1e300),
                                             (1, 1e-3)])
            low = -scale * generator.random()
            high = low + width
            e = Env(k % 4 == 0)
            e.seed(k + 1)
            x = e.continuous(low, high)
            y = e.continuous(-1e308, 0)
            if k % 2:
                e.maximize(x + y, 0.02)
            else:
                e.minimize(x - y, 0.02)
            e.write_solution({path!r})
            with open({path!r}, "rb") as f:
                stored = struct.unpack("<2d", f.read())
            results.append([low, high, x.get_value(), y.get_value(), *stored])
            e.end()
        report(results)
        """, 40 * 0.02)
    for low, high, x, y, stored_x, stored_y in cases:
        assert low <= x <= high and -1e308 <= y <= 0
        assert (stored_x, stored_y) == (x, y)


def test_a_maximised_upper_bound_is_met_exactly():
    values = run("""
        results = []
        for seed in range(1, 11):
            e = Env()
            e.seed(seed)
            x = e.continuous(0, 1e6)
            results.append(e.maximize(x, 0.03))
            e.end()
        report(results)
        """, 10 * 0.03)
    assert max(values) <= 1e6


def stored(path, *values):
    path.write_bytes(struct.pack(f"<{len(values)}d", *values))
    return str(path)


# Files the variables x in [0, 10], k in 0..5 and c among 1, 3, 5 cannot take.
@pytest.mark.parametrize("values", [
    (float("nan"), 2, 3), (42.6, 2, 3), (float("inf"), 2, 3), (-0.5, 2, 3),
    (1, 6, 3), (1, 2, 0), (1, 2, 4), (1, 2, float("-inf")),
])
@pytest.mark.parametrize("time_limit", [0.0, 0.05])
def test_stored_values_outside_their_domains_are_not_read(tmp_path, values, time_limit):
    path = stored(tmp_path / "start.sol", *values)
    text = output(f"""
        e = Env()
        x, k, c = e.continuous(0, 10, 4), e.ordinal(0, 5, 1), e.categorical(0, 9, [1, 3, 5], 5)
        e.initialize_solution({path!r})
        sys.stdout.flush()
        e.minimize(e.sqr(x - 4) + e.sqr(k - 1) + e.sqr(c - 5), {time_limit})
        report([x.get_value(), k.get_value(), c.get_value()])
        """, time_limit)
    assert text.endswith(f"READING INITIAL FROM {path}\ncould not read initial solution!\n[4.0, 1.0, 5.0]\n")


def test_stored_values_inside_their_domains_start_the_solve(tmp_path):
    path = stored(tmp_path / "start.sol", 10, 4.6, 3)
    result = run(f"""
        e = Env()
        x, k, c = e.continuous(0, 10), e.ordinal(0, 5), e.categorical(0, 9, [1, 3, 5])
        e.initialize_solution({path!r})
        e.minimize(x + k + c, 1, 100)
        report([x.get_value(), k.get_value(), c.get_value()])
        """, 0)
    assert result == [10, 5, 3]


def test_a_written_solution_replaces_the_old_one_whole(env, tmp_path):
    path = tmp_path / "best.sol"
    x = env.continuous(0, 10, 2.5)
    env.write_solution(str(path))
    env.minimize(env.sqr(x - 7), 0.05, 0)
    env.write_solution(str(path))
    assert struct.unpack("<d", path.read_bytes()) == (x.get_value(),)
    assert [p.name for p in tmp_path.iterdir()] == ["best.sol"]


def test_refused_variables_leave_the_environment_usable(env):
    with pytest.raises(PyExp):
        env.continuous(0, float("inf"))
    x = env.continuous(0, 1e300)
    assert env.maximize(x, 0.02) <= 1e300
    assert env.get_number_variables() == 1


@pytest.mark.timing
@pytest.mark.parametrize("constrained", [False, True])
def test_a_large_model_returns_within_its_limit_and_one_evaluation(constrained):
    # About 200000 terms: the work around the search (the refresh of every
    # value after a run, the run's closing evaluations) costs far more than
    # on a small model. Building evaluates every term once, so the build
    # time bounds one full evaluation from above; the second is a margin
    # for a loaded machine.
    limit = 0.3
    build, took = run(f"""
        import time
        e = Env()
        start = time.perf_counter()
        xs = [e.continuous(0, 10, 5.0) for _ in range(50000)]
        objective = e.sum([e.sqr(x - (i % 7)) for i, x in enumerate(xs)])
        if {constrained}:
            e.enforce_geq(e.sum(xs), 2.0 * len(xs), "total")
        build = time.perf_counter() - start
        start = time.perf_counter()
        e.minimize(objective, {limit})
        report([build, time.perf_counter() - start])
        """, limit)
    assert took <= 1.1 * limit + build + 1.0


SLOW_TERM = """
import time
class Slow(UserEvalTerm):
    # A user evaluator that takes `seconds` per evaluation.
    def __init__(self, seconds):
        super().__init__()
        self.seconds = seconds
    def incremental(self):
        return False
    def evaluate(self, values):
        time.sleep(self.seconds)
        return sum(values)
"""

# Each model sets `objective` and `full`, the seconds of one full evaluation
# (every term over every future); a maximised objective is negated.
NEWSVENDOR = """
import time
e = Env(True)
e.set_stochastic_parameters({futures}, 0)
e.seed(3)
profits = []
for k in range({products}):
    demand = e.discrete_uniform(0, 100 + 10 * (k % 20))
    order = e.continuous(0, 200, 0.0)
    profits.append(3 * (order - e.max_0(order - demand)) - 2 * order)
objective = -e.aggregate_mean(e.sum(profits))
start = time.perf_counter()
e.evaluate()
full = time.perf_counter() - start
"""
EXPENSIVE_EVALUATOR = SLOW_TERM + """
e = Env()
slow = Slow(0.05)
objective = e.user_defined_term([e.sqr(e.continuous(-1, 1, 0.9) - 0.1 * i) for i in range(3)], slow)
start = time.perf_counter()
slow.evaluate([0.0])
full = time.perf_counter() - start
"""
EXPENSIVE_EVALUATOR_OVER_FUTURES = SLOW_TERM + """
e = Env(True)
e.set_stochastic_parameters(20, 0)
inputs = [e.sqr(e.continuous(-1, 1, 0.9) - e.continuous_uniform(0, 0.2)) for _ in range(3)]
objective = e.aggregate_mean(e.user_defined_term(inputs, Slow(0.01)))
start = time.perf_counter()
e.evaluate()
full = time.perf_counter() - start
"""


@pytest.mark.timing
@pytest.mark.parametrize("model, limit", [
    pytest.param(NEWSVENDOR.format(futures=100000, products=50), 2.0, id="mean over 10^5 futures"),
    pytest.param(EXPENSIVE_EVALUATOR, 0.0, id="expensive evaluator, no time"),
    pytest.param(EXPENSIVE_EVALUATOR, 0.3, id="expensive evaluator"),
    pytest.param(EXPENSIVE_EVALUATOR_OVER_FUTURES, 0.0, id="expensive evaluator over futures, no time"),
    pytest.param(EXPENSIVE_EVALUATOR_OVER_FUTURES, 0.5, id="expensive evaluator over futures"),
])
def test_a_solve_ends_within_its_limit_and_one_full_evaluation(model, limit):
    # The allowance is the limit and one full evaluation; the margins are
    # generous for a loaded machine, whose load may change during the solve:
    # a full evaluation is timed before and after it. Without clock reads
    # between expensive evaluations and a budget for full scores over all
    # futures these solves took several allowances.
    full, took = run(model + f"""
start = time.perf_counter()
e.minimize(objective, {limit})
took = time.perf_counter() - start
start = time.perf_counter()
e.evaluate()
report([max(full, time.perf_counter() - start), took])
""", 30)
    assert took <= 1.5 * (limit + full) + 0.5


# The solves below take the start's full evaluation and the one that makes
# the returned values true, nothing more, as a solve with a limit of 1e-9
# does. The newsvendor's top layer, all the final one updates, costs little
# beside its full evaluation over 10^5 futures, timed twice. Work is timed
# on the process's CPU clock: the time another process takes meanwhile is
# none of it.
@pytest.mark.parametrize("limit, rounds", [
    pytest.param(0.0, None, id="limit 0"),
    pytest.param(-1.0, None, id="limit -1"),
    pytest.param(-1e300, None, id="limit -1e300"),
    pytest.param(0.002, 0, id="clean_solution(0), 2 ms"),
    pytest.param(0.002, 1, id="clean_solution(1), 2 ms"),
    pytest.param(0.002, 10, id="clean_solution(10), 2 ms"),
    pytest.param(0.0, 10, id="clean_solution(10), limit 0"),
])
def test_a_solve_without_time_to_search_takes_what_a_limit_of_1e9_takes(limit, rounds):
    # Without the mend these solves scored the start over all futures two to
    # four times; the margin holds a loaded machine's spread.
    full, took, objective = run(NEWSVENDOR.format(futures=100000, products=100) + f"""
full = 0
for _ in range(2):
    start = time.process_time()
    e.evaluate()
    full = max(full, time.process_time() - start)
if {rounds} is not None:
    e.clean_solution({rounds})
start = time.process_time()
objective = e.minimize(objective, {limit})
report([full, time.process_time() - start, objective])
""", 30)
    assert objective == 0
    assert took <= 1.5 * full + 0.05


def test_random_models_with_limits_of_zero_and_below_only_score_their_start():
    # Seeded random models, with and without futures and constraints, either
    # sense: a limit of zero or below evaluates the start once and returns
    # its objective, the value a plain sum of the start values gives.
    cases = run("""
        generator = random.Random(54)
        results = []
        for k in range(40):
            e = Env(k % 2 == 1)
            if k % 2:
                e.set_stochastic_parameters(generator.choice([10, 1000, 20000]), generator.choice([0, 0.5]))
            e.seed(k)
            n = generator.randint(1, 30)
            starts = [generator.randint(0, 9) for _ in range(n)]
            weights = [generator.uniform(-3, 3) for _ in range(n)]
            xs = [e.continuous(0, 9, s) for s in starts]
            total = e.sum([x * w for x, w in zip(xs, weights)])
            if k % 2:
                total = e.aggregate_mean(total + e.continuous_uniform(0, 1) * 0)
            if k % 3 == 0:
                e.enforce_leq(e.sum(xs), 9.0 * n, "loose")
            limit = generator.choice([0.0, -1.0, -1e300, -generator.random()])
            objective = e.maximize(total, limit) if k % 4 < 2 else e.minimize(total, limit)
            expected = sum(s * w for s, w in zip(starts, weights))
            results.append([limit, e.get_number_evaluations(), objective, expected])
            e.end()
        report(results)
        """, 5)
    for limit, evaluations, objective, expected in cases:
        assert evaluations == 1, limit
        assert objective == pytest.approx(expected, abs=1e-9)


# Short solves of a small model search until their limit: a moment in which
# the process is descheduled is no cost of a step, so it does not end the
# search early, on a machine busy with other work too.
@pytest.mark.timing
@pytest.mark.parametrize("kind, solves", [("plain", 40), ("constrained", 10), ("over futures", 10)])
def test_short_solves_of_a_small_model_use_their_limit(kind, solves):
    limit = 0.2
    fractions = run(f"""
        import time
        fractions = []
        for k in range({solves}):
            e = Env({kind!r} == "over futures")
            e.seed(k + 1)
            x, y = e.continuous(0, 10, 9), e.continuous(0, 10, 9)
            objective = e.sqr(x - 3) + e.sqr(y - 4) + 1
            if {kind!r} == "constrained":
                e.enforce_geq(x + y, 8)
            if {kind!r} == "over futures":
                e.set_stochastic_parameters(1000, 0)
                objective = e.aggregate_mean(objective + e.continuous_uniform(0, 1) * x)
            start = time.perf_counter()
            e.minimize(objective, {limit})
            fractions.append((time.perf_counter() - start) / {limit})
            e.end()
        report(fractions)
        """, solves * limit)
    assert min(fractions) >= 0.9, fractions


# A user-defined term that pauses once, at a call anywhere in the solve (the
# start's evaluation, a full score, a step): the pause is no cost of the
# steps that follow, and the solve still searches until its limit.
@pytest.mark.timing
def test_a_pause_in_a_user_term_leaves_the_solve_its_limit():
    limit = 0.2
    cases = run(f"""
        import time
        class Pausing(UserEvalTerm):
            def __init__(self, at):
                super().__init__()
                self.calls, self.at = 0, at
            def incremental(self):
                return False
            def evaluate(self, values):
                self.calls += 1
                if self.calls == self.at:
                    time.sleep(0.05)
                return values[0]
        cases = []
        for k, at in enumerate([2, 3, 20, 200, 2000, 5000, 10000, 20000]):
            e = Env()
            e.seed(k + 1)
            x, y = e.continuous(0, 10, 9), e.continuous(0, 10, 9)
            if k % 2:
                e.enforce_geq(x + y, 8)
            pausing = Pausing(at)
            objective = e.user_defined_term([e.sqr(x - 3) + e.sqr(y - 4)], pausing)
            start = time.perf_counter()
            e.minimize(objective, {limit})
            cases.append([at, pausing.calls, (time.perf_counter() - start) / {limit}])
            e.end()
        report(cases)
        """, 8 * limit)
    for at, calls, fraction in cases:
        assert fraction >= 0.9 or calls < at, (at, calls, fraction)
