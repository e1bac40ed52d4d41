import math
import random

import pytest

from zentrivox import Constraint, Env, PyExp, Term
from conftest import assert_ends_the_process, is_integer_kind

TRUTH_TOLERANCE = 1e-8


def truth(x):
    return abs(x) >= TRUTH_TOLERANCE


def variance(xs):
    mean = sum(xs) / len(xs)
    return sum((x - mean) ** 2 for x in xs) / len(xs)


def geometric_mean(xs, n):
    product = math.prod(xs)
    return math.exp(math.log(product) / n) if product > 1e-7 else 0.0


# Plain-Python value of each aggregation over the values that count, n being
# the number of all its inputs (the geometric mean takes the root of order n).
REFERENCES = {
    "sum": lambda xs, n: sum(xs),
    "prod": lambda xs, n: math.prod(xs),
    "min": lambda xs, n: min(xs, default=1e20),
    "argmin": lambda xs, n: min(xs),
    "max": lambda xs, n: max(xs, default=-1e20),
    "argmax": lambda xs, n: max(xs),
    "and_": lambda xs, n: all(truth(x) for x in xs),
    "or_": lambda xs, n: any(truth(x) for x in xs),
    "sample_variance": lambda xs, n: variance(xs) * len(xs) / (len(xs) - 1) if len(xs) > 1 else 0,
    "standard_deviation": lambda xs, n: math.sqrt(variance(xs)) if xs else 0,
    "variance": lambda xs, n: variance(xs) if xs else 0,
    "norm1": lambda xs, n: sum(abs(x) for x in xs),
    "norm2": lambda xs, n: math.sqrt(sum(x * x for x in xs)),
    "mean": lambda xs, n: sum(xs) / len(xs) if xs else 0,
    "geometric_mean": lambda xs, n: geometric_mean(xs, n),
    "rmsv": lambda xs, n: math.sqrt(sum(x * x for x in xs) / len(xs)) if xs else 0,
    "average_absolute_value": lambda xs, n: sum(abs(x) for x in xs) / len(xs) if xs else 0,
}
# The positions are checked by the value they point at (ties may point at any).
POSITIONS = {"argmin", "argmax"}


def integers(env, rng, n):
    return [env.ordinal(-50, 50, rng.randint(-50, 50)) for _ in range(n)]


def doubles(env, rng, n):
    return [env.continuous(-10, 10, rng.uniform(-10, 10)) for _ in range(n)]


def booleans(env, rng, n):
    return [env.continuous(0, 1, rng.random()) >= 0.5 for _ in range(n)]


def small_positives(env, rng, n):
    return [env.continuous(0.5, 2, rng.uniform(0.5, 2)) for _ in range(n)]


LISTS = {"integers": integers, "doubles": doubles, "booleans": booleans, "positives": small_positives}


def values(terms):
    return [t.get_value() for t in terms]


def expect(name, term, xs, n):
    got = term.get_value()
    if name in POSITIONS:
        got = xs[int(got)]
    assert got == pytest.approx(float(REFERENCES[name](xs, n)), rel=1e-9, abs=1e-9), (name, xs)


def move_variables(env, rng, terms):
    """Solves a random least-squares objective over the inputs, which moves them."""
    targets = [rng.uniform(-5, 5) for _ in terms]
    env.minimize(env.sum([env.sqr(t - c) for t, c in zip(terms, targets)]), 0.05)


@pytest.mark.parametrize("name", sorted(REFERENCES))
@pytest.mark.parametrize("kind", sorted(LISTS))
def test_list_aggregations_equal_a_recomputation_before_and_after_a_solve(name, kind):
    rng = random.Random(f"{name}-{kind}")
    env = Env()
    inputs = LISTS[kind](env, rng, rng.randint(1, 8))
    made = getattr(env, name)(inputs)
    assert isinstance(made, Term)
    expect(name, made, values(inputs), len(inputs))
    move_variables(env, rng, inputs)
    expect(name, made, values(inputs), len(inputs))
    env.end()


@pytest.mark.parametrize("name, value, integer", [
    ("sum", 0, True), ("prod", 1, True), ("mean", 0, True), ("average_absolute_value", 0, True),
    ("rmsv", 0, True), ("geometric_mean", 1, True), ("norm1", 0, True), ("norm2", 0, True),
    ("variance", 0, True), ("sample_variance", 0, True), ("standard_deviation", 0, True),
    ("max", -1e20, False), ("min", 1e20, False),
])
def test_empty_lists_give_the_constant_of_their_kind(env, name, value, integer):
    made = getattr(env, name)([])
    assert isinstance(made, Term)
    assert made.get_value() == value
    assert is_integer_kind(made) == integer
    assert made.is_deterministic()


