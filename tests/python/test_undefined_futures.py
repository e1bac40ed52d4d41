"""An undefined value, the engine's own or a NaN from user code, is undefined
in its own future only and never becomes a number: terms that rank, pick,
sort or count values keep every other future as it would be without it, a
statistic over the futures is undefined, and a solve raises its S-text
instead of returning a number made of stand-ins. A term computed from random
data is random, and arguments that must be equal in every future refuse it."""
import math
import random
from fractions import Fraction

import pytest

import zentrivox
from conftest import run_script, value_or_none

NAN = float("nan")
S_TEXTS = ("S1: ", "S2: ", "S3: ", "S4: ")
SEARCH_STATUSES = (zentrivox.timeout, zentrivox.bounded, zentrivox.optimal)


class Refused(Exception):
    """What a blown fuse raises."""


class Fuse:
    """Counts the calls of every callback of a model; from call `at` on it
    raises: at that call only, or at every call until it is mended. Notes
    which callback blew."""

    def __init__(self):
        self.calls, self.at, self.sticky, self.blown = 0, None, False, set()

    def tick(self, callback):
        self.calls += 1
        if self.at is not None and (self.calls == self.at or (self.sticky and self.calls > self.at)):
            self.blown.add(callback)
            raise Refused(callback)

    def blew(self):
        return self.at is not None and self.calls >= self.at

    def mend(self):
        self.at, self.sticky = None, False


NO_FUSE = Fuse()  # never armed


class Listed(zentrivox.UserDistribution):
    """Future j draws values[j]."""

    def __init__(self, values, fuse=NO_FUSE):
        super().__init__()
        self.values, self.fuse = list(values), fuse

    def sample_n(self, n):
        self.fuse.tick("UserDistribution.sample_n")
        return self.values[:n]


class Undefined(zentrivox.UserStochTerm):
    """NaN in the futures listed (all for None), 1 + j elsewhere."""

    def __init__(self, nans):
        super().__init__()
        self.nans = nans

    def sample_n(self, features, n):
        return [NAN if self.nans is None or j in self.nans else 1.0 + j for j in range(n)]


def stochastic_env(futures):
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(futures, 0.0)
    return env


def same(got, want):
    return (math.isnan(got) and math.isnan(want)) or got == pytest.approx(want)


def ranked(values, largest):
    """The values in ranked order: NaN below every number."""
    numbers = sorted(v for v in values if not math.isnan(v))
    nans = [v for v in values if math.isnan(v)]
    return numbers[::-1] + nans if largest else nans + numbers


# Terms that rank [d, 1.0], where d is NaN in a few futures and above 1.5
# elsewhere, and what each reads in a future where d is v.
RANKINGS = [
    ("ith_smallest_value 1", lambda env, ts: env.ith_smallest_value(1, ts)[0], lambda v: ranked([v, 1.0], False)[1]),
    ("ith_largest_value 0", lambda env, ts: env.ith_largest_value(0, ts)[0], lambda v: ranked([v, 1.0], True)[0]),
    ("ith_smallest_value 0", lambda env, ts: env.ith_smallest_value(0, ts)[0], lambda v: ranked([v, 1.0], False)[0]),
    ("position of ith_smallest_value 1", lambda env, ts: env.ith_smallest_value(1, ts)[1],
     lambda v: 1.0 if math.isnan(v) else 0.0),
    ("max", lambda env, ts: env.max(ts), lambda v: ranked([v, 1.0], True)[0]),
    ("min", lambda env, ts: env.min(ts), lambda v: ranked([v, 1.0], False)[0]),
    ("argmin", lambda env, ts: env.argmin(ts), lambda v: 0.0 if math.isnan(v) else 1.0),
    ("argmax", lambda env, ts: env.argmax(ts), lambda v: 1.0 if math.isnan(v) else 0.0),
    ("float_sorting first", lambda env, ts: env.float_sorting(ts).get(0), lambda v: ranked([v, 1.0], False)[0]),
    ("float_sorting last", lambda env, ts: env.float_sorting(ts).get(1), lambda v: ranked([v, 1.0], False)[1]),
    ("int_sorting last", lambda env, ts: env.int_sorting(ts).get(1), lambda v: 1.0 if math.isnan(v) else 2.0),
    ("partial_sorting largest", lambda env, ts: env.partial_sorting(ts, 1, True).get(0),
     lambda v: ranked([v, 1.0], True)[0]),
]


@pytest.mark.parametrize("make, expect", [r[1:] for r in RANKINGS], ids=[r[0] for r in RANKINGS])
def test_nan_in_a_few_futures_changes_no_other_future_of_a_ranking(make, expect):
    env = stochastic_env(20)
    try:
        values = [NAN if j in (3, 10, 17) else 1.5 + 0.01 * j for j in range(20)]
        term = make(env, [env.user_distribution(Listed(values)), env.convert(1.0)])
        env.evaluate()
        got = term.get_values()
        for j, v in enumerate(values):
            assert same(got[j], expect(v)), (j, got[j], expect(v))
    finally:
        env.end()


