"""A solve that fails or cleans up: the model stays whole and no worse than its best.

After a callback raises during a solve (or the search meets a refused move), every
term's value must equal a fresh evaluation of the same model at the values the
variables hold, evaluate() must work and a new solve must start from there.
"""
import math
import random
import sys

import pytest

import zentrivox
from zentrivox import PyExp

FUTURES = 6


class Refused(Exception):
    """What the armed callbacks below raise."""


class Arm:
    """Decides when the callbacks of one model fail; disarmed, they never do."""

    def __init__(self):
        self.on = True

    def fails(self, value):
        return self.on and value > 0.5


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
