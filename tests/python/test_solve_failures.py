"""A solve that fails or cleans up: the model stays whole and no worse than its best.

After a callback raises during a solve (or the search meets a refused move), every
term's value must equal a fresh evaluation of the same model at the values the
variables hold, evaluate() must work and a new solve must start from there.
"""
import contextlib
import io
import math
import random
import re

import pytest

import zentrivox
from conftest import count_evaluations, run_script, value_or_none
from zentrivox import PyExp

FUTURES = 6


class Refused(Exception):
    """What the armed callbacks below raise."""


class Arm:
    """Decides when the callbacks of one model fail; disarmed, they never do.
    A sticky arm, once it failed, fails at every call (a lost connection)."""

    def __init__(self, sticky=False):
        self.on, self.sticky, self.broken = True, sticky, False

    def fails(self, value):
        if not self.on or not (self.broken or value > 0.5):
            return False
        self.broken = self.sticky
        return True


class Armed:
    """A non-incremental callback that fails once x0 passes 0.5 while its arm is on:
    it raises, or answers `bad` when one is given."""

    def __init__(self, arm, bad=None):
        super().__init__()
        self.arm, self.bad = arm, bad

    def incremental(self):
        return False

    def fails(self, x0, name):
        if not self.arm.fails(x0):
            return False
        if self.bad is None:
            raise Refused(name)
        return True


class Plain(Armed, zentrivox.UserEvalTerm):
    """x0 + x1 + ..."""

    def evaluate(self, xs):
        return self.bad if self.fails(xs[0], "evaluate") else sum(xs)


class Running(zentrivox.UserEvalTerm):
    """The same sum kept from the changes; the change that takes x0 past 0.5 raises."""

    def __init__(self, arm):
        super().__init__()
        self.arm, self.total = arm, 0.0

    def incremental(self):
        return True

    def evaluate(self, xs):
        if self.arm.fails(0.0):  # only a broken sticky arm
            raise Refused("evaluate")
        self.total = sum(xs)
        return self.total

    def inc_evaluate(self, changed, previous, current):
        if 0 in changed and self.arm.fails(current[changed.index(0)]):
            raise Refused("inc_evaluate")
        self.total += sum(current) - sum(previous)
        return self.total


class Pair(Armed, zentrivox.UserEvalVector):
    """[x0 + x1, x0 * x1]."""

    def recompute(self, xs):
        return self.bad if self.fails(xs[0], "recompute") else [xs[0] + xs[1], xs[0] * xs[1]]


class ArmedSampler:
    """Samples one row per future from x0, raising once x0 passes 0.5 in a full
    evaluation (one of all the futures) while its arm is on."""

    def __init__(self, arm):
        super().__init__()
        self.arm = arm

    def sample_n(self, features, n):
        if n == FUTURES and self.arm.fails(features[0]):
            raise Refused("sample_n")
        return [self.row(features[0], j, n) for j in range(n)]


class Noisy(ArmedSampler, zentrivox.UserStochTerm):
    """x0 plus a fixed noise per future."""

    def row(self, x0, j, n):
        return x0 + 0.1 * (j - n / 2)


class NoisyRows(ArmedSampler, zentrivox.UserStochVector):
    """Rows [x0 + j, x0 - j]."""

    def row(self, x0, j, n):
        return [x0 + j, x0 - j]


def make_env(stochastic):
    env = zentrivox.Env(True) if stochastic else zentrivox.Env()
    if stochastic:
        env.set_stochastic_parameters(FUTURES, 0.99)  # the search compares on three of the futures
        env.seed(7)
    return env


# Each model: (stochastic, build, starts). build(env, starts, arm) makes the
# variables at `starts` and returns them with every term worth checking, the
# objective (to maximise) last.
def user_term_model(evaluator):
    def build(env, starts, arm):
        x = env.continuous(0, 1, starts[0])
        y = env.continuous(0, 1, starts[1])
        # Four inputs: a change of one is answered incrementally.
        g = env.user_defined_term([x, y, env.convert(1.0), env.convert(2.0)], evaluator(arm))
        return [x, y], [g, g * 2 - y, g + x]
    return False, build, [0.1, 0.2]


