import math

import pytest

import zentrivox
from zentrivox import PyExp
from structure_reports import reported_snapshots


def values(terms):
    return [t.get_value() for t in terms]


def python_round(x):
    """Halves away from zero, as the integer sorting rounds its keys."""
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def sort_key(x):
    """NaN sorts before every number."""
    return (not math.isnan(x), x if not math.isnan(x) else 0)


def expected(kind, xs, top=None, maximize=False):
    """Sorted values, permutation and inverse a Python sort gives: NaN keys
    first, equal keys in input order, except equal negative integer keys,
    which the integer sorting leaves in descending input order."""
    keys = [python_round(x) for x in xs] if kind == "int" else list(xs)
    if kind == "int":
        order = sorted(range(len(xs)), key=lambda i: (sort_key(keys[i]), i if keys[i] >= 0 else -i))
    else:
        order = sorted(range(len(xs)), key=lambda i: sort_key(keys[i]))
    if maximize:
        order = sorted(range(len(xs)), key=lambda i: sort_key(keys[i]), reverse=True)
    if top is not None:
        order = order[:top]
    inverse = {i: j for j, i in enumerate(order)}
    return [keys[i] for i in order], order, inverse


def assert_index_forms_agree(sorting, n):
    """The index accessors read the outputs the list accessors read, and the
    inverse permutation inverts the permutation."""
    got = values(sorting.get())
    perm = [int(v) for v in values(sorting.get_permutation())]
    inv = [int(v) for v in values(sorting.get_permutation_inverse())]
    assert sorted(perm) == list(range(n))
    for j in range(n):
        assert inv[perm[j]] == j
        assert sorting.get(j).get_value() == got[j]
        assert sorting.get_original_position(j).get_value() == perm[j]
        assert sorting.get_position(perm[j]).get_value() == j


@pytest.mark.parametrize("kind, xs", [
    ("int", [3, -1, 2.6]),
    ("int", [-2, -2]),
    ("int", [2.5, -2.5, 2.4, -2.6, 0]),
    ("float", [3.5, -1.25, 3.5, 0.0, 7, -1.25]),
    ("float", [float(v) for v in range(20, 0, -1)]),
])
def test_sortings_of_constants(env, kind, xs):
    terms = [env.convert(x) for x in xs]
    sorting = (env.int_sorting if kind == "int" else env.float_sorting)(terms)
    keys, order, _ = expected(kind, xs)
    assert values(sorting.get()) == keys
    assert [int(v) for v in values(sorting.get_permutation())] == order
    assert_index_forms_agree(sorting, len(xs))


def test_equal_negative_integer_keys_come_in_descending_input_order(env):
    sorting = env.int_sorting([env.convert(-2), env.convert(-2)])
    assert values(sorting.get_permutation()) == [1, 0]


@pytest.mark.parametrize("make", [
    lambda env, ts: env.float_sorting(ts),
    lambda env, ts: env.int_sorting(ts),
    lambda env, ts: env.partial_sorting(ts, 2, False),
])
def test_nan_keys_sort_first(env, make):
    sorting = make(env, [env.convert(2.0), env.convert(float("nan")), env.convert(-3.0)])
    assert [int(v) for v in values(sorting.get_permutation())][:2] == [1, 2]
    assert math.isnan(sorting.get(0).get_value()) or sorting.get(0).get_value() < -1e18
    assert env.partial_sorting([env.convert(float("nan")), env.convert(1.0)], 1, True).get(0).get_value() == 1.0


@pytest.mark.parametrize("top, maximize", [(2, False), (2, True), (1, False), (4, True), (9, False)])
def test_partial_sorting_puts_the_extremes_first(env, top, maximize):
    xs = [5, 1, 4, 2]
    sorting = env.partial_sorting([env.convert(x) for x in xs], top, maximize)
    keys, order, _ = expected("float", xs, min(top, len(xs)), maximize)
    assert values(sorting.get())[:len(keys)] == keys
    assert [int(v) for v in values(sorting.get_permutation())][:len(keys)] == order
    assert sorted(int(v) for v in values(sorting.get_permutation())) == [0, 1, 2, 3]
    assert len(sorting.get()) == 4