AGGREGATORS = [
    ("aggregate_mean", lambda env, t: env.aggregate_mean(t)),
    ("aggregate_max", lambda env, t: env.aggregate_max(t)),
    ("aggregate_min", lambda env, t: env.aggregate_min(t)),
    ("aggregate_quantile", lambda env, t: env.aggregate_quantile(t, 0.1, False)),
    ("aggregate_quantile largest", lambda env, t: env.aggregate_quantile(t, 0.1, True)),
    ("aggregate_cvar", lambda env, t: env.aggregate_cvar(t, 0.1, False)),
    ("aggregate_relative_frequency_geq", lambda env, t: env.aggregate_relative_frequency_geq(t, 1.0)),
    ("aggregate_relative_frequency_leq", lambda env, t: env.aggregate_relative_frequency_leq(t, 1.0)),
    ("aggregate_relative_frequency_eq", lambda env, t: env.aggregate_relative_frequency_eq(t, 1.0)),
    ("aggregate_variance", lambda env, t: env.aggregate_variance(t)),
]

# Random terms undefined in every future, in one future, or (the engine's own
# stand-ins) in every future while x is at most 2.
UNDEFINED_TERMS = [
    ("NaN everywhere", lambda env, x: env.user_defined_stochastic_term([x], Undefined(None)) + x),
    ("NaN in one future", lambda env, x: env.user_defined_stochastic_term([x], Undefined({7})) + x),
    ("log of x - 2", lambda env, x: env.log(x - 2) * env.normal(1.0, 1.0)),
]


@pytest.mark.parametrize("make", [a[1] for a in AGGREGATORS], ids=[a[0] for a in AGGREGATORS])
@pytest.mark.parametrize("undefined", [u[1] for u in UNDEFINED_TERMS], ids=[u[0] for u in UNDEFINED_TERMS])
def test_a_scenario_aggregator_over_undefined_values_is_undefined_and_a_solve_raises(make, undefined):
    env = stochastic_env(200)
    try:
        x = env.continuous(0, 2, 1.0)
        statistic = make(env, undefined(env, x))
        env.evaluate()
        assert value_or_none(statistic) is None
        with pytest.raises(zentrivox.PyExp) as raised:
            env.minimize(statistic, 0.2)
        assert str(raised.value)[:4] in S_TEXTS
        assert "Term value is undefined!" in str(raised.value)
    finally:
        env.end()


# Conditioned aggregations over [d, 3.0, 3.0], all counting in the futures
# where the selector is 1 and none where it is 0, d NaN in futures 5 and 15:
# what each reads where d counts with the value v, and where nothing counts.
CONDITIONED = [
    ("prod_if", lambda v: v * 9.0, 1.0),
    ("sum_if", lambda v: v + 6.0, 0.0),
    ("mean_if", lambda v: (v + 6.0) / 3, 0.0),
    ("max_if", lambda v: 3.0 if math.isnan(v) else max(v, 3.0), -1e20),  # NaN never wins a maximum
    ("variance_if", lambda v: 2 * (v - 3.0) ** 2 / 9, 0.0),
]