def user_vector_model(bad):
    def build(env, starts, arm):
        x = env.continuous(0, 1, starts[0])
        y = env.continuous(0, 1, starts[1])
        total, product = env.user_defined_vector([x, y], Pair(arm, bad), 2)
        return [x, y], [total, product, total + product]
    return False, build, [0.1, 0.2]


def permutation_model(env, starts, arm):
    p = env.permutation([round(v) for v in starts])
    order = p.get_permutation()
    g = env.user_defined_term(order, Plain(arm))
    return p.get_variables(), [g] + order + p.get_permutation_inverse() + [
        env.sum([t * (4 - k) for k, t in enumerate(order)]) + g]


class MainOnly(zentrivox.UserTermFactory):
    """Evaluators of `Plain`; only the first, the term's own (not a copy for the
    sampled futures), is armed, so the failure comes in a full evaluation."""

    def __init__(self, arm):
        super().__init__()
        self.arm, self.made = arm, 0

    def create_user_evaluator(self):
        self.made += 1
        off = Arm()
        off.on = False
        return Plain(self.arm if self.made == 1 else off)


def factory_model(env, starts, arm):
    x = env.continuous(0, 1, starts[0])
    y = env.continuous(0, 1, starts[1])
    r = env.normal(0.5, 0.2)
    g = env.user_defined_term([x, y, env.convert(1.0), env.convert(2.0)], MainOnly(arm))
    mean = env.aggregate_mean((x - r) * (y + r))
    return [x, y], [g, mean, env.aggregate_max(g * r), mean + g]


def stochastic_term_model(env, starts, arm):
    x = env.continuous(0, 1, starts[0])
    y = env.continuous(0, 1, starts[1])
    s = env.user_defined_stochastic_term([x, y], Noisy(arm))
    return [x, y], [env.aggregate_max(s), env.aggregate_mean(s) + y]


def stochastic_vector_model(env, starts, arm):
    x = env.continuous(0, 1, starts[0])
    y = env.continuous(0, 1, starts[1])
    up, down = env.user_defined_stochastic_vector([x, y], NoisyRows(arm), 2)
    return [x, y], [env.aggregate_min(down), env.aggregate_mean(up) + env.aggregate_mean(down) + y]


RAISING_MODELS = {
    "user term": user_term_model(Plain),
    "incremental user term": user_term_model(Running),
    "user term of the wrong type": user_term_model(lambda arm: Plain(arm, bad="text")),
    "user vector": user_vector_model(None),
    "user vector of the wrong length": user_vector_model([1.0, 2.0, 3.0]),
    "user term over a permutation": (False, permutation_model, [0, 1, 2, 3]),
    "user term factory beside random data": (True, factory_model, [0.1, 0.2]),
    "user stochastic term": (True, stochastic_term_model, [0.1, 0.2]),
    "user stochastic vector": (True, stochastic_vector_model, [0.1, 0.2]),
}


def fresh_values(stochastic, build, starts):
    """Every checked term of the model built anew at `starts`, evaluated from scratch."""
    env = make_env(stochastic)
    arm = Arm()
    arm.on = False
    _, terms = build(env, starts, arm)
    env.evaluate()
    values = [t.get_value() for t in terms]
    env.end()
    return values


def assert_whole(stochastic, build, variables, terms):
    """Each term agrees with a fresh evaluation at the held values."""
    held = [v.get_value() for v in variables]
    expected = fresh_values(stochastic, build, held)
    assert [t.get_value() for t in terms] == pytest.approx(expected, rel=1e-9, abs=1e-9), held
    return held


@pytest.mark.parametrize("name", RAISING_MODELS)
def test_a_callback_that_raises_during_a_solve_leaves_the_model_whole(name):
    stochastic, build, starts = RAISING_MODELS[name]
    env = make_env(stochastic)
    arm = Arm()
    variables, terms = build(env, starts, arm)
    with pytest.raises(Exception) as info:
        env.maximize(terms[-1], 1.0)
    assert not isinstance(info.value, (AssertionError, SystemError))
    assert_whole(stochastic, build, variables, terms)
    env.evaluate()  # still armed: the held values are clear of the failure
    assert_whole(stochastic, build, variables, terms)
    arm.on = False
    best = env.maximize(terms[-1], 0.2)
    held = assert_whole(stochastic, build, variables, terms)
    assert best == pytest.approx(terms[-1].get_value())
    assert all(0 <= value <= max(1, *starts) for value in held)
    env.end()