def test_accessors_make_new_handles_of_the_same_outputs(env):
    x = env.continuous(0, 10, 3)
    sorting = env.float_sorting([x, env.convert(5.0)])
    a, b = sorting.get(), sorting.get()
    assert a[0] is not b[0]
    env.maximize(x, 0.05, 10)
    assert values(a) == values(b) == [5.0, 10.0]


@pytest.mark.parametrize("call, text", [
    (lambda env, xs: env.partial_sorting(xs, 0, True), "must be at least 1"),
    (lambda env, xs: env.float_sorting(xs + [zentrivox.Term()]), "Term is empty!\n"),
    (lambda env, xs: env.int_sorting(xs).get(2), "outside its inputs"),
    (lambda env, xs: env.int_sorting(xs).get_position(-1), "outside its inputs"),
    (lambda env, xs: env.int_sorting(xs).get_original_position(5), "outside its inputs"),
])
def test_refusals(env, call, text):
    xs = [env.continuous(0, 1), env.continuous(0, 1)]
    with pytest.raises(PyExp, match=text.replace("!\n", "")):
        call(env, xs)


def test_terms_of_another_environment_are_refused(env):
    other = zentrivox.Env()
    with pytest.raises(PyExp, match="another environment"):
        env.int_sorting([other.continuous(0, 1)])
    other.end()


@pytest.mark.parametrize("call", [
    lambda env, xs: env.int_sorting(terms=xs),
    lambda env, xs: env.partial_sorting(xs, 2.0, True),
    lambda env, xs: env.float_sorting([1.0, 2.0]),
    lambda env, xs: env.partial_sorting(xs, 2**31, True),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, [env.continuous(0, 1), env.continuous(0, 1)])


def test_forms_python_reaches(env):
    xs = [env.convert(3), env.convert(1), env.convert(2)]
    assert values(env.int_sorting(tuple(xs)).get()) == [1, 2, 3]
    assert values(env.partial_sorting(xs, True, False).get())[0] == 1
    assert values(env.partial_sorting(terms=xs, topNumber=2, maximize=1).get())[:2] == [3, 2]
    assert env.int_sorting([]).get() == []


@pytest.mark.parametrize("kind, top", [("int", None), ("float", None), ("partial", 3), ("partial_max", 2)])
def test_sortings_follow_the_variables_through_a_solve(kind, top):
    """Nine variables with ties: every report and the final state sort like
    Python sorts the values reported."""
    env = zentrivox.Env()
    xs = [env.categorical(0, 4) if kind == "int" else env.continuous(0, 4) for _ in range(9)]
    if kind == "int":
        sorting = env.int_sorting(xs)
    elif kind == "float":
        sorting = env.float_sorting(xs)
    else:
        sorting = env.partial_sorting(xs, top, kind == "partial_max")
    sorted_values = sorting.get()
    perm = sorting.get_permutation()
    # Wants the values spread out and in a prescribed spread of ties.
    target = [0, 0, 1, 1, 2, 2, 3, 3, 4]
    miss = sum((env.abs(s - t) for s, t in zip(env.int_sorting(xs).get(), target)), env.convert(0))
    names = [f"x{i}" for i in range(9)] + [f"s{j}" for j in range(9)] + [f"p{j}" for j in range(9)]
    snapshots = reported_snapshots(env, lambda: env.minimize(miss, 0.3), xs + sorted_values + perm, names)
    assert snapshots
    maximize = kind == "partial_max"
    check_kind = "int" if kind == "int" else "float"
    for snap in snapshots + [None]:
        if snap is None:
            current = values(xs)
            got, p = values(sorted_values), [int(v) for v in values(perm)]
        else:
            current = [snap[f"x{i}"] for i in range(9)]
            got, p = [snap[f"s{j}"] for j in range(9)], [int(snap[f"p{j}"]) for j in range(9)]
        keys, _, _ = expected(check_kind, current, top, maximize)
        assert got[:len(keys)] == pytest.approx(keys, abs=1e-6)
        assert sorted(p) == list(range(9))
        assert [python_round(current[p[j]]) if check_kind == "int" else current[p[j]]
                for j in range(len(keys))] == pytest.approx(keys, abs=1e-6)
    env.end()
