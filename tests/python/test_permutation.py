import itertools

import pytest

import zentrivox
from zentrivox import PyExp
from structure_reports import reported_snapshots


def values(terms):
    return [t.get_value() for t in terms]


def test_initial_order_fills_positions_and_elements(env):
    p = env.permutation([2, 0, 1])
    assert values(p.get_permutation()) == [2, 0, 1]
    assert values(p.get_permutation_inverse()) == [1, 2, 0]
    assert [p.get_permutation(i).get_value() for i in range(3)] == [2, 0, 1]
    assert [p.get_permutation_inverse(i).get_value() for i in range(3)] == [1, 2, 0]
    assert env.get_number_variables() == 3
    q = env.permutation(numberOfPositions=4)
    assert values(q.get_variables()) == [0, 1, 2, 3]
    assert values(q.get_permutation_inverse()) == [0, 1, 2, 3]


def test_accessors_return_the_stored_terms(env):
    p = env.permutation(4)
    first, second = p.get_permutation(), p.get_permutation()
    assert first[0] is not second[0]
    # The same term: a difference of the two is structurally zero after any move.
    x = first[2] - second[2]
    env.minimize(p.get_permutation(2), 0.05, 0)
    assert x.get_value() == 0
    assert p.get_permutation(2).get_value() == 0
    assert env.get_number_variables() == 4


@pytest.mark.parametrize("make, size, variables", [
    (lambda env: env.permutation(1), 1, 0),
    (lambda env: env.permutation([0]), 1, 0),
    (lambda env: env.permutation(0), 0, 0),
    (lambda env: env.permutation(-3), 0, 0),
    (lambda env: env.permutation([]), 0, 0),
])
def test_small_permutations(env, make, size, variables):
    p = make(env)
    assert values(p.get_permutation()) == [0] * size
    assert values(p.get_permutation_inverse()) == [0] * size
    assert p.get_variables() == []
    assert env.get_number_variables() == variables


@pytest.mark.parametrize("init, text", [
    ([0, 0, 1], "Permutation initialization fails!\nInitialization does nor define a permutation\n"),
    ([0, 3, 3], "Permutation initialization fails!\nAll values must be between 0 and n-1\n"),
    ([-1, 0], "Permutation initialization fails!\nAll values must be between 0 and n-1\n"),
    ([1], "Permutation initialization fails!\nAll values must be between 0 and n-1\n"),
])
def test_refused_orders_build_nothing(env, init, text):
    with pytest.raises(PyExp) as info:
        env.permutation(init)
    assert str(info.value) == text
    assert env.get_number_variables() == 0
    env.permutation(3)
    assert env.get_number_variables() == 3


@pytest.mark.parametrize("call", [
    lambda env: env.permutation(2**31),
    lambda env: env.permutation(3.0),
    lambda env: env.permutation([0, 1.0]),
    lambda env: env.permutation("01"),
    lambda env: env.permutation(size=3),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env)


@pytest.mark.parametrize("index", [-1, 3])
def test_indices_outside_the_lists_are_refused(env, index):
    p = env.permutation(3)
    for accessor in (p.get_permutation, p.get_permutation_inverse, p.get_variable):
        with pytest.raises(PyExp, match="Index out of range"):
            accessor(index)
    with pytest.raises(PyExp, match="Index out of range"):
        env.permutation(1).get_variable(0)


def test_handles_of_an_ended_environment_are_refused():
    env = zentrivox.Env()
    p = env.permutation(3)
    env.end()
    with pytest.raises(PyExp, match="Environment has been ended"):
        p.get_permutation()
    with pytest.raises(TypeError, match="No constructor defined"):
        zentrivox.Permutation()


def weighted_sequence_cost(env, order, weights):
    """sum_k weights[k] * (element at position k): minimal when the heaviest
    weights meet the smallest elements."""
    return sum((w * t for w, t in zip(weights, order)), env.convert(0))


@pytest.mark.parametrize("stochastic", [False, True])
def test_the_search_keeps_a_permutation_during_and_after_a_solve(stochastic):
    env = zentrivox.Env(stochastic)
    n = 7
    p = env.permutation(n)
    order = p.get_permutation()
    inverse = p.get_permutation_inverse()
    weights = [3, 9, 1, 7, 5, 2, 8]
    cost = weighted_sequence_cost(env, order, weights)
    names = [f"o{k}" for k in range(n)] + [f"i{k}" for k in range(n)]
    snapshots = reported_snapshots(env, lambda: env.minimize(cost, 0.3), order + inverse, names)
    assert snapshots
    for snap in snapshots:
        positions = [int(snap[f"o{k}"]) for k in range(n)]
        assert sorted(positions) == list(range(n))
        assert all(int(snap[f"i{positions[k]}"]) == k for k in range(n))
    final = [int(v) for v in values(order)]
    assert sorted(final) == list(range(n))
    assert [int(v) for v in values(inverse)] == [final.index(e) for e in range(n)]
    best = min(sum(w * e for w, e in zip(weights, perm)) for perm in itertools.permutations(range(n)))
    assert cost.get_value() == best
    env.end()



@pytest.mark.parametrize("name, first, second", [
    ("partition", "init: list[int]", "numberOfItems: int) -> zentrivox.Partition"),
    ("packing", "init: list[int]", "numberOfItems: int) -> zentrivox.Partition"),
    ("permutation", "numberOfPositions: int", "init: list[int]"),
    ("convex_combination", "size: int", "init: list[float]"),
])
def test_overloads_are_tried_in_registration_order(name, first, second):
    doc = getattr(zentrivox.Env, name).__doc__
    one, two = doc.index("1. " + name), doc.index("2. " + name)
    assert one < doc.index(first, one) < two < doc.index(second, two)