@pytest.mark.parametrize("name", RAISING_MODELS)
def test_a_callback_that_keeps_failing_leaves_the_model_whole_once_it_recovers(name):
    stochastic, build, starts = RAISING_MODELS[name]
    env = make_env(stochastic)
    arm = Arm(sticky=True)
    variables, terms = build(env, starts, arm)
    with pytest.raises(Exception) as info:
        env.maximize(terms[-1], 1.0)
    assert not isinstance(info.value, (AssertionError, SystemError))
    # The restore met the failure again: the note says so, the first failure is raised.
    notes = getattr(info.value, "__notes__", [])
    assert len(notes) == 1 and "could not be recomputed" in notes[0], notes
    held = [v.get_value() for v in variables]
    with pytest.raises(Exception):
        env.evaluate()  # still failing: the terms it left wait
    arm.on = False
    env.evaluate()
    assert assert_whole(stochastic, build, variables, terms) == held
    best = env.maximize(terms[-1], 0.2)
    assert_whole(stochastic, build, variables, terms)
    assert best == pytest.approx(terms[-1].get_value())
    env.end()


def assignment_model(env, starts, arm):
    i = env.ordinal(0, 5, starts[0])
    j = env.ordinal(0, 5, starts[1])
    cells = env.assignment(env.canvas([0] * 6), [[i], [j]], [env.convert(10), env.convert(20)]).to_1d()
    return [i, j], cells + [env.sum([c * (k + 1) for k, c in enumerate(cells)])]


def test_a_refused_assignment_leaves_a_model_the_next_solve_starts_from():
    env = make_env(False)
    variables, terms = assignment_model(env, [0, 3], None)
    for limit in (0.5, 0.2, 0.2):
        try:
            best = env.maximize(terms[-1], limit)
            assert best == terms[-1].get_value()
        except PyExp as error:
            assert str(error) == "Assignment Error! Multiple parallel assignments to same tensor element!\n"
        held = assert_whole(False, assignment_model, variables, terms)
        assert held[0] != held[1]
        env.evaluate()
    env.end()


# Clean-up cases: (make the variable, objective of it, maximise). The result
# with clean-up may not be worse than the search's own, and the held values
# must be what is reported.
CLEAN_UP_CASES = {
    "list values": (lambda env: env.categorical(0, 20, allowed=[2, 5, 11, 17], init=5),
                    lambda c: (c - 11) * (c - 11), False),
    "whole numbers": (lambda env: env.ordinal(0, 20, 5), lambda c: (c - 11) * (c - 11), False),
    "interval, lower end": (lambda env: env.continuous(0, 10), lambda x: x, False),
    "interval, upper end": (lambda env: env.continuous(0, 10), lambda x: x, True),
    "interval, inside": (lambda env: env.continuous(0, 10, 9), lambda x: (x - 3.25) * (x - 3.25), False),
    "whole numbers, bounded below": (lambda env: at_least(env, env.ordinal(0, 20, 15), 7),
                                     lambda c: (c - 3) * (c - 3), False),
    "interval, bounded above": (lambda env: at_most(env, env.continuous(0, 10, 1), 6.5), lambda x: x, True),
}


def at_least(env, x, bound):
    env.enforce_geq(x, bound)
    return x


def at_most(env, x, bound):
    env.enforce_leq(x, bound)
    return x


def solve_once(case, rounds, limit=0.3):
    make, objective_of, maximize = CLEAN_UP_CASES[case]
    env = make_env(False)
    x = make(env)
    objective = objective_of(x)
    if rounds is not None:
        env.clean_solution(rounds)
    # Solves compared with each other count evaluations: they search alike.
    count_evaluations(env, 1e-5)
    result = (env.maximize if maximize else env.minimize)(objective, limit)
    held = x.get_value()
    assert result == objective.get_value()
    assert env.get_status() in (zentrivox.timeout, zentrivox.bounded)
    env.end()
    return result, held, maximize


