import itertools
import math

import pytest

import zentrivox
from conftest import assert_ends_the_process, is_integer_kind
from zentrivox import PyExp

ORTHOTOPE = "^Tensor creation requires the tensor to be an orthotope!\n$"


def nested(shape, leaf):
    """Lists nested as the shape, element at position p being leaf(p)."""
    def build(prefix):
        if len(prefix) == len(shape):
            return leaf(prefix)
        return [build(prefix + (i,)) for i in range(shape[len(prefix)])]
    return build(())


def flat_position(shape, position):
    offset = 0
    for extent, p in zip(shape, position):
        offset = offset * extent + p
    return offset


SHAPES = [(4,), (2, 3), (2, 1, 3), (2, 2, 1, 2), (1, 2, 2, 1, 2), (2, 1, 2, 1, 1, 2)]

LEAVES = {
    "int": (lambda k: k * 7 - 5, lambda k: k * 7 - 5),
    "float": (lambda k: k * 0.25 - 1.0, lambda k: k * 0.25 - 1.0),
    "bool": (lambda k: k % 3 == 0, lambda k: float(k % 3 == 0)),
    "data_bool": (lambda k: None if k % 2 else True, lambda k: float(not k % 2)),
}


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: f"{len(s)}d")
@pytest.mark.parametrize("kind", sorted(LEAVES))
def test_constant_tensors_of_every_depth_read_every_element(env, shape, kind):
    make, expect = LEAVES[kind]
    tensor = env.tensor(nested(shape, lambda p: make(flat_position(shape, p))))
    assert isinstance(tensor, zentrivox.Tensor)
    for position in itertools.product(*(range(e) for e in shape)):
        read = env.index([env.convert(p) for p in position], tensor)
        assert read.get_value() == expect(flat_position(shape, position))


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: f"{len(s)}d")
def test_tensors_of_terms_of_every_depth_follow_their_elements(env, shape):
    count = math.prod(shape)
    variables = [env.ordinal(-100, 100, k) for k in range(count)]
    tensor = env.tensor(terms=nested(shape, lambda p: variables[flat_position(shape, p)]))
    last = tuple(e - 1 for e in shape)
    reads = {p: env.index([env.convert(i) for i in p], tensor) for p in [(0,) * len(shape), last]}
    assert {p: t.get_value() for p, t in reads.items()} == {(0,) * len(shape): 0.0, last: count - 1.0}
    # Minimising the last element moves it to its lower bound; the index term follows.
    assert env.minimize(reads[last], 2.0, -100) == -100
    assert variables[-1].get_value() == reads[last].get_value() == -100


def test_integer_elements_keep_their_kind(env):
    i = env.convert(1)
    assert is_integer_kind(env.index([i], env.tensor([5, 6])))
    assert not is_integer_kind(env.index([i], env.tensor([5.0, 6.0])))
    assert is_integer_kind(env.index([i], env.tensor(terms=[env.convert(5), env.convert(6)])))


@pytest.mark.parametrize("data, expected", [
    ([1.5, 2], [1.5, 2.0]),
    ([True, False], [1.0, 0.0]),
    ([None, True], [0.0, 1.0]),
    ([2**63], [float(2**63)]),
    ((1, 2, 3), [1.0, 2.0, 3.0]),
    (range(3), [0.0, 1.0, 2.0]),
])
def test_python_values_reach_the_documented_form(env, data, expected):
    tensor = env.tensor(data)
    assert [env.index([env.convert(i)], tensor).get_value() for i in range(len(expected))] == expected


@pytest.mark.parametrize("make", [
    lambda env, x: env.tensor("abc"),
    lambda env, x: env.tensor({1, 2}),
    lambda env, x: env.tensor(k for k in range(2)),
    lambda env, x: env.tensor([1, [2]]),
    lambda env, x: env.tensor([[[[[[[1]]]]]]]),
    lambda env, x: env.tensor([x, 1]),
    lambda env, x: env.tensor([x, None]),
    lambda env, x: env.tensor([10**400]),
    lambda env, x: env.tensor(data=[x]),
    lambda env, x: env.tensor(terms=[1, 2]),
    lambda env, x: zentrivox.Tensor(),
    lambda env, x: env.index(indices=[x], tensor=env.tensor([1])),
    lambda env, x: env.index([0], env.tensor([1])),
])
def test_arguments_without_a_form_raise_type_error(env, make):
    with pytest.raises(TypeError):
        make(env, env.convert(1.0))


def test_lists_that_are_not_rectangular_are_refused(env):
    x, y, z = (env.convert(float(k)) for k in range(3))
    for data in ([[1, 2], [3]], [[1.0], [2.0, 3.0]], [[], [[1]]], [[[1, 2], [3, 4]], [[1, 2], [3]]]):
        with pytest.raises(PyExp, match=ORTHOTOPE):
            env.tensor(data)
    with pytest.raises(PyExp, match=ORTHOTOPE):
        env.tensor([[x], [y, z]])