@pytest.mark.parametrize("name", ["argmin", "argmax"])
def test_positions_of_an_empty_list_are_undefined(env, name):
    made = getattr(env, name)([])
    assert not made.status_ok()


def test_and_and_or_of_an_empty_list_combine_constraints(env):
    for name in ("and_", "or_"):
        assert isinstance(getattr(env, name)([]), Constraint)


def test_and_and_or_choose_by_the_list_elements(env):
    x = env.continuous(0, 10, 3)
    terms = [x >= 2, x <= 1]
    assert isinstance(env.and_(terms), Term) and isinstance(env.or_(terms), Term)
    assert env.and_(terms).get_value() == 0 and env.or_(terms).get_value() == 1
    constraints = [env.geq(x, 2), env.leq(x, 1)]
    assert isinstance(env.and_(constraints), Constraint) and isinstance(env.or_(constraints), Constraint)
    with pytest.raises(TypeError):
        env.and_([terms[0], constraints[0]])


@pytest.mark.parametrize("call", [
    lambda env, x: env.sum(terms=[x]),
    lambda env, x: env.sum([x, 1]),
    lambda env, x: env.sum([x, None]),
    lambda env, x: env.sum("xy"),
    lambda env, x: env.sum(x),
    lambda env, x: env.mean([x], [x]),
    lambda env, x: env.scalar_product([x], b=[x]),
    lambda env, x: env.scalar_product([x]),
    lambda env, x: env.matrix_transpose(m=[[x]]),
    lambda env, x: env.matrix_multiplication([[x]], [[1]]),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, env.continuous(0, 1))


def test_tuples_are_lists(env):
    x = env.ordinal(0, 5, 2)
    assert env.sum((x, x, 1 + x)).get_value() == 7


@pytest.mark.parametrize("name", sorted(REFERENCES))
def test_empty_and_ended_handles_are_refused_and_ended_environments_give_empty_terms(env, name):
    x = env.continuous(0, 1)
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        getattr(env, name)([x, Term()])
    other = Env()
    stale = other.continuous(0, 1)
    other.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        getattr(env, name)([x, stale])
    env.end()
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        getattr(env, name)([x]).is_deterministic()


@pytest.mark.parametrize("call, text", [
    ("env.sum([x, foreign])", "Aggregate operator on terms that do not share the same environment!\n"),
    ("env.scalar_product([x], [foreign])", "ScalProd operator on terms that do not share the same environment!\n"),
    ("env.scalar_product([x, x], [x])", "ScalProd operator on vectors that do not match in size!\n"),
    ("env.matrix_multiplication([[x]], [[foreign]])",
     "ScalProd operator on terms that do not share the same environment!\n"),
])
def test_misuse_ends_the_process(call, text):
    assert_ends_the_process(call, text)


def test_scalar_product_follows_its_inputs_through_a_solve(env):
    rng = random.Random(7)
    xs = [env.ordinal(-5, 5, rng.randint(-5, 5)) for _ in range(6)]
    ys = [env.continuous(-2, 2, rng.uniform(-2, 2)) for _ in range(6)]
    made = env.scalar_product(xs, ys)
    assert made.get_value() == pytest.approx(sum(a * b for a, b in zip(values(xs), values(ys))))
    env.maximize(made, 0.05)
    assert made.get_value() == pytest.approx(sum(a * b for a, b in zip(values(xs), values(ys))))
    ints = env.scalar_product([env.convert(v) for v in (1, 2, 3)], [env.convert(v) for v in (4, 5, 6)])
    assert ints.get_value() == 32 and is_integer_kind(ints)
    assert env.scalar_product([], []).get_value() == 0


def test_matrices(env):
    a, b, c, d, e, f = (env.convert(v) for v in (1, 2, 3, 4, 5, 6))
    transposed = env.matrix_transpose([[a, b, c], [d, e, f]])
    assert [values(row) for row in transposed] == [[1, 4], [2, 5], [3, 6]]
    assert env.matrix_transpose([]) == [] and env.matrix_transpose([[], []]) == []
    product = env.matrix_multiplication([[a, b, c], [d, e, f]], [[a, b], [c, d], [e, f]])
    assert [values(row) for row in product] == [[22, 28], [49, 64]]
    assert env.matrix_multiplication([], [[a]]) == [] and env.matrix_multiplication([[]], [[a]]) == []
    assert env.matrix_multiplication([[a]], [[]]) == []


@pytest.mark.parametrize("call, text", [
    (lambda env, x: env.matrix_transpose([[x], [x, x]]), "Input to transpose is not a matrix!\n"),
    (lambda env, x: env.matrix_multiplication([[x, x]], [[x]]), "Incompatible matrices for multiplication!\n"),
    (lambda env, x: env.matrix_multiplication([[x], [x, x]], [[x]]),
     "Matrix A is not a valid matrix for multiplication!\n"),
    (lambda env, x: env.matrix_multiplication([[x, x]], [[x], [x, x]]),
     "Matrix B is not a valid matrix for multiplication!\n"),
])
def test_matrix_shapes_are_checked(env, call, text):
    with pytest.raises(PyExp, match=f"^{text}$"):
        call(env, env.convert(1))


def test_matrices_after_end(env):
    x = env.convert(1)
    env.end()
    assert len(env.matrix_transpose([[x, x]])) == 2
    product = env.matrix_multiplication([[x]], [[x]])
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        product[0][0].is_deterministic()


def test_sum_and_mean_as_objective_and_constraint_sides(env):
    # Five integers in [0, 10] whose mean is at most 4 and whose sum is at
    # least 12: the largest sum of squares puts 10 on two of them.
    xs = [env.ordinal(0, 10) for _ in range(5)]
    env.enforce_leq(env.mean(xs), 4)
    env.enforce_geq(env.sum(xs), 12)
    best = env.maximize(env.sum([env.sqr(x) for x in xs]), 2.0, 200)
    chosen = values(xs)
    assert sum(chosen) <= 20 and sum(chosen) >= 12
    assert best == sum(v * v for v in chosen) == 200
    assert env.mean(xs).get_value() == pytest.approx(sum(chosen) / 5)


def test_integer_spreads_beyond_64_bits(env):
    # The squares sum past 2**63: the sums continue as doubles instead of wrapping.
    big = [3_000_000_000, -3_000_000_000, 3_000_000_000, 1]
    terms = [env.convert(v) for v in big]
    assert env.variance(terms).get_value() == pytest.approx(variance(big), rel=1e-12)
    assert env.sample_variance(terms).get_value() == pytest.approx(variance(big) * 4 / 3, rel=1e-12)
    assert env.standard_deviation(terms).get_value() == pytest.approx(math.sqrt(variance(big)), rel=1e-12)


@pytest.mark.parametrize("offset, floats", [(10**9, False), (10**9, True), (2**40, False), (2**40, True)])
def test_dispersion_of_values_far_from_zero(offset, floats):
    # {c+1, c+2, c+3} and {c+1, c+3}: variances 2/3 and 1, sample variances 1 and 2.
    def make(e, k):
        return e.continuous(offset, offset + 10, offset + k) if floats else e.ordinal(offset, offset + 10, offset + k)

    env = Env()
    three = [make(env, k) for k in (1, 2, 3)]
    on = [env.interval_condition(env.continuous(0, 5, v)) for v in (1.0, 3.0, 1.0)]
    expected = {"variance": (2 / 3, 1.0), "sample_variance": (1.0, 2.0),
                "standard_deviation": (math.sqrt(2 / 3), 1.0)}
    for name, (all_three, outer_two) in expected.items():
        assert getattr(env, name)(three).get_value() == pytest.approx(all_three, rel=1e-12), name
        conditioned = getattr(env, name + "_if")(three, on, 0.0, 2.0)
        assert conditioned.get_value() == pytest.approx(outer_two, rel=1e-12), name
    # Over futures: categorical data around the offset.
    senv = Env(True)
    senv.set_stochastic_parameters(3000, 0)
    data = senv.categorical_distribution([1, 1, 1], [offset + 1.0, offset + 2.0, offset + 3.0])
    values = data.get_values()
    for method, statistic in [("aggregate_variance", variance),
                              ("aggregate_sample_variance", lambda v: variance(v) * len(v) / (len(v) - 1)),
                              ("aggregate_stdev", lambda v: math.sqrt(variance(v)))]:
        exact = statistic([v - offset for v in values])
        assert getattr(senv, method)(data).get_value() == pytest.approx(exact, rel=1e-12), method


@pytest.mark.parametrize("name", ["prod", "geometric_mean"])
def test_products_of_inputs_leaving_zero(env, name):
    xs = [env.continuous(0, 3, 0), env.ordinal(0, 3, 0), env.continuous(1, 2, 1.5)]
    made = getattr(env, name)(xs)
    assert made.get_value() == 0
    env.maximize(made, 0.05)
    expect(name, made, values(xs), 3)
    assert made.get_value() > 0


# ---- Conditioned forms ----

INTERVAL_MARGIN = 1e-7


def switch_cases(env, rng, n):
    """Form 2: input i counts while selector i equals case i."""
    selectors = [env.ordinal(0, 2, rng.randint(0, 2)) for _ in range(n)]
    cases = [rng.randint(0, 2) for _ in range(n)]
    conditions = [env.switch_condition(s, 3) for s in selectors]
    return (conditions, cases), selectors, lambda: [s.get_value() == c for s, c in zip(selectors, cases)]


def switch_case(env, rng, n):
    """Form 3: input i counts while selector i equals the one case."""
    selectors = [env.ordinal(0, 2, rng.randint(0, 2)) for _ in range(n)]
    conditions = [env.switch_condition(s, [env.convert(0), env.convert(1), env.convert(2)]) for s in selectors]
    return (conditions, 1), selectors, lambda: [s.get_value() == 1 for s in selectors]


def inside(x, low, high):
    return low - INTERVAL_MARGIN <= x <= high + INTERVAL_MARGIN


def interval_bounds(env, rng, n):
    """Form 4: input i counts while watched term i lies in [lower i, upper i]."""
    watched = [env.continuous(0, 1, rng.random()) for _ in range(n)]
    bounds = [sorted((rng.random(), rng.random())) for _ in range(n)]
    lower, upper = [b[0] for b in bounds], [b[1] for b in bounds]
    conditions = [env.interval_condition(w) for w in watched]
    return ((conditions, lower, upper), watched,
            lambda: [inside(w.get_value(), lo, hi) for w, lo, hi in zip(watched, lower, upper)])


def interval(env, rng, n):
    """Form 5: input i counts while watched term i lies in [0.2, 0.7]."""
    watched = [env.continuous(0, 1, rng.random()) for _ in range(n)]
    conditions = [env.interval_condition(w) for w in watched]
    return (conditions, 0.2, 0.7), watched, lambda: [inside(w.get_value(), 0.2, 0.7) for w in watched]


FORMS = {"switch cases": switch_cases, "switch case": switch_case, "interval bounds": interval_bounds,
         "interval": interval}


def if_name(name):
    return name.rstrip("_") + "_if"


def expect_conditioned(name, term, xs, counting):
    active = [x for x, on in zip(xs, counting) if on]
    got = term.get_value()
    if name in POSITIONS:
        if not active:
            assert got == -1
            return
        assert counting[int(got)]
        got = xs[int(got)]
    want = float(REFERENCES[name](active, len(xs)))
    assert got == pytest.approx(want, rel=1e-9, abs=1e-9), (name, xs, counting)


@pytest.mark.parametrize("name", sorted(REFERENCES))
@pytest.mark.parametrize("kind", sorted(LISTS))
@pytest.mark.parametrize("form", sorted(FORMS))
def test_conditioned_aggregations_equal_a_recomputation_before_and_after_a_solve(name, kind, form):
    rng = random.Random(f"{name}-{kind}-{form}")
    env = Env()
    n = rng.randint(1, 8)
    inputs = LISTS[kind](env, rng, n)
    arguments, steering, counting = FORMS[form](env, rng, n)
    made = getattr(env, if_name(name))(inputs, *arguments)
    assert isinstance(made, Term)
    expect_conditioned(name, made, values(inputs), counting())
    move_variables(env, rng, inputs + steering)
    expect_conditioned(name, made, values(inputs), counting())
    env.end()


@pytest.mark.parametrize("name", sorted(REFERENCES))
def test_conditioned_forms_of_an_empty_list_are_the_plain_constants(env, name):
    plain = getattr(env, name)([]) if name not in ("and_", "or_") else None
    c, w = env.switch_condition(env.ordinal(0, 1), 2), env.interval_condition(env.continuous(0, 1))
    for arguments in [([c, c], [0]), ([], 5), ([], [1.0], []), ([w], 0.0, 1.0)]:
        made = getattr(env, if_name(name))([], *arguments)
        if name in POSITIONS:
            assert not made.status_ok()
        elif plain is not None:
            assert made.get_value() == plain.get_value()
            assert is_integer_kind(made) == is_integer_kind(plain)
    assert env.and_if([], [], []).get_value() == 1 and env.or_if([], [], []).get_value() == 0


def test_conditioned_forms_are_chosen_by_their_arguments(env):
    xs = [env.ordinal(0, 9, v) for v in (4, 6)]
    s = [env.switch_condition(env.ordinal(0, 1, v), 2) for v in (0, 1)]
    w = [env.interval_condition(env.continuous(0, 5, v)) for v in (1.0, 3.0)]
    assert env.sum_if(xs, s, [0, 1]).get_value() == 10
    assert env.sum_if(xs, s, 1).get_value() == 6
    assert env.sum_if(xs, w, [0, 0], [2, 2]).get_value() == 4      # integer bounds convert
    assert env.sum_if(xs, w, 2, 5).get_value() == 6
    assert env.sum_if(tuple(xs), (s[0], s[0]), (0, 0)).get_value() == 10
    with pytest.raises(PyExp, match="^aggregate_if: Number of SwitchConditions must match number of Terms!\n$"):
        env.sum_if(xs, [], [0, 0])
    with pytest.raises(PyExp, match="^aggregate_if: Number of SwitchConditions must match number of Terms!\n$"):
        env.sum_if(xs, [], 0)
    with pytest.raises(PyExp, match="^aggregate_if: Number of IntervalConditions must match number of Terms!\n$"):
        env.sum_if(xs, [], [0.0, 0.0], [1.0, 1.0])
    with pytest.raises(PyExp, match="^aggregate_if: Number of IntervalConditions must match number of Terms!\n$"):
        env.sum_if(xs, [], 0.0, 1.0)


@pytest.mark.parametrize("call", [
    lambda env, xs, s, w: env.sum_if(xs, s, 1.0),
    lambda env, xs, s, w: env.sum_if(xs, s, [0, 0.5]),
    lambda env, xs, s, w: env.sum_if(xs, w, [0.0, 0.0]),
    lambda env, xs, s, w: env.sum_if(xs, [s[0], w[0]], [0, 0]),
    lambda env, xs, s, w: env.sum_if(xs, s, 2**31),
    lambda env, xs, s, w: env.sum_if(xs, w, 0.0, "1"),
    lambda env, xs, s, w: env.sum_if(terms=xs, conditions=s, cases=[0, 0]),
    lambda env, xs, s, w: env.mean_if(xs, s),
    lambda env, xs, s, w: env.mean_if(xs, None, 0),
])
def test_conditioned_arguments_no_form_takes(env, call):
    xs = [env.ordinal(0, 9) for _ in range(2)]
    s = [env.switch_condition(env.ordinal(0, 1), 2) for _ in range(2)]
    w = [env.interval_condition(env.continuous(0, 5)) for _ in range(2)]
    with pytest.raises(TypeError):
        call(env, xs, s, w)


PREFIX = "aggregate_if"


@pytest.mark.parametrize("call, suffix", [
    ("env.mean_if([a, b], [s1], [0, 1])", ": Number of SwitchConditions must match number of Terms!\n"),
    ("env.mean_if([a, b], [s1, s2], [0])", ": Number of Cases must match number of Terms!\n"),
    ("env.mean_if([a, b], [s1], 0)", ": Number of SwitchConditions must match number of Terms!\n"),
    ("env.max_if([a, b], [i1, i2], [0.0], [1.0, 2.0])", ": Number of Lower Bounds must match number of Terms!\n"),
    ("env.max_if([a, b], [i1, i2], [0.0], [1.0])", ": Number of Lower Bounds must match number of Terms!\n"),
    ("env.max_if([a, b], [i1, i2], [0.0, 0.0], [1.0])", ": Number of Upper Bounds must match number of Terms!\n"),
    ("env.max_if([a, b], [i1], 0.0, 1.0)", ": Number of IntervalConditions must match number of Terms!\n"),
    ("env.min_if([a, f], [s1, s2], [0, 1])", ":  operator on terms that do not share the same environment!\n"),
    ("env.min_if([a, f], [s1, s2], 0)", "operator on terms that do not share the same environment!\n"),
    ("env.min_if([a, f], [i1, i2], [0.0, 0.0], [1.0, 1.0])",
     ":  operator on terms that do not share the same environment!\n"),
    ("env.min_if([a, f], [i1, i2], 0.0, 1.0)", ": operator on terms that do not share the same environment!\n"),
    ("env.sum_if([a, b], [s1, fs], [0, 1])", ":  operator has conditions that do not share the same environment!\n"),
    ("env.sum_if([a, b], [fs, s1], 0)", ":  operator has conditions that do not share the same environment!\n"),
    ("env.sum_if([a, b], [i1, fi], [0.0, 0.0], [1.0, 1.0])",
     ":  operator has conditions that do not share the same environment!\n"),
    ("env.sum_if([a, b], [fi, i2], 0.0, 1.0)", ":  operator has conditions that do not share the same environment!\n"),
    ("env.sum_if([f, b], [fs], [0, 1])", ": Number of SwitchConditions must match number of Terms!\n"),
    ("env.sum_if([f, b], [s1, fs], [0, 1])", ":  operator on terms that do not share the same environment!\n"),
])
def test_conditioned_argument_errors(call, suffix):
    env, other = Env(), Env()
    a, b, f = env.ordinal(0, 3), env.ordinal(0, 3), other.ordinal(0, 3)
    s1, s2, fs = (e.switch_condition(e.ordinal(0, 1), 2) for e in (env, env, other))
    i1, i2, fi = (e.interval_condition(e.continuous(0, 1)) for e in (env, env, other))
    with pytest.raises(PyExp) as raised:
        eval(call)
    assert str(raised.value) == PREFIX + suffix


@pytest.mark.parametrize("case", [2, 7, -1])
def test_cases_beyond_a_condition_are_refused_and_leave_nothing_behind(env, case):
    selector = env.ordinal(0, 1, 0)
    c = env.switch_condition(selector, 2)
    x, y = env.ordinal(1, 5, 3), env.ordinal(1, 5, 4)
    with pytest.raises(PyExp, match="^Conditional aggregator tied to a case of a switch condition that exceeds "
                                    "the number of cases for that condition!\n$"):
        env.sum_if([x, y], [c, c], [0, case])
    with pytest.raises(PyExp, match="^Conditional aggregator tied to a case"):
        env.mean_if([x, y], [c, c], case)
    kept = env.sum_if([x, y], [c, c], [0, 1])
    env.maximize(kept + 10 * selector, 0.05)
    assert selector.get_value() == 1 and kept.get_value() == y.get_value()


def test_empty_intervals_keep_their_input_out(env):
    x = env.ordinal(0, 9, 5)
    w = env.interval_condition(env.continuous(0, 1, 0.5))
    assert env.sum_if([x], [w], 1.0, 0.0).get_value() == 0
    assert env.mean_if([x], [w], [0.5], [0.5]).get_value() == 5


def test_conditioned_forms_after_end(env):
    x = env.ordinal(0, 9, 5)
    c = env.switch_condition(x, 3)
    env.end()
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        env.sum_if([x], [c], [0]).is_deterministic()


def test_docstrings():
    assert "Compute the 'sum' conditioned on switch conditions" in Env.sum_if.__doc__
    assert "Compute the variance conditioned on interval conditions" in Env.variance_if.__doc__
    assert "Compute Boolean 'or' conditioned on switch conditions" in Env.or_if.__doc__
    assert "Create disjunctive constraint" in Env.or_.__doc__
    assert "Compute Boolean 'and' conditioned on partition" in Env.or_.__doc__
    assert Env.mean.__doc__.strip().startswith("mean(self: zentrivox.Env, arg0: list[zentrivox.Term])")


def test_conditioned_terms_in_a_stochastic_environment():
    env = Env(True)
    x, s = env.ordinal(0, 9, 5), env.ordinal(0, 2, 1)
    made = env.mean_if([x, x + 1], [env.switch_condition(s, 3)] * 2, [1, 2])
    assert made.is_deterministic() and made.get_value() == 5
    env.end()


def test_list_elements_of_a_term_subclass_are_terms(env):
    class Subterm(Term):
        pass

    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        env.sum([env.continuous(0, 1), Subterm()])