@pytest.mark.parametrize("case", CLEAN_UP_CASES)
def test_clean_up_never_worsens_the_result(case):
    plain, _, maximize = solve_once(case, None)
    for rounds in (1, 5):
        cleaned, _, _ = solve_once(case, rounds)
        assert (cleaned >= plain if maximize else cleaned <= plain), rounds


@pytest.mark.parametrize("case", CLEAN_UP_CASES)
def test_clean_up_of_no_rounds_changes_nothing(case):
    assert solve_once(case, 0) == solve_once(case, None)


# ---- random models whose user evaluator raises at a random call ----

class Counting(zentrivox.UserEvalTerm):
    """The sum of the inputs squared; raises at call number `fail_at` (counted from 1)."""

    def __init__(self):
        super().__init__()
        self.calls = 0
        self.fail_at = None

    def incremental(self):
        return False

    def evaluate(self, xs):
        self.calls += 1
        if self.calls == self.fail_at:
            raise Refused(self.calls)
        return sum(v * v for v in xs)


def random_spec(rng):
    """Variables (kind, lower, upper, start) and operations over the pool of terms."""
    variables = []
    for _ in range(rng.randint(2, 5)):
        kind = rng.choice(["continuous", "ordinal", "categorical"])
        lower = rng.randint(-3, 0)
        upper = lower + rng.randint(2, 5)
        variables.append((kind, lower, upper, rng.randint(lower, upper)))
    operations = []
    size = len(variables)
    user_at = rng.randint(1, 6)
    for k in range(rng.randint(3, 8)):
        name = "user" if k == user_at else rng.choice(["sum", "prod", "max", "mean", "if", "plus", "times", "min"])
        operations.append((name, [rng.randrange(size) for _ in range(3)]))
        size += 1
    if user_at >= len(operations):
        operations.append(("user", [rng.randrange(size) for _ in range(3)]))
    return variables, operations


def build_random(spec, env, starts, evaluator):
    variables, operations = spec
    made = []
    for (kind, lower, upper, _), start in zip(variables, starts):
        if kind == "continuous":
            made.append(env.continuous(lower, upper, start))
        elif kind == "ordinal":
            made.append(env.ordinal(lower, upper, start))
        else:
            made.append(env.categorical(lower, upper, allowed=list(range(lower, upper + 1, 2)) + [upper],
                                        init=start))
    pool = list(made)
    for name, (a, b, c) in operations:
        x, y, z = pool[a], pool[b], pool[c]
        term = {
            "sum": lambda: env.sum([x, y, z]),
            "prod": lambda: env.prod([x, y]),
            "max": lambda: env.max([x, y, z]),
            "mean": lambda: env.mean([x, y, z]),
            "if": lambda: env.if_(x > y, z, x - y),
            "plus": lambda: x + y * 2,
            "times": lambda: x * z - y,
            "min": lambda: env.min([x, z]),
            "user": lambda: env.user_defined_term([x, y, z], evaluator),
        }[name]()
        pool.append(term)
    objective = env.sum(pool[len(made):])
    return made, pool + [objective]


def random_starts(rng, spec):
    starts = []
    for kind, lower, upper, start in spec[0]:
        if kind == "categorical":
            starts.append(rng.choice(list(range(lower, upper + 1, 2)) + [upper]))
        elif kind == "ordinal":
            starts.append(rng.randint(lower, upper))
        else:
            starts.append(rng.uniform(lower, upper))
    return starts