def test_index_rule_rounds_and_clamps(env):
    tensor = env.tensor([10, 11, 12, 13, 14])
    cases = [(1.5, 12, True), (2.5, 13, True), (2.49, 12, True), (-0.4, 10, True), (-1.5, 10, True),
             (4, 14, True), (5, 10, True), (-1, 10, True), (1e300, 10, True), (float("nan"), 10, True)]
    for value, expected, ok in cases:
        read = env.index([env.convert(value)], tensor)
        assert (read.get_value(), read.status_ok()) == (expected, ok), value
    # An undefined index reads position 0 and marks the result.
    undefined = env.index([env.convert(3.0) / env.convert(0.0)], tensor)
    assert not undefined.status_ok()
    # A boolean index term: true is position 1.
    x = env.convert(4)
    assert env.index([x > 3], env.tensor([20, 30])).get_value() == 30
    assert env.index([x < 3], env.tensor([20, 30])).get_value() == 20


def test_decision_dependent_indices_follow_a_solve(env):
    costs = [[4, 9, 2], [7, 1, 8], [3, 6, 5]]
    row = env.ordinal(0, 2)
    column = env.continuous(0, 2)  # a real index, rounded
    flag = row > 0  # a boolean index
    cost = env.index([row, column], env.tensor(costs))
    bonus = env.index([flag], env.tensor([0.5, 0.0]))
    target = cost + bonus
    result = env.minimize(target, 2.0, 1.0)
    r, c = int(row.get_value()), round(column.get_value())
    assert cost.get_value() == costs[r][c]
    assert bonus.get_value() == (0.0 if r > 0 else 0.5)
    assert result == target.get_value() == 1.0
    assert (r, c) == (1, 1)


def test_index_errors(env):
    other = zentrivox.Env()
    grid = env.tensor([[1, 2], [3, 4]])
    i = env.convert(0)
    cases = [
        (lambda: env.index([i, zentrivox.Term()], grid), "Index vector is compromised\n"),
        (lambda: env.index([i, other.convert(1)], grid),
         "Index operator on terms that do not share the same environment!\n"),
        (lambda: env.index([i], grid), "Indexing Error: Number of indices does not match tensor dimensionality!\n"),
        (lambda: env.index([i, i, i], grid),
         "Indexing Error: Number of indices does not match tensor dimensionality!\n"),
        (lambda: env.index([i], env.tensor([])), "Indexing Error: Cannot index a tensor without elements!\n"),
        (lambda: env.index([i], env.tensor([[]])), "Indexing Error: Number of indices does not match tensor dimensionality!\n"),
        (lambda: env.index([i, i], env.tensor([[]])), "Indexing Error: Cannot index a tensor without elements!\n"),
        (lambda: env.index([i], env.tensor(terms=[])), "Indexing Error: Cannot index a tensor without elements!\n"),
        (lambda: env.index([i], other.tensor([1])),
         "Index operator on a tensor that does not share the same environment!\n"),
    ]
    for call, text in cases:
        with pytest.raises(PyExp) as info:
            call()
        assert str(info.value) == text
    ended = zentrivox.Env()
    stale = ended.tensor([1])
    ended.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.index([i], stale)
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        ended.tensor([1])
    # After end, index returns the empty term without examining its arguments.
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        ended.index([zentrivox.Term()], stale).status_ok()
    other.end()


def test_refused_index_leaves_the_model_as_it_was(env):
    x = env.ordinal(0, 3)
    grid = env.tensor([[1, 2], [3, 4]])
    with pytest.raises(PyExp):
        env.index([x], grid)
    assert env.get_number_variables() == 1
    read = env.index([x, x], grid)
    assert env.minimize(read, 2.0, 1) == read.get_value() == 1


def test_stochastic_environment_builds_and_solves_with_tensors():
    env = zentrivox.Env(True)
    choice = env.ordinal(0, 2)
    picked = env.index([choice], env.tensor(terms=[env.convert(4.0), choice * 10.0, env.convert(15.0)]))
    other = env.index([choice], env.tensor([3, 2, 1]))
    assert picked.is_deterministic() and other.is_deterministic()
    assert env.maximize(picked + other, 2.0, 16.0) == 16.0
    assert choice.get_value() == 2
    env.end()


@pytest.mark.parametrize("call, text", [
    ("env.tensor([x, zentrivox.Term()])", "Tensor contains Terms with no implementation!\n"),
    ("env.tensor(terms=[[x, x, x], [x, x, zentrivox.Term(), foreign]])",
     "Tensor contains Terms with no implementation!\n"),
    ("env.tensor([[x, foreign], [zentrivox.Term(), x]])", "Tensor has terms that do not share the same environment!\n"),
    ("env.tensor([[x, zentrivox.Term()], [x]])", "Tensor contains Terms with no implementation!\n"),
])
def test_bad_tensor_elements_end_the_process(call, text):
    assert_ends_the_process(call, text)