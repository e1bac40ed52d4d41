"""Seeded random models whose callbacks of every kind (user terms, their
incremental form and factories, user vectors, user stochastic terms and
vectors) raise at a random call during a solve: afterwards every term reads
what the same model built afresh at the held assignment reads, or, while a
callback still fails, is undefined; once the callbacks work again,
env.evaluate() brings every term, conditions and the terms they switch
included, to its fresh value."""
import contextlib
import io
import math
import random

import pytest

import zentrivox
from conftest import Column
from zentrivox import PyExp

FUTURES = 24


class Refused(Exception):
    """What a blown fuse raises."""


class Fuse:
    """Counts the calls of every callback of a model; from call `at` on it
    raises: at that call only, or at every call until it is mended. Notes
    which callback blew first."""

    def __init__(self):
        self.calls, self.at, self.sticky, self.blown = 0, None, False, set()

    def tick(self, callback):
        self.calls += 1
        if self.at is not None and (self.calls == self.at or (self.sticky and self.calls > self.at)):
            if self.calls == self.at:
                self.blown.add(callback)
            raise Refused(self.calls)

    def mend(self):
        self.at = None


def weigh(xs, weights):
    return sum(w * x for w, x in zip(weights, xs))


class Formula(zentrivox.UserEvalTerm):
    """A weighted sum of the inputs, from all of them or, kept, from the changes."""

    def __init__(self, fuse, weights, incremental):
        super().__init__()
        self.fuse, self.weights, self.answers, self.kept = fuse, weights, incremental, None

    def incremental(self):
        self.fuse.tick("Formula.incremental")
        return self.answers

    def evaluate(self, xs):
        self.fuse.tick("Formula.evaluate")
        self.kept = list(xs)
        return weigh(xs, self.weights)

    def inc_evaluate(self, changed, previous, current):
        self.fuse.tick("Formula.inc_evaluate")
        for k, x in zip(changed, current):
            self.kept[k] = x
        return weigh(self.kept, self.weights)


class Formulas(zentrivox.UserTermFactory):
    """An incremental Formula for the term and each of its copies."""

    def __init__(self, fuse, weights):
        super().__init__()
        self.fuse, self.weights = fuse, weights

    def create_user_evaluator(self):
        return Formula(self.fuse, self.weights, True)


class Pair(zentrivox.UserEvalVector):
    """[a weighted sum, the largest input]."""

    def __init__(self, fuse, weights):
        super().__init__()
        self.fuse, self.weights = fuse, weights

    def incremental(self):
        self.fuse.tick("Pair.incremental")
        return False

    def recompute(self, xs):
        self.fuse.tick("Pair.recompute")
        return [weigh(xs, self.weights), max(xs)]


class Noise(zentrivox.UserStochTerm):
    """The first feature plus a fixed noise per sample."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse = fuse

    def sample_n(self, features, n):
        self.fuse.tick("Noise.sample_n")
        return [features[0] + (j % 5) * 0.5 - 1 for j in range(n)]


class NoiseRows(zentrivox.UserStochVector):
    """Rows [x0 + noise, x0 - noise]."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse = fuse

    def sample_n(self, features, n):
        self.fuse.tick("NoiseRows.sample_n")
        return [[features[0] + (j % 3), features[0] - (j % 4)] for j in range(n)]


SWITCHED = ["sum_if", "prod_if", "max_if", "min_if", "argmax_if", "argmin_if", "mean_if", "average_absolute_value_if",
            "rmsv_if", "norm1_if", "norm2_if", "variance_if", "sample_variance_if", "standard_deviation_if",
            "geometric_mean_if"]