def test_random_models_stay_whole_when_their_evaluator_raises():
    rng = random.Random(20261213)
    raised = 0
    for model in range(40):
        spec = random_spec(rng)
        env = make_env(False)
        evaluator = Counting()
        variables, terms = build_random(spec, env, random_starts(rng, spec), evaluator)

        def build(fresh, starts, _arm):
            return build_random(spec, fresh, starts, Counting())

        for _ in range(4):
            evaluator.fail_at = evaluator.calls + rng.randint(1, 5000)
            maximize = rng.random() < 0.5
            try:
                (env.maximize if maximize else env.minimize)(terms[-1], rng.uniform(0.01, 0.04))
            except Refused:
                raised += 1
                assert_whole(False, build, variables, terms)
                env.evaluate()
            evaluator.fail_at = None
            best = (env.maximize if maximize else env.minimize)(terms[-1], rng.uniform(0.01, 0.04))
            held = assert_whole(False, build, variables, terms)
            assert best == pytest.approx(terms[-1].get_value(), rel=1e-9, abs=1e-9), (model, held)
            for (kind, lower, upper, _), value in zip(spec[0], held):
                assert lower <= value <= upper and math.isfinite(value), (model, held)
                if kind != "continuous":
                    assert value == round(value), (model, held)
        env.end()
    print("raised", raised)
    assert raised > 10


# ---- each failure alone, in a fresh interpreter: a fault may crash or hang it ----

def capped_order_source():
    return """
def capped_order(env, cap):
    c = lambda x: x if isinstance(x, zentrivox.Term) else env.convert(float(x))
    # min 2 y  s.t.  y >= 8,  0 <= y <= cap: solvable only while cap >= 8.
    return env.lp([c(2)], [c(0), c(cap)], [c(8), c(1e30)], [[c(1)]], False)
"""