@pytest.mark.parametrize("name, counted, empty", CONDITIONED, ids=[c[0] for c in CONDITIONED])
@pytest.mark.parametrize("form", ["switch", "interval"])
def test_nan_in_counted_items_leaks_into_no_future_where_nothing_counts(name, counted, empty, form):
    env = stochastic_env(20)
    try:
        values = [NAN if j in (5, 15) else 2.0 + j % 3 for j in range(20)]
        counts = [float((j // 5) % 2 == 1 or j % 2 == 1) for j in range(20)]
        selector = env.user_distribution(Listed(counts))
        items = [env.user_distribution(Listed(values)), env.convert(3.0), env.convert(3.0)]
        if form == "switch":
            condition = env.switch_condition(selector, 2)
            term = getattr(env, name)(items, [condition] * 3, [1, 1, 1])
        else:
            condition = env.interval_condition(selector)
            term = getattr(env, name)(items, [condition] * 3, 0.5, 1.5)
        env.evaluate()
        got = term.get_values()
        for j in range(20):
            want = counted(values[j]) if counts[j] else empty
            assert same(got[j], want), (j, got[j], want)
    finally:
        env.end()


def test_the_position_of_an_order_statistic_over_random_data_is_random():
    env = stochastic_env(50)
    try:
        x = env.continuous(0, 10, 1.0)
        r = env.normal(1.0, 1.0)
        value, position = env.ith_smallest_value(0, [r, x])
        assert not position.is_deterministic() and not value.is_deterministic()
        rs = r.get_values()
        assert position.get_values() == [0.0 if v < 1.0 else 1.0 for v in rs]
        assert value.get_values() == [min(v, 1.0) for v in rs]
        assert 0 < sum(position.get_values()) < 50
        with pytest.raises(zentrivox.PyExp, match="non-deterministic"):
            position.get_value()
    finally:
        env.end()


# Every argument that must be equal in every future, and its refusal.
DETERMINISTIC_ONLY = [
    ("objective", lambda env, t: env.minimize(t, 0.1), "Optimization target fluctuates"),
    ("multi-objective", lambda env, t: env.multi_objective([t], [1.0], [0.0], [False], 0.1),
     "Multi-objective optimization target fluctuates"),
    ("constraint side", lambda env, t: env.enforce_leq(t, 1.0), "Constraint arguments must be deterministic"),
    ("constraint built", lambda env, t: env.leq(1.0, t), "Constraint arguments must be deterministic"),
    ("report", lambda env, t: env.set_report(1.0, [t], ["t"]), "Cannot report values of terms"),
    ("threshold", lambda env, t: env.aggregate_relative_frequency_geq(env.normal(0.0, 1.0), t),
     "probabilistic threshold"),
    ("feature", lambda env, t: env.user_defined_stochastic_term([t], Undefined(None)), "not unique for all futures"),
]


@pytest.mark.parametrize("derive", [lambda env, p: p, lambda env, p: env.sin(p), lambda env, p: p + 1],
                         ids=["position", "sin(position)", "position + 1"])
@pytest.mark.parametrize("call, text", [d[1:] for d in DETERMINISTIC_ONLY], ids=[d[0] for d in DETERMINISTIC_ONLY])
def test_arguments_that_must_be_deterministic_refuse_a_random_position(call, text, derive):
    env = stochastic_env(50)
    try:
        x = env.continuous(0, 10, 1.0)
        position = env.ith_smallest_value(0, [env.normal(1.0, 1.0), x])[1]
        term = derive(env, position)
        assert not term.is_deterministic()
        with pytest.raises(zentrivox.PyExp, match=text):
            call(env, term)
    finally:
        env.end()


def test_a_threshold_from_a_random_position_is_refused_in_a_fresh_interpreter():
    done = run_script("\n".join([
        "import zentrivox",
        "env = zentrivox.Env(True)",
        "env.set_stochastic_parameters(50, 0.0)",
        "x = env.continuous(0, 10, 1.0)",
        "r = env.normal(1.0, 1.0)",
        "v, p = env.ith_smallest_value(0, [r, x])",
        "try:",
        "    env.aggregate_relative_frequency_geq(r, env.sin(p))",
        "except zentrivox.PyExp as error:",
        "    print('refused:', str(error).splitlines()[0])",
    ]))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("refused: Relative frequency for probabilistic variable")


# ---- random models against an oracle in plain Python ----
#
# The oracle holds a value as (number, undefined), the number being what the
# engine holds: the stand-in of its own undefined values, NaN from user code.

# Data values: a grid, so that values of different inputs are equal or far apart.
GRID = [-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.0, 3.0]


def shifted(x, j):
    """Sample j of the user stochastic term at the feature value x: NaN in
    some futures while x is 3 or 4."""
    if round(x) >= 3 and (j + 2 * round(x)) % 5 == 0:
        return NAN
    return GRID[(7 * j + 3 * round(x)) % len(GRID)]


class Shifted(zentrivox.UserStochTerm):
    def __init__(self, fuse=NO_FUSE):
        super().__init__()
        self.fuse = fuse

    def sample_n(self, features, n):
        self.fuse.tick("UserStochTerm.sample_n")
        return [shifted(features[0], j) for j in range(n)]


class ShiftedRows(zentrivox.UserStochVector):
    """Component k of sample j: sample j + k of Shifted."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse = fuse

    def sample_n(self, features, n):
        self.fuse.tick("UserStochVector.sample_n")
        return [[shifted(features[0], j), shifted(features[0], j + 1)] for j in range(n)]


class ListedRows(zentrivox.UserVectorDistribution):
    """Future j draws the row of values[k][j] over the columns k."""

    def __init__(self, columns, fuse):
        super().__init__()
        self.columns, self.fuse = columns, fuse

    def sample_n(self, n):
        self.fuse.tick("UserVectorDistribution.sample_n")
        return [list(row) for row in zip(*self.columns)][:n]


def picky(a, b):
    """The user term: NaN at a = 1 (and for NaN inputs)."""
    return NAN if a == 1.0 else 2 * a - b


class Picky(zentrivox.UserEvalTerm):
    def __init__(self, fuse=NO_FUSE):
        super().__init__()
        self.fuse = fuse

    def evaluate(self, values):
        self.fuse.tick("UserEvalTerm.evaluate")
        return picky(values[0], values[1])

    def incremental(self):
        self.fuse.tick("UserEvalTerm.incremental")
        return False


def kept_picky(values):
    """picky of the first two values, plus the others."""
    return picky(values[0], values[1]) + sum(values[2:])


class KeptPicky(zentrivox.UserEvalTerm):
    """kept_picky, kept from the changes of its inputs."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse, self.kept = fuse, None

    def incremental(self):
        return True

    def evaluate(self, values):
        self.fuse.tick("UserEvalTerm.evaluate")
        self.kept = list(values)
        return kept_picky(self.kept)

    def inc_evaluate(self, changed, previous, current):
        self.fuse.tick("UserEvalTerm.inc_evaluate")
        for k, v in zip(changed, current):
            self.kept[k] = v
        return kept_picky(self.kept)


class KeptPickies(zentrivox.UserTermFactory):
    """A KeptPicky for the term and each of its copies."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse = fuse

    def create_user_evaluator(self):
        self.fuse.tick("UserTermFactory.create_user_evaluator")
        return KeptPicky(self.fuse)


def picky_pair(a, b):
    return [picky(a, b), a - 2 * b]


class PickyPair(zentrivox.UserEvalVector):
    """picky_pair. The copies of a vector for the futures share its
    evaluator: it keeps nothing."""

    def __init__(self, fuse):
        super().__init__()
        self.fuse = fuse

    def incremental(self):
        self.fuse.tick("UserEvalVector.incremental")
        return False

    def recompute(self, values):
        self.fuse.tick("UserEvalVector.recompute")
        return picky_pair(*values)


def is_nan(v):
    return math.isnan(v[0])


def ranks_below(a, b):
    """The ranking of values: by the number held, NaN below every number."""
    if is_nan(a) or is_nan(b):
        return is_nan(a) and not is_nan(b)
    return b[0] > a[0] + 1e-7


def rank_key(v):
    return (0, 0.0) if is_nan(v) else (1, v[0])


def compares_below(a, b):
    """a < b as the comparison operators read it (NaN compares false)."""
    return b[0] > a[0] + 1e-7


def truth(v):
    return abs(v[0]) >= 1e-8


def o_sum(vs):
    total = 0.0
    for x, _ in vs:
        total += x
    return (total, any(u for _, u in vs))


def o_mean(vs):
    total, undefined = o_sum(vs)
    return (total / len(vs), undefined)


def o_prod(vs):
    """A factor within 1e-8 of zero makes the product zero, defined."""
    if any(abs(x) < 1e-8 for x, _ in vs):
        return (0.0, False)
    product = 1.0
    for x, _ in vs:
        product *= x
    return (product, any(u for _, u in vs))


def o_div(a, b):
    if abs(b[0]) < 1e-7:
        return (a[0] / 1e-8, True)
    return (a[0] / b[0], a[1] or b[1])


def o_log(a):
    if a[0] < 1e-7:
        return (-1e8, True)
    return (NAN if is_nan(a) else math.log(a[0]), a[1])


def o_sqrt(a):
    if a[0] < -1e-7:
        return (0.0, True)
    return (NAN if is_nan(a) else math.sqrt(max(a[0], 0.0)), a[1])


def o_variance(vs, sample):
    n = len(vs)
    if sample and n < 2:
        return (0.0, False)  # whatever the one value is
    if any(math.isnan(x) for x, _ in vs):
        return (NAN, True)
    xs = [Fraction(x) for x, _ in vs]
    m = sum(xs) / n
    return (float(sum((x - m) ** 2 for x in xs) / (n - 1 if sample else n)), any(u for _, u in vs))


def o_spread(vs, which):
    """Variance, sample variance or standard deviation (which 0, 1, 2)."""
    v = o_variance(vs, which == 1)
    if which == 2 and not math.isnan(v[0]):
        return (math.sqrt(max(v[0], 0.0)), v[1])
    return v


def o_extreme(vs, largest):
    """The maximum (minimum) as a scan in input order finds it, the flags its
    value may carry and the positions it may report among ties."""
    best, at = ((-1e20 if largest else 1e20), False), -1
    for i, v in enumerate(vs):
        if ranks_below(best, v) if largest else ranks_below(v, best):
            best, at = v, i
    if at < 0:
        return best, {False}, {-1}
    tied = [i for i, v in enumerate(vs)
            if (is_nan(v) and is_nan(best)) or (not is_nan(v) and not is_nan(best) and abs(v[0] - best[0]) <= 1e-7)]
    return best, {vs[i][1] for i in tied}, set(tied)


def o_place(vs, place, largest):
    """The value at a place in ranked order (from the largest when
    `largest`), the flags it may carry and the positions among ties."""
    order = sorted(range(len(vs)), key=lambda i: rank_key(vs[i]))
    if largest:
        order = [i for i in reversed(order) if not is_nan(vs[i])] + [i for i in order if is_nan(vs[i])]
    chosen = vs[order[min(max(place, 0), len(vs) - 1)]]
    tied = [i for i, v in enumerate(vs) if rank_key(v) == rank_key(chosen)]
    return chosen, {vs[i][1] for i in tied}, set(tied)


def round_half_away(x):
    return math.floor(abs(x) + 0.5) * (1 if x >= 0 else -1)


def close(got, want, loose=False):
    return abs(got - want) <= (1e-7 if loose else 1e-9) * max(1.0, abs(want))


class Node:
    """A term of a model and, where later terms read it, its oracle: calc(plan)
    gives its (number, undefined) in every future."""

    def __init__(self, term, calc, kind):
        self.term, self.calc, self.kind = term, calc, kind


class Model:
    """A random stochastic model over user data with NaN in random futures, a
    user stochastic term and a user term that return NaN at some plans and
    inputs, and engine terms that go undefined at some plans, with the kinds
    that read values across inputs or futures over them: order statistics,
    sortings, extremes, conditioned aggregations, products and sums, if_,
    indicators, variances and the statistics over the futures."""

    def __init__(self, seed, fuse=None, failing=None, held=None):
        """With a fuse, the model's callbacks tick it and it has every kind of
        callback; `failing` then arms the fuse in random builds (each tried
        again once it raised). `held` gives the variables' starts."""
        rng = self.rng = random.Random(seed)
        self.fuse, self.failing = fuse, failing
        self.n = rng.randint(20, 40)
        slots = rng.randint(6, 14)
        env = self.env = zentrivox.Env(True)
        env.set_stochastic_parameters(self.n, 1 - (slots - 0.5) / 300)
        env.seed(seed)
        starts = {"x": rng.randint(0, 4), "y": rng.uniform(0, 3)}
        starts.update(held or {})
        self.x = env.ordinal(0, 4, starts["x"])
        self.y = env.continuous(0, 3, starts["y"])
        self.checked = []     # (node, rule) of every random term, rule None where calc gives it
        self.statistics = []  # (term, spec) of statistics over the futures
        self.pool = []        # the nodes later terms may read
        for _ in range(rng.randint(2, 4)):
            share = rng.choice([0.0, 0.0, 0.05, 0.3])
            values = [NAN if rng.random() < share else rng.choice(GRID) for _ in range(self.n)]
            self.pool.append(self.datum(values))
        self.selector = self.datum([NAN if rng.random() < 0.1 else float(rng.randint(0, 2)) for _ in range(self.n)])
        stochastic = self.built(lambda: env.user_defined_stochastic_term([self.x], Shifted(self.fuse or NO_FUSE)))
        self.pool.append(self.add(stochastic, lambda p: [(shifted(p["x"], j), math.isnan(shifted(p["x"], j)))
                                                         for j in range(self.n)], "user stochastic"))
        for _ in range(rng.randint(10, 18)):
            self.grow()
        for _ in range(rng.randint(3, 6)):
            self.statistic()

    # -- building --

    def add(self, term, calc, kind, rule=None):
        node = Node(term, calc, kind)
        self.checked.append((node, rule))
        return node

    def built(self, make):
        """make(), with the fuse armed at one of its first callback calls
        in some builds: a build that raised is tried again."""
        if self.failing is None or self.failing.random() < 0.7:
            return make()
        self.fuse.at = self.fuse.calls + self.failing.randint(1, 3)
        try:
            return make()
        except Refused:
            return make()
        finally:
            self.fuse.mend()

    def datum(self, values):
        return self.add(self.built(lambda: self.env.user_distribution(Listed(values, self.fuse or NO_FUSE))),
                        lambda p, values=values: [(v, math.isnan(v)) for v in values], "datum")

    def some(self, low, high):
        return [self.rng.choice(self.pool) for _ in range(self.rng.randint(low, high))]

    def grow(self):
        rng, env, fuse = self.rng, self.env, self.fuse
        kind = rng.randrange(16 if fuse is None else 20)
        a, b = rng.choice(self.pool), rng.choice(self.pool)

        def pairwise(term, f, name):
            return self.add(term, lambda p: [f(u, v) for u, v in zip(a.calc(p), b.calc(p))], name)

        made = None
        if kind == 0:
            made = pairwise(a.term + b.term, lambda u, v: o_sum([u, v]), "sum of two")
        elif kind == 1:
            made = pairwise(a.term * b.term, lambda u, v: o_prod([u, v]), "product of two")
        elif kind == 2:
            made = pairwise(a.term / b.term, o_div, "quotient")
        elif kind == 3:
            # Undefined at the plans where y is at most 1 (log) or x is c (quotient).
            if rng.random() < 0.5:
                made = self.add(env.log(self.y - 1.0) * a.term, lambda p: [
                    o_prod([o_log((p["y"] - 1.0, False)), v]) for v in a.calc(p)], "engine undefined at some plans")
            else:
                c = rng.randint(0, 4)
                made = self.add((1.0 / (self.x - c)) * a.term, lambda p: [
                    o_prod([o_div((1.0, False), (p["x"] - c, False)), v]) for v in a.calc(p)],
                    "engine undefined at some plans")
        elif kind == 4:
            largest = rng.random() < 0.5
            items = self.some(1, 4)
            terms = [i.term for i in items]
            self.add((env.max if largest else env.min)(terms), None, "extreme", ("extreme", items, largest))
            self.add((env.argmax if largest else env.argmin)(terms), None, "extreme position",
                     ("extreme position", items, largest))
        elif kind == 5:
            largest = rng.random() < 0.5
            items = self.some(1, 5)
            place = rng.randint(-1, len(items))
            value, position = (env.ith_largest_value if largest else env.ith_smallest_value)(
                place, [i.term for i in items])
            self.add(value, None, "order statistic", ("place", items, place, largest))
            self.add(position, None, "order statistic position", ("place position", items, place, largest))
        elif kind == 6:
            self.sorting()
        elif kind == 7:
            made = self.conditioned()
        elif kind == 8:
            c = rng.choice(self.pool)
            if rng.random() < 0.5:
                condition = a.term >= b.term
                test = lambda p: [not compares_below(u, v) for u, v in zip(a.calc(p), b.calc(p))]
            else:
                condition = a.term
                test = lambda p: [truth(u) for u in a.calc(p)]
            made = self.add(env.if_(condition, c.term, b.term), lambda p: [
                u if chosen else v for chosen, u, v in zip(test(p), c.calc(p), b.calc(p))], "if_")
        elif kind == 9:
            low = rng.choice(GRID) - 0.25
            high = low + rng.choice([0.5, 1.0, 2.0])
            made = self.add(env.bool(env.interval_condition(a.term), low, high), lambda p: [
                (1.0 if low <= u[0] <= high else 0.0, False) for u in a.calc(p)], "indicator")
        elif kind == 10:
            items = self.some(1, 5)
            which = rng.randrange(3)
            made = self.add([env.sum, env.prod, env.mean][which]([i.term for i in items]), lambda p: [
                [o_sum, o_prod, o_mean][which](list(vs)) for vs in zip(*[i.calc(p) for i in items])],
                "list aggregation")
        elif kind == 11:
            items = self.some(1, 5)
            which = rng.randrange(3)
            # No later term reads a spread: the number an undefined one holds is not fixed.
            self.add([env.variance, env.sample_variance, env.standard_deviation][which]([i.term for i in items]),
                     lambda p: [o_spread(list(vs), which) for vs in zip(*[i.calc(p) for i in items])], "variance")
        elif kind == 12:
            made = pairwise(self.built(lambda: env.user_defined_term([a.term, b.term], Picky(fuse or NO_FUSE))),
                            lambda u, v: (lambda r: (r, math.isnan(r)))(picky(u[0], v[0])), "user term")
        elif kind == 13:
            made = pairwise(a.term - b.term, lambda u, v: (u[0] - v[0], u[1] or v[1]), "difference")
        elif kind == 14:
            made = self.add(env.sqrt(a.term), lambda p: [o_sqrt(u) for u in a.calc(p)], "square root")
        elif kind == 15:
            made = self.add(a.term + self.y, lambda p: [o_sum([u, (p["y"], False)]) for u in a.calc(p)],
                            "sum with a variable")
        else:
            self.callbacks(kind, a, b, pairwise)
        if made is not None:
            self.pool.append(made)

    def callbacks(self, kind, a, b, pairwise):
        """Terms of the callback kinds the fuse reaches beside user terms,
        user stochastic terms and user distributions."""
        rng, env, fuse = self.rng, self.env, self.fuse

        def result(r):
            return (r, math.isnan(r))

        if kind == 16:
            outputs = self.built(lambda: env.user_defined_vector([a.term, b.term], PickyPair(fuse), 2))
            for k, output in enumerate(outputs):
                self.pool.append(pairwise(output, lambda u, v, k=k: result(picky_pair(u[0], v[0])[k]), "user vector"))
        elif kind == 17:
            # Four inputs: a move of one variable is answered from the change.
            term = self.built(lambda: env.user_defined_term([a.term, b.term, self.x, self.y], KeptPickies(fuse)))
            self.pool.append(self.add(term, lambda p: [result(kept_picky([u[0], v[0], p["x"], p["y"]]))
                                                       for u, v in zip(a.calc(p), b.calc(p))], "user term of a factory"))
        elif kind == 18:
            outputs = self.built(lambda: env.user_defined_stochastic_vector([self.x], ShiftedRows(fuse), 2))
            for k, output in enumerate(outputs):
                self.pool.append(self.add(output, lambda p, k=k: [result(shifted(p["x"], j + k)) for j in range(self.n)],
                                          "user stochastic vector"))
        else:
            columns = [[NAN if rng.random() < 0.1 else rng.choice(GRID) for _ in range(self.n)] for _ in range(2)]
            outputs = self.built(lambda: env.user_vector_distribution(ListedRows(columns, fuse)))
            for column, output in zip(columns, outputs):
                self.pool.append(self.add(output, lambda p, column=column: [result(v) for v in column],
                                          "user vector distribution"))

    def sorting(self):
        """A full sorting by real or integer keys, or a partial one, with its
        values and permutation at the ordered positions."""
        rng, env = self.rng, self.env
        items = self.some(2, 5)
        terms = [i.term for i in items]
        which = rng.randrange(3)
        front, largest = len(items), False
        if which == 0:
            sorting = env.float_sorting(terms)
        elif which == 1:
            sorting = env.int_sorting(terms)
        else:
            front, largest = rng.randint(1, len(items)), rng.random() < 0.5
            sorting = env.partial_sorting(terms, front, largest)
        for j in range(front):
            self.add(sorting.get(j), None, "sorted value", ("sorted", items, j, largest, which == 1))
            self.add(sorting.get_permutation()[j], None, "sorted position",
                     ("sorted position", items, j, largest, which == 1))

    def conditioned(self):
        """An aggregation whose inputs interval conditions over data or x, or
        a switch condition over the selector, switch on and off; the node
        when later terms may read it."""
        rng, env = self.rng, self.env
        items = self.some(1, 5)
        which = rng.randrange(6)
        name = ["sum_if", "prod_if", "max_if", "min_if", "mean_if", "argmax_if"][which]
        make = getattr(env, name)
        if rng.random() < 0.5:
            watched = [rng.choice(self.pool[:3] + [None]) for _ in items]
            lows = [rng.choice(GRID) - 0.25 for _ in items]
            highs = [low + rng.choice([0.5, 1.0, 3.0]) for low in lows]
            conditions = [env.interval_condition(w.term if w is not None else self.x) for w in watched]
            term = make([i.term for i in items], conditions, lows, highs)

            def counts(p):
                ws = [w.calc(p) if w is not None else [(float(p["x"]), False)] * self.n for w in watched]
                return [[low <= w[f][0] <= high for w, low, high in zip(ws, lows, highs)] for f in range(self.n)]
        else:
            cases = [rng.randint(0, 2) for _ in items]
            switch = env.switch_condition(self.selector.term, 3)
            term = make([i.term for i in items], [switch] * len(items), cases)

            def counts(p):
                s = self.selector.calc(p)
                return [[not is_nan(s[f]) and s[f][0] == c for c in cases] for f in range(self.n)]
        rule = ("conditioned", items, counts, which)
        node = self.add(term, None, name, rule)
        if which not in (0, 1, 4):
            return None
        # One number and one flag in every future: later terms may read it.
        node.calc = lambda p: [(number, min(flags)) for number, flags, _ in self.expect(node, rule, p)]
        return node

    def statistic(self):
        """A statistic over the futures of a random term."""
        rng, env = self.rng, self.env
        node = rng.choice(self.pool)
        which = rng.randrange(9)
        ratio = rng.choice([0.0, 0.1, 0.5, 0.9, 1.0])
        largest = rng.random() < 0.5
        threshold = rng.choice(GRID)
        term = [
            lambda: env.aggregate_mean(node.term),
            lambda: env.aggregate_max(node.term),
            lambda: env.aggregate_min(node.term),
            lambda: env.aggregate_quantile(node.term, ratio, largest),
            lambda: env.aggregate_cvar(node.term, ratio, largest),
            lambda: env.aggregate_relative_frequency_geq(node.term, threshold),
            lambda: env.aggregate_relative_frequency_leq(node.term, threshold),
            lambda: env.aggregate_relative_frequency_eq(node.term, threshold),
            lambda: env.aggregate_variance(node.term),
        ][which]()
        self.statistics.append((term, (which, node, ratio, largest, threshold)))

    # -- the oracle --

    def plan(self):
        return {"x": self.x.get_value(), "y": self.y.get_value()}

    def expect(self, node, rule, p):
        """Per future: the number (None: any), the flags it may carry and the
        numbers a position may be (None: the number)."""
        if rule is None:
            return [(v[0], {v[1]}, None) for v in node.calc(p)]
        what, items = rule[0], rule[1]
        rows = list(zip(*[i.calc(p) for i in items]))
        if what in ("extreme", "extreme position"):
            out = [o_extreme(list(vs), rule[2]) for vs in rows]
            return [(v[0], flags, None) if what == "extreme" else (None, {False}, where) for v, flags, where in out]
        if what in ("place", "place position"):
            out = [o_place(list(vs), rule[2], rule[3]) for vs in rows]
            return [(v[0], flags, None) if what == "place" else (None, {False}, where) for v, flags, where in out]
        if what in ("sorted", "sorted position"):
            _, _, j, largest, keyed = rule
            out = []
            for vs in rows:
                if keyed and any(not is_nan(v) and abs(abs(v[0]) % 1 - 0.5) < 1e-9 for v in vs):
                    # A half rounds either way after the rounding of the sums it came from.
                    out.append((None, {False, True} if what == "sorted" else {False}, None))
                    continue
                keys = [(NAN if is_nan(v) else float(round_half_away(v[0])), v[1]) for v in vs] if keyed else vs
                v, flags, where = o_place(list(keys), j, largest)
                if keyed and is_nan(v):
                    v = (-9223372036854775808.0, True)  # the smallest integer key
                out.append((v[0], flags, None) if what == "sorted" else (None, {False}, where))
            return out
        which = rule[3]
        out = []
        for vs, on in zip(rows, rule[2](p)):
            active = [v for v, c in zip(vs, on) if c]
            if which in (0, 1, 4):
                v = [o_sum, o_prod, None, None, o_mean][which](active) if active else ((1.0 if which == 1 else 0.0), False)
                out.append((v[0], {v[1]}, None))
                continue
            v, flags, where = o_extreme(active, which != 3)
            if which == 5:
                positions = [i for i, c in enumerate(on) if c]
                out.append((None, {False}, {positions[k] if k >= 0 else -1 for k in where}))
            else:
                out.append((v[0], flags, None))
        return out

    def statistic_value(self, spec, p):
        which, node, ratio, largest, threshold = spec
        vs = node.calc(p)
        n = len(vs)
        if which == 0:
            return o_mean(vs)
        if which == 8:
            return o_variance(vs, False)
        if any(u for _, u in vs):
            return (NAN, True)
        xs = [x for x, _ in vs]
        if which in (1, 2):
            return o_extreme(vs, which == 1)[0]
        if which in (3, 4):
            ordered = sorted(xs, reverse=largest)
            k = min(int(n * ratio), n - 1)
            if which == 3:
                return (ordered[k], False)
            k = min(max(k, 1), n - 1)
            return (math.fsum(ordered[:k + 1]) / (k + 1), False)
        if which == 5:
            return (sum(1 for x in xs if not x + 1e-7 < threshold) / n, False)
        if which == 6:
            return (sum(1 for x in xs if not x > threshold + 1e-7) / n, False)
        return (sum(1 for x in xs if abs(x - threshold) < 1e-8) / n, False)

    @staticmethod
    def allows(node, g, expected):
        """True when the oracle's (number, flags, numbers) of one future allows the reading g."""
        number, flags, numbers = expected
        if math.isnan(g):
            # Undefined, or a defined NaN.
            return True in flags or (number is not None and math.isnan(number))
        if False not in flags:
            return False
        if numbers is not None:
            return g in numbers
        return number is None or close(g, number, node.kind in ("variance", "square root"))

    @staticmethod
    def leaves_a_choice(expected):
        """True when the oracle allows more than one reading (ties, a half
        rounded either way)."""
        number, flags, numbers = expected
        return len(flags) > 1 or (numbers is not None and len(numbers) > 1) or (number is None and numbers is None)

    def check(self, when):
        """Every random term in every future, and every statistic, against the oracle at the held plan."""
        p = self.plan()
        for node, rule in self.checked:
            got = node.term.get_values()
            want = self.expect(node, rule, p)
            assert len(got) == len(want) == self.n
            for f, (g, expected) in enumerate(zip(got, want)):
                context = f"{when}: {node.kind} in future {f} at {p}: got {g}, want {expected}"
                assert self.allows(node, g, expected), context
        for term, spec in self.statistics:
            number, undefined = self.statistic_value(spec, p)
            got = value_or_none(term)
            context = f"{when}: statistic {spec[0]} of {spec[1].kind} at {p}: got {got}, want {number} {undefined}"
            if undefined:
                assert got is None, context
            else:
                assert got is not None and close(got, number, spec[0] == 8), context


def objective_of(model):
    """Mostly a statistic defined at the start, so that searches run, and
    sometimes that plus y: the objective, the statistic's spec and whether y
    is added."""
    defined = [s for s in model.statistics if value_or_none(s[0]) is not None]
    target, spec = model.rng.choice(defined if defined and model.rng.random() < 0.8 else model.statistics)
    shifted_by_y = model.rng.random() < 0.5
    return (target + model.y if shifted_by_y else target), spec, shifted_by_y


@pytest.mark.parametrize("seed", range(60))
def test_random_models_keep_undefined_values_in_their_own_futures(seed):
    model = Model(seed)
    env = model.env
    try:
        env.evaluate()
        model.check("at the start")
        objective, spec, shifted_by_y = objective_of(model)
        try:
            returned = env.minimize(objective, 0.1)
        except zentrivox.PyExp as error:
            assert str(error)[:4] in S_TEXTS, str(error)
        else:
            assert env.get_status() in SEARCH_STATUSES
            p = model.plan()
            number, undefined = model.statistic_value(spec, p)
            assert not undefined and close(returned, number + (p["y"] if shifted_by_y else 0.0)), (returned, number, p)
        model.check("after the solve")
        env.evaluate()
        model.check("after evaluate()")
    finally:
        env.end()


FAILING = Refused  # what a reading raises while a callback still fails


def readings(model):
    """Every random term's values in every future and every statistic's
    value (None: undefined); FAILING where reading raises the callback's
    exception."""
    got = []
    for node, _ in model.checked:
        try:
            got.append(node.term.get_values())
        except Refused:
            got.append(FAILING)
    for term, _ in model.statistics:
        try:
            got.append(value_or_none(term))
        except Refused:
            got.append(FAILING)
    return got


def agree(got, want, failing):
    """True when a reading equals the fresh one (both undefined, or within
    1e-9); while a callback fails, undefined readings agree too."""
    if got is FAILING or got is None or want is None:
        return (failing and got in (FAILING, None)) or got is want
    if isinstance(got, float) and math.isnan(got):
        return failing or math.isnan(want)
    return not math.isnan(want) and close(got, want)


def compare(model, got, want, failing, context):
    """Every reading against the fresh one; where ties leave the oracle a
    choice, any reading the oracle allows."""
    p = model.plan()
    for (node, rule), g, w in zip(model.checked, got, want):
        if g is FAILING or w is FAILING:
            assert failing and w is not FAILING, (context, node.kind, g, w)
            continue
        expected = model.expect(node, rule, p)
        for f, (a, b, e) in enumerate(zip(g, w, expected)):
            assert agree(a, b, failing) or (Model.leaves_a_choice(e) and Model.allows(node, a, e)), (
                context, node.kind, f, a, b, e)
    for (_, spec), g, w in zip(model.statistics, got[len(model.checked):], want[len(model.checked):]):
        assert agree(g, w, failing), (context, f"statistic {spec[0]} of {spec[1].kind}", g, w)


def fresh_readings(seed, held):
    """The readings of the model of `seed` built afresh with its variables at `held`."""
    model = Model(seed, Fuse(), held={"x": round(held["x"]), "y": held["y"]})
    try:
        model.env.evaluate()
        return readings(model)
    finally:
        model.env.end()


CALLBACKS = {"UserDistribution.sample_n", "UserVectorDistribution.sample_n", "UserStochTerm.sample_n",
             "UserStochVector.sample_n", "UserEvalTerm.evaluate", "UserEvalTerm.incremental",
             "UserEvalTerm.inc_evaluate", "UserTermFactory.create_user_evaluator", "UserEvalVector.recompute",
             "UserEvalVector.incremental"}


def test_random_models_after_raises_from_every_callback_kind():
    # The models above with every kind of callback, raising at a random call
    # of a build (tried again) or of a solve, once or until mended: after the
    # solve every term reads what the model built afresh at the held plan
    # reads (or, while a callback still fails, undefined), and so it does
    # after the callbacks work again and env.evaluate() ran.
    blown = set()
    for seed in range(100):
        failing = random.Random(-1 - seed)
        fuse = Fuse()
        model = Model(seed, fuse, failing)
        env = model.env
        try:
            env.evaluate()
            objective = objective_of(model)[0]
            for attempt in range(3):
                fuse.at = fuse.calls + failing.randint(1, failing.choice([10, 100, 1000]))
                fuse.sticky = failing.random() < 0.3
                try:
                    env.minimize(objective, 0.05)
                except Refused:
                    pass
                except zentrivox.PyExp as error:
                    assert str(error)[:4] in S_TEXTS, str(error)
                if not fuse.blew():
                    fuse.mend()  # the solve ended before the fuse blew
                still_failing = fuse.sticky and fuse.blew()
                held = model.plan()
                want = fresh_readings(seed, held)
                for when, failing_now in (("after the solve", still_failing), ("after evaluate()", False)):
                    if when == "after evaluate()":
                        fuse.mend()
                        env.evaluate()
                    compare(model, readings(model), want, failing_now, (seed, attempt, when, held))
                model.check(f"seed {seed}, attempt {attempt}, after evaluate()")
        finally:
            env.end()
        blown |= fuse.blown
    assert blown == CALLBACKS, CALLBACKS - blown