def build(seed, stochastic, fuse, held=None):
    """The model of `seed` with its variables at `held` (else at their
    starts): the variables, every term worth checking and the objective."""
    rng = random.Random(seed)
    env = zentrivox.Env(True) if stochastic else zentrivox.Env()
    if stochastic:
        env.set_stochastic_parameters(FUTURES, 0.9)
        env.seed(seed)
    variables = []
    for k in range(rng.randint(2, 4)):
        continuous = rng.random() < 0.5
        start = rng.uniform(0, 3) if continuous else rng.randint(0, 3)
        start = held[k] if held else start
        variables.append(env.continuous(0, 3, start) if continuous else env.ordinal(0, 3, start))
    pool = list(variables)
    if stochastic:
        pool.append(env.discrete_uniform(0, 3))
        pool.append(env.user_distribution(Column([rng.choice([0.5, 1.5, 2.5]) for _ in range(FUTURES)])))
    kinds = ["term", "incremental term", "factory", "vector"] + (["stochastic term", "stochastic vector"]
                                                                 if stochastic else [])
    # A user term fed only by decision variables keeps one evaluator
    # across the model and its copies when it answers incrementally.
    for kind in rng.sample(kinds, rng.randint(2, len(kinds))):
        inputs = rng.sample(pool, min(len(pool), rng.randint(3, 4)))
        weights = [rng.choice([-1, 0.5, 1, 2]) for _ in inputs]
        if kind == "term":
            pool.append(env.user_defined_term(inputs, Formula(fuse, weights, False)))
        elif kind == "incremental term" and not stochastic:
            pool.append(env.user_defined_term(inputs, Formula(fuse, weights, True)))
        elif kind in ("factory", "incremental term"):
            pool.append(env.user_defined_term(inputs, Formulas(fuse, weights)))
        elif kind == "vector":
            pool += env.user_defined_vector(inputs, Pair(fuse, weights), 2)
        elif kind == "stochastic term":
            pool.append(env.user_defined_stochastic_term(variables[:2], Noise(fuse)))
        else:
            pool += env.user_defined_stochastic_vector(variables[:2], NoiseRows(fuse), 2)
    terms = []
    for _ in range(rng.randint(4, 8)):
        items = rng.sample(pool, min(len(pool), rng.randint(2, 5)))
        kind = rng.choice(SWITCHED)
        if kind in ("argmax_if", "argmin_if"):
            # Which of two equal values a position names is not asked here.
            items = [item + 0.001 * k for k, item in enumerate(items)]
        # A selector within 1e-7 of a case or bound counts at the
        # registration and not at a rebuild: whole selectors count alike.
        selector = env.round(rng.choice(pool))
        if rng.random() < 0.5:
            condition = env.switch_condition(selector, 4)
            term = getattr(env, kind)(items, [condition] * len(items), [rng.randint(0, 3) for _ in items])
        else:
            condition = env.interval_condition(selector)
            lows = [rng.choice([-1, 0.5, 1.5]) for _ in items]
            term = getattr(env, kind)(items, [condition] * len(items), lows, [low + rng.choice([1, 2, 9])
                                                                              for low in lows])
        terms.append(term)
        pool.append(term)
    terms.append(env.if_(pool[-1] > rng.choice(pool), rng.choice(pool), rng.choice(pool)))
    terms += pool[len(variables):]
    # The stand-ins of empty extremes (+-1e20) stay out of the objective: a
    # double sum of them beside small values keeps none of the small ones.
    total = env.sum([env.if_(env.abs(t) < 1000, t, 0) * rng.choice([-1, 1, 0.5]) for t in terms])
    objective = env.aggregate_mean(total) if stochastic else total
    return env, variables, terms + [objective]


def read(term):
    """The term's values in every future (or its value), None where it has none."""
    try:
        return term.get_values()
    except PyExp as error:
        if "deterministic" not in str(error):
            return None
    try:
        return [term.get_value()]
    except PyExp as error:
        assert "undefined" in str(error)
        return None


def same(got, want):
    """True when both are None or agree in every future."""
    if got is None or want is None:
        return got is want
    return len(got) == len(want) and all(math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9) for a, b in zip(got, want))


def differences(got, want):
    """The futures where two readings differ, with both values: for messages."""
    if got is None or want is None:
        return got, want
    return [(j, a, b) for j, (a, b) in enumerate(zip(got, want)) if not same([a], [b])][:5]


def fresh(seed, stochastic, held):
    fuse = Fuse()
    env, _, terms = build(seed, stochastic, fuse, held)
    env.evaluate()
    values = [read(t) for t in terms]
    env.end()
    return values