ALONE = {
    # Once it has raised, the evaluator raises at every call: the restore
    # recomputes every other term and notes the second failure.
    "a callback that keeps failing": """
state = {"armed": True, "broken": False}
class G(zentrivox.UserEvalTerm):
    def incremental(self): return False
    def evaluate(self, xs):
        if state["broken"] or (state["armed"] and xs[0] > 0.5):
            state["broken"] = True
            raise ValueError("refused")
        return xs[0]
env = zentrivox.Env(); v = env.continuous(0, 1, 0.1)
g = env.user_defined_term([v], G()); h = v * 10; square = v * v
try:
    env.maximize(g + h + square, 0.3)
    raise AssertionError("no failure")
except ValueError as error:
    assert str(error) == "refused" and len(error.__notes__) == 1 and "refused" in error.__notes__[0]
x = v.get_value()
assert x <= 0.5 and h.get_value() == 10 * x and square.get_value() == x * x
state.update(armed=False, broken=False)
env.evaluate()
assert g.get_value() == x and v.get_value() == x
assert env.maximize(g + h + square, 0.1) == g.get_value() + h.get_value() + square.get_value()
""",
    # The callback raises at a trial long after the search improved on its
    # start: the values held are the best it announced, not the trial's.
    "a callback that raises after the search improved": """
class Late(zentrivox.UserEvalTerm):
    calls = 0
    def incremental(self): return False
    def evaluate(self, xs):
        Late.calls += 1
        if Late.calls == 400:
            raise ValueError("late")
        return -(xs[0] - 3) ** 2 - (xs[1] + 1) ** 2
env = zentrivox.Env(); env.set_report(0.0)
x = env.continuous(-10, 10, 9); y = env.continuous(-10, 10, -9)
g = env.user_defined_term([x, y], Late())
progress = io.StringIO()
try:
    with contextlib.redirect_stdout(progress):
        env.maximize(g, 5.0)
    raise AssertionError("no failure")
except ValueError:
    pass
announced = float(re.findall(r"Objective = (\\S+);", progress.getvalue())[-1])
assert g.get_value() >= announced - 1e-6 and g.get_value() > -100, (g.get_value(), announced)
assert g.get_value() == -(x.get_value() - 3) ** 2 - (y.get_value() + 1) ** 2
""",
    # The search tries x >= 5, where the objective has no value.
    "an undefined objective met during the search": """
env = zentrivox.Env(); x = env.ordinal(0, 10, 0)
objective = env.log(env.convert(5) - x)
try:
    env.minimize(objective, 0.3)
    raise AssertionError("no failure")
except zentrivox.PyExp as error:
    assert str(error).startswith("S4: Term value is undefined!")
assert x.get_value() < 5 and objective.get_value() <= math.log(5)
env.evaluate()
assert objective.get_value() == math.log(5 - x.get_value())
""",
    # A user evaluator answers NaN above 3: no value there, as for log(-1).
    "NaN from a user evaluator": """
class N(zentrivox.UserEvalTerm):
    def incremental(self): return False
    def evaluate(self, xs): return math.nan if xs[0] > 3 else xs[0]
env = zentrivox.Env(); x = env.continuous(0, 10, 1)
g = env.user_defined_term([x], N())
try:
    found = env.maximize(g, 0.3)
    assert not math.isnan(found) and found == g.get_value() <= 3
except zentrivox.PyExp as error:
    assert "Term value is undefined!" in str(error)
assert x.get_value() <= 3 and g.get_value() == x.get_value()
start = env.continuous(0, 10, 5)
try:
    env.maximize(env.user_defined_term([start], N()) + g, 0.1)
    raise AssertionError("no failure")
except zentrivox.PyExp as error:
    assert str(error).startswith("S3: Term value is undefined!")
assert env.get_status() == zentrivox.malformed
""",
    # Started where the samples are NaN, the solve says the objective has no
    # value there instead of returning NaN.
    "NaN from a user stochastic term": """
class N(zentrivox.UserStochTerm):
    def sample_n(self, xs, n): return [math.nan if xs[0] > 3 else xs[0] + j for j in range(n)]
env = zentrivox.Env(True); env.set_stochastic_parameters(6, 0.99)
x = env.continuous(0, 10, 5)
mean = env.aggregate_mean(env.user_defined_stochastic_term([x], N()))
try:
    found = env.minimize(mean, 0.3)
    raise AssertionError(f"returned {found}")
except zentrivox.PyExp as error:
    assert "Term value is undefined!" in str(error)
assert x.get_value() == 5
""",
    # The capacity starts where the program is solved; trial moves below 8
    # leave it without solution, which ranks below every solved one.
    "a linear program without solution": capped_order_source() + """
env = zentrivox.Env(); cap = env.continuous(0, 20, 12)
target = cap + capped_order(env, cap).get_objective()
found = env.minimize(target, 1.0)
assert abs(cap.get_value() - 8) < 1e-3 and found == target.get_value()
assert env.get_status() in (zentrivox.timeout, zentrivox.bounded)
""",
    "a linear program without solution, stochastic": capped_order_source() + """
env = zentrivox.Env(True); env.set_stochastic_parameters(6, 0.99)
cap = env.continuous(0, 20, 12)
target = cap + capped_order(env, cap).get_objective()
found = env.minimize(target, 1.0)
assert abs(cap.get_value() - 8) < 1e-3 and found == target.get_value()
""",
    "a linear program never solved": capped_order_source() + """
env = zentrivox.Env(); cap = env.continuous(0, 5, 5)
found = env.minimize(cap + capped_order(env, cap).get_objective(), 0.3)
assert found == math.inf and env.get_status() == zentrivox.infeasibleSolution
""",
}


@pytest.mark.parametrize("name", ALONE)
def test_each_failure_alone(name):
    script = "import contextlib, io, math, re\nimport zentrivox\n" + ALONE[name] + "\nprint('done')\n"
    done = run_script(script, timeout=120)
    assert done.returncode == 0 and done.stdout.endswith("done\n"), done.stderr[-3000:]


# ---- seeded random models: callbacks that fail once, repeatedly or for good, and undefined regions ----

class Moody(zentrivox.UserEvalTerm):
    """The sum of the inputs squared. From call `fail_at` on it raises by its
    mode: at that call only, at every third call, or at every call."""

    def __init__(self):
        super().__init__()
        self.calls, self.fail_at, self.mode = 0, None, "once"

    def incremental(self):
        return False

    def evaluate(self, xs):
        self.calls += 1
        if self.fail_at is not None and self.calls >= self.fail_at:
            since = self.calls - self.fail_at
            if self.mode == "forever" or since == 0 or (self.mode == "repeatedly" and since % 3 == 0):
                raise Refused(self.calls)
        return sum(v * v for v in xs)


def with_undefined_region(spec, rng):
    """The model `spec` describes, with log(a - b + c) terms: no value where a - b <= -c."""
    variables, operations = spec
    logs = [("log", [rng.randrange(len(variables)) for _ in range(2)] + [rng.randint(2, 6)])
            for _ in range(rng.randint(0, 2))]
    return variables, operations + logs


def build_moody(spec, env, starts, evaluator):
    variables, operations = spec
    plain = [op for op in operations if op[0] != "log"]
    made, terms = build_random((variables, plain), env, starts, evaluator)
    logs = [env.log(made[a] - made[b] + c) for name, (a, b, c) in operations if name == "log"]
    objective = env.sum([terms[-1]] + logs) if logs else terms[-1]
    return made, terms[:-1] + logs + [objective]


def fresh_objective(spec, starts, stochastic=False):
    env = make_env(stochastic)
    _, terms = build_moody(spec, env, starts, Moody())
    value = value_or_none(terms[-1])
    env.end()
    return value


def announced_best(text):
    """The best objective the last progress line announced, or None."""
    found = re.findall(r"Objective = (\S+);", text)
    return float(found[-1]) if found else None


def test_seeded_random_failures_keep_the_best_and_leave_the_model_whole():
    rng = random.Random(20261214)
    seen = {"once": 0, "repeatedly": 0, "forever": 0, "undefined": 0}
    for model in range(60):
        spec = with_undefined_region(random_spec(rng), rng)
        stochastic = rng.random() < 0.3  # searched on sampled copies of the model
        starts = random_starts(rng, spec)
        while fresh_objective(spec, starts, stochastic) is None:
            starts = random_starts(rng, spec)
        env = make_env(stochastic)
        env.set_report(0.0)
        evaluator = Moody()
        variables, terms = build_moody(spec, env, starts, evaluator)

        def build(fresh, at, _arm):
            return build_moody(spec, fresh, at, Moody())

        for _ in range(3):
            maximize = rng.random() < 0.5
            better = (lambda a, b: a >= b - 1e-6) if maximize else (lambda a, b: a <= b + 1e-6)
            start = fresh_objective(spec, [v.get_value() for v in variables], stochastic)
            evaluator.mode = rng.choice(["once", "repeatedly", "forever"])
            evaluator.fail_at = evaluator.calls + rng.randint(1, 3000)
            progress = io.StringIO()
            try:
                with contextlib.redirect_stdout(progress):
                    (env.maximize if maximize else env.minimize)(terms[-1], rng.uniform(0.01, 0.04))
            except (Refused, PyExp) as error:
                kind = "undefined" if isinstance(error, PyExp) else evaluator.mode
                seen[kind] += 1
                notes = getattr(error, "__notes__", [])
                if kind == "forever":
                    assert len(notes) == 1, (model, notes)
                elif kind in ("once", "undefined"):
                    assert notes == [], (model, notes)
                held = [v.get_value() for v in variables]
                evaluator.fail_at = None
                env.evaluate()
                assert [v.get_value() for v in variables] == held
                assert_whole(stochastic, build, variables, terms)
                objective = terms[-1].get_value()
                assert better(objective, start), (model, kind, objective, start)
                # A stochastic search announces its best score over the
                # sampled futures, which the objective over all of them need not reach.
                announced = announced_best(progress.getvalue())
                if announced is not None and not stochastic:
                    assert better(objective, announced), (model, kind, objective, announced)
            evaluator.fail_at = None
            try:
                with contextlib.redirect_stdout(io.StringIO()):
                    best = (env.maximize if maximize else env.minimize)(terms[-1], rng.uniform(0.01, 0.03))
                assert best == pytest.approx(terms[-1].get_value(), rel=1e-9, abs=1e-9), model
            except PyExp as error:  # an undefined region met again
                assert "Term value is undefined!" in str(error)
            assert_whole(stochastic, build, variables, terms)
        env.end()
    print(seen)
    assert all(count > 0 for count in seen.values()), seen


# ---- seeded random models: the plan a raise leaves is the best one scored ----