def test_every_term_after_raises_from_every_callback_kind():
    blown, modes = set(), {"once": 0, "for good": 0}
    for seed in range(200):
        rng = random.Random(1000 + seed)
        stochastic = seed % 2 == 1
        fuse = Fuse()
        env, variables, terms = build(seed, stochastic, fuse)
        for attempt in range(3):
            fuse.at = fuse.calls + rng.randint(1, rng.choice([40, 400, 4000]))
            fuse.sticky = rng.random() < 0.3
            try:
                with contextlib.redirect_stdout(io.StringIO()):
                    env.minimize(terms[-1], 0.05)
            except Refused:
                modes["for good" if fuse.sticky else "once"] += 1
            except PyExp as error:
                assert "Term value is undefined!" in str(error)
            if fuse.calls < fuse.at:
                fuse.mend()  # the solve ended before the fuse blew
            held = [v.get_value() for v in variables]
            want = fresh(seed, stochastic, held)
            if fuse.sticky and fuse.at is not None:
                # Still failing: a term reads its fresh value, none, or the failure.
                for k, term in enumerate(terms):
                    try:
                        got = read(term)
                    except Refused:
                        continue
                    assert got is None or same(got, want[k]), (seed, attempt, k, differences(got, want[k]))
            else:
                got = [read(t) for t in terms]
                for k in range(len(terms)):
                    assert same(got[k], want[k]), (seed, attempt, k, differences(got[k], want[k]))
            fuse.mend()
            env.evaluate()
            got = [read(t) for t in terms]
            for k in range(len(terms)):
                assert same(got[k], want[k]), (seed, attempt, k, differences(got[k], want[k]))
        env.end()
        blown |= fuse.blown
    assert blown == {"Formula.incremental", "Formula.evaluate", "Formula.inc_evaluate", "Pair.incremental",
                     "Pair.recompute", "Noise.sample_n", "NoiseRows.sample_n"}, blown
    assert min(modes.values()) > 20, modes


class Echo(zentrivox.UserEvalVector):
    """[x], raising from its fourth call on until mended."""

    def __init__(self):
        super().__init__()
        self.calls, self.mended = 0, False

    def incremental(self):
        return False

    def recompute(self, xs):
        self.calls += 1
        if self.calls > 3 and not self.mended:
            raise Refused(self.calls)
        return [xs[0]]


def test_a_user_vector_that_keeps_failing_keeps_no_tried_value():
    env = zentrivox.Env()
    x = env.continuous(0, 10, 3.0)
    echo = Echo()
    out = env.user_defined_vector([x], echo, 1)[0]
    total = out + x
    with pytest.raises(Refused):
        env.minimize(total, 1.0)
    for term in (out, total):
        with pytest.raises(PyExp, match="undefined"):
            term.get_value()
    echo.mended = True
    env.evaluate()
    assert out.get_value() == x.get_value() and total.get_value() == 2 * x.get_value()
    env.end()


class Passing(zentrivox.UserEvalTerm):
    """The first input, updated from the changes; inc_evaluate raises from its sixth call on."""

    def __init__(self):
        super().__init__()
        self.calls = 0

    def incremental(self):
        return True

    def evaluate(self, xs):
        return xs[0]

    def inc_evaluate(self, changed, previous, current):
        self.calls += 1
        if self.calls > 5:
            raise Refused(self.calls)
        return current[changed.index(0)] if 0 in changed else 0.0


def test_conditioned_terms_after_a_raise_read_the_held_values():
    # The search moves x across 2, switching the product's items; the raise
    # comes after the interval condition switched them for a tried x.
    env = zentrivox.Env()
    x = env.continuous(0, 10, 1.0)
    watch = env.interval_condition(x)
    product = env.prod_if([env.convert(-2.0), env.convert(3.0)], [watch, watch], [0, 2], [2, 10])
    user = env.user_defined_term([x, product] + [env.convert(float(k)) for k in range(4)], Passing())
    with pytest.raises(Refused):
        env.minimize(user + env.sqr(x - 5), 0.3)
    held = x.get_value()
    want = (-2.0 if held <= 2 else 1.0) * (3.0 if held >= 2 else 1.0)
    assert product.get_value() == want, held
    env.evaluate()
    assert product.get_value() == want, held
    env.end()