class Shaped(zentrivox.UserEvalTerm):
    """A weighted sum of squared distances over every variable; records each
    plan it sees and raises at call `fail_at`."""

    def __init__(self, centre, weight):
        super().__init__()
        self.centre, self.weight = centre, weight
        self.calls, self.fail_at, self.seen = 0, None, []

    def incremental(self):
        return False

    def value(self, xs):
        return sum(w * (x - c) ** 2 for x, c, w in zip(xs, self.centre, self.weight))

    def evaluate(self, xs):
        self.calls += 1
        if self.calls == self.fail_at:
            self.fail_at = None
            raise Refused(self.calls)
        self.seen.append(tuple(xs))
        return self.value(xs)


class ShapedSampler(zentrivox.UserStochTerm):
    """The same value plus a noise per future; raises at its `fail_at`-th
    sampling of all the futures, and records the plans of those that returned."""

    def __init__(self, shaped, futures):
        super().__init__()
        self.shaped, self.futures = shaped, futures
        self.full_calls, self.fail_at, self.seen = 0, None, []

    def sample_n(self, xs, n):
        if n == self.futures:
            self.full_calls += 1
            if self.full_calls == self.fail_at:
                self.fail_at = None
                raise Refused(self.full_calls)
            self.seen.append(tuple(xs))
        value = self.shaped.value(xs)
        return [value + 0.3 * math.sin(j) for j in range(n)]


def shaped_model(rng, stochastic):
    """Variables of mixed kinds and their start, the callback, and the objective: its value plus a quarter of the sum."""
    env = zentrivox.Env(stochastic)
    futures = 400
    if stochastic:
        env.set_stochastic_parameters(futures, 0.9)  # 30 sampled
    maximize = rng.random() < 0.5
    variables, starts, centre, weight = [], [], [], []
    for _ in range(rng.randint(1, 12)):
        low = rng.randint(-5, 0)
        high = low + rng.randint(3, 10)
        kind = rng.choice(["continuous", "ordinal"])
        start = rng.uniform(low, high) if kind == "continuous" else rng.randint(low, high)
        variables.append(env.continuous(low, high, start) if kind == "continuous" else env.ordinal(low, high, start))
        starts.append(start)
        centre.append(rng.uniform(low, high))
        weight.append((-1 if maximize else 1) * rng.uniform(0.2, 3))
    shaped = Shaped(centre, weight)
    if stochastic:
        sampler = ShapedSampler(shaped, futures)
        term = env.aggregate_mean(env.user_defined_stochastic_term(variables, sampler))
    else:
        sampler = None
        term = env.user_defined_term(variables, shaped)
    objective = term + env.sum(variables) * 0.25
    return env, variables, shaped, sampler, objective, maximize


def test_a_raise_leaves_the_best_plan_with_a_known_score():
    rng = random.Random(6702)
    noise = sum(0.3 * math.sin(j) for j in range(400)) / 400  # its mean over all futures
    raised = {False: 0, True: 0}
    for model in range(30):
        stochastic = model % 3 == 2
        env, variables, shaped, sampler, objective, maximize = shaped_model(rng, stochastic)
        start = tuple(v.get_value() for v in variables)
        watched = sampler if stochastic else shaped

        def value(xs):
            return shaped.value(xs) + 0.25 * sum(xs) + (noise if stochastic else 0)

        def better(a, b):
            return a >= b - 1e-7 if maximize else a <= b + 1e-7

        watched.fail_at = (sampler.full_calls if stochastic else shaped.calls) + rng.randint(1, 3 if stochastic else 400)
        watched.seen.clear()
        try:
            (env.maximize if maximize else env.minimize)(objective, rng.uniform(0.02, 0.2))
        except Refused:
            raised[stochastic] += 1
            held = tuple(v.get_value() for v in variables)
            # Scored over all futures (every plan without them) before the raise, or the start.
            assert held == start or held in watched.seen, (model, held)
            assert better(value(held), value(start)), model
            if not stochastic:
                best = (max if maximize else min)(map(value, watched.seen), default=value(start))
                assert better(value(held), best), (model, value(held), best)
            watched.fail_at = None
            env.evaluate()
            assert objective.get_value() == pytest.approx(value(held), rel=1e-9, abs=1e-9), model
        watched.fail_at = None
        env.end()
    assert raised[False] > 5 and raised[True] > 2, raised
