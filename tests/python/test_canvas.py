import itertools
import math

import pytest

import zentrivox
from zentrivox import PyExp
from conftest import assert_ends_the_process

from test_env_tensors import SHAPES, flat_position, nested


def unpack(canvas, depth):
    return getattr(canvas, f"to_{depth}d")()


def values(nest):
    """The values of nested lists of terms, nested alike."""
    if isinstance(nest, list):
        return [values(inner) for inner in nest]
    return nest.get_value()


def flatten(nest):
    if isinstance(nest, list):
        return [x for inner in nest for x in flatten(inner)]
    return [nest]


def rounded(x):
    """Half away from zero."""
    return int(math.copysign(math.floor(abs(x) + 0.5), x))


def assigned(cells, shape, writes):
    """The flat cells after writing each (index tuple, value) at its flat
    position; a position outside the canvas writes nothing."""
    strides = [math.prod(shape[d + 1:]) for d in range(len(shape))]
    cells = list(cells)
    for index, value in writes:
        p = sum(rounded(i) * s for i, s in zip(index, strides))
        if 0 <= p < len(cells):
            cells[p] = value
    return cells


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: f"{len(s)}d")
@pytest.mark.parametrize("leaf", [lambda k: k * 3 - 4, lambda k: k * 0.5 - 1.0, lambda k: k % 2 == 0],
                         ids=["int", "float", "bool"])
def test_constant_canvases_unpack_and_index_every_element(env, shape, leaf):
    canvas = env.canvas(nested(shape, lambda p: leaf(flat_position(shape, p))))
    assert isinstance(canvas, zentrivox.Canvas)
    expected = nested(shape, lambda p: float(leaf(flat_position(shape, p))))
    assert values(unpack(canvas, len(shape))) == expected
    for position in itertools.product(*(range(e) for e in shape)):
        read = env.index([env.convert(p) for p in position], canvas)
        assert read.get_value() == float(leaf(flat_position(shape, position)))


@pytest.mark.parametrize("shape", SHAPES, ids=lambda s: f"{len(s)}d")
def test_canvases_of_terms_follow_their_terms(env, shape):
    count = math.prod(shape)
    variables = [env.ordinal(-100, 100, k) for k in range(count)]
    canvas = env.canvas(terms=nested(shape, lambda p: variables[flat_position(shape, p)] * 2))
    elements = unpack(canvas, len(shape))
    last = tuple(e - 1 for e in shape)
    corner = env.index([env.convert(i) for i in last], canvas)
    assert [x.get_value() for x in flatten(elements)] == [2.0 * k for k in range(count)]
    assert corner.get_value() == 2.0 * (count - 1)
    # Pushing every variable up moves every element term and the index read.
    env.maximize(env.sum(flatten(elements)), 1.0, 200.0 * count)
    assert [x.get_value() for x in flatten(elements)] == [200.0] * count
    assert corner.get_value() == 200.0


@pytest.mark.parametrize("depth, wrong", [(d, w) for d in range(1, 7) for w in (d - 1, d + 1) if 1 <= w <= 6])
def test_unpacking_to_another_number_of_dimensions_is_refused(env, depth, wrong):
    shape = (1,) * depth
    for canvas in [env.canvas(nested(shape, lambda p: 1)), env.canvas(terms=nested(shape, lambda p: env.convert(1)))]:
        with pytest.raises(PyExp) as info:
            unpack(canvas, wrong)
        assert str(info.value) == f"Called to_{wrong}d on Canvas that is not {wrong}-D!\n"


def test_empty_and_ragged_canvases(env):
    assert env.canvas([]).to_1d() == [] and env.canvas(terms=[]).to_1d() == []
    x = env.convert(1.0)
    for data in [[[1.0], [2.0, 3.0]], [[], [[1]]]]:
        with pytest.raises(PyExp, match="^Tensor creation requires the tensor to be an orthotope!\n$"):
            env.canvas(data)
    with pytest.raises(PyExp, match="^Tensor creation requires the tensor to be an orthotope!\n$"):
        env.canvas(terms=[[x], [x, x]])
    ended = zentrivox.Env()
    ended.end()
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        ended.index([zentrivox.Term()], env.canvas([1])).status_ok()


def test_slices_of_three_dimensional_canvases(env):
    shape = (2, 3, 4)
    data = nested(shape, lambda p: flat_position(shape, p))
    for canvas in [env.canvas(data), env.canvas(terms=nested(shape, lambda p: env.convert(data[p[0]][p[1]][p[2]])))]:
        assert values(canvas.slice([0], [1]).to_2d()) == [[float(x) for x in row] for row in data[1]]
        assert values(canvas.slice([2, 0], [3, 0]).to_1d()) == [float(data[0][j][3]) for j in range(3)]
        assert values(canvas.slice([1], [2]).slice([1], [1]).to_1d()) == [float(data[i][2][1]) for i in range(2)]
        assert values(canvas.slice([], []).to_3d()) == values(canvas.to_3d())
        cases = [(([0], [2]), "Tensor infeasible slice! Value out of bound\n"),
                 (([3], [0]), "Tensor infeasible slice! Index out of bound\n"),
                 (([-1], [0]), "Tensor infeasible slice! Index out of bound\n"),
                 (([0, 1], [0]), "Tensor infeasible slice! Vector sizes do not match\n"),
                 (([0, 1, 2, 3], [0]), "Tensor infeasible slice! Vector sizes do not match\n"),
                 (([0, 1, 2, 0], [0, 0, 0, 0]), "Tensor infeasible slice! Axis fixed twice\n")]
        for (axes, at), text in cases:
            with pytest.raises(PyExp) as info:
                canvas.slice(axes, at)
            assert str(info.value) == text


def test_a_slice_shares_the_elements_an_assignment_repoints(env):
    i = env.ordinal(0, 2)
    grid = env.assignment(env.canvas([[0, 0, 0], [0, 0, 0]]), [[env.convert(1), i]], [env.convert(9)])
    row = grid.slice([0], [1]).to_1d()
    env.maximize(row[2] * 10 + row[0], 1.0, 90)
    assert i.get_value() == 2 and values(row) == [0.0, 0.0, 9.0]


def test_index_rule_of_canvases(env):
    canvas = env.canvas(terms=[env.convert(10.0), env.convert(11.0), env.convert(12.0)])
    for index, expected in [(1.5, 12.0), (1.4, 11.0), (-1, 10.0), (3, 10.0), (2, 12.0), (float("nan"), 10.0)]:
        assert env.index([env.convert(index)], canvas).get_value() == expected


def test_assignments_at_decision_dependent_positions_follow_a_solve(env):
    # A 3 x 3 canvas; each assignment writes a value term at two variable
    # indices; positions are flat, so (0, 5) is cell 5 and (-1, 4) is cell 1,
    # and a flat position outside 0..8 writes nothing.
    rows, columns, weights = [], [], []
    chain = base = env.canvas([[float(3 * r + c) for c in range(3)] for r in range(3)])
    for k in range(4):
        rows.append(env.ordinal(-1, 3, k % 3))
        columns.append(env.ordinal(-1, 5, (2 * k) % 3))
        weights.append(env.continuous(-5.0, 5.0, k - 2.0))
        chain = env.assignment(chain, [[rows[-1], columns[-1]]], [weights[-1]])
    grid = chain.to_2d()
    probe = env.index([rows[0], columns[1]], chain)
    target = [[(r * 5 + c * 3) % 7 - 3.0 for c in range(3)] for r in range(3)]
    objective = env.sum([env.sqr(grid[r][c] - target[r][c]) for r in range(3) for c in range(3)]) + probe
    start = list(range(9))
    for seed, limit in [(1, 0.2), (2, 0.3), (3, 0.2)]:
        env.seed(seed)
        result = env.minimize(objective, limit)
        writes = [((r.get_value(), c.get_value()), w.get_value()) for r, c, w in zip(rows, columns, weights)]
        cells = assigned(start, (3, 3), writes)
        assert values(grid) == [cells[3 * r:3 * r + 3] for r in range(3)]
        probe_at = rounded(rows[0].get_value()) * 3 + rounded(columns[1].get_value())
        assert probe.get_value() == (cells[probe_at] if 0 <= probe_at < 9 else cells[0])
        expected = sum((cells[3 * r + c] - target[r][c]) ** 2 for r in range(3) for c in range(3))
        assert result == pytest.approx(expected + probe.get_value(), abs=1e-9)
    assert values(base.to_2d()) == [[float(3 * r + c) for c in range(3)] for r in range(3)]


def test_several_assignments_in_one_call_move_together(env):
    # A permutation keeps the positions distinct, so no two assignments meet.
    order = env.permutation(6).get_permutation_inverse()
    values_in = [env.convert(10.0 * (k + 1)) for k in range(3)]
    placed = env.assignment(env.canvas([0.5] * 6), [[order[k]] for k in range(3)], values_in)
    cells = placed.to_1d()
    reads = [env.index([order[k]], placed) for k in range(3)]
    score = env.sum([cells[p] * (p + 1) for p in range(6)])
    for seed in (4, 5):
        env.seed(seed)
        env.minimize(score, 0.2)
        where = [int(order[k].get_value()) for k in range(3)]
        expected = [0.5] * 6
        for k, p in enumerate(where):
            expected[p] = 10.0 * (k + 1)
        assert values(cells) == expected
        assert values(reads) == [10.0, 20.0, 30.0]
    assert [int(order[k].get_value()) for k in range(3)] == [2, 1, 0]


def test_assignment_into_a_canvas_of_terms_keeps_following_unheld_elements(env):
    x = env.continuous(0.0, 4.0, 1.0)
    y = env.continuous(0.0, 4.0, 2.0)
    at = env.ordinal(0, 1, 0)
    out = env.assignment(env.canvas(terms=[x, y]), [[at]], [env.convert(-1.0)]).to_1d()
    assert values(out) == [-1.0, 2.0]
    # Maximising needs `at` on 0 or 1 and the other element's variable at 4.
    result = env.maximize(out[0] + out[1], 1.0, 3.0)
    assert result == 3.0
    free = 1 - int(at.get_value())
    assert values(out)[free] == 4.0 and values(out)[1 - free] == -1.0


def test_assignment_errors(env):
    other = zentrivox.Env()
    line = env.canvas([1, 2, 3])
    i, j, v, w = env.convert(0), env.convert(1), env.convert(5), env.convert(6)
    cases = [
        (lambda: env.assignment(line, [[i]], [v, w]),
         "Assignment Error! number of indices must match number of values to be assigned!"),
        (lambda: env.assignment(line, [[i]], [zentrivox.Term()]),
         "Assignment Error! number of indices must match number of values to be assigned!"),
        (lambda: env.assignment(line, [[i, j]], [v]),
         "Assignment Error! Numbef of indexes does not match Canvas dimensionality!"),
        (lambda: env.assignment(other.canvas([1, 2]), [[i]], [v]),
         "Assignemnt constructor called on Canvas of Terms that do not share the same environment!\n"),
        (lambda: env.assignment(line, [[other.convert(0)]], [v]),
         "Assignemnt constructor called on terms that do not share the same environment!\n"),
        (lambda: env.assignment(line, [[i]], [other.convert(1)]),
         "Assignemnt constructor called on terms that do not share the same environment!\n"),
        (lambda: env.assignment(line, [[zentrivox.Term()]], [v]), "Term is empty!\n"),
        (lambda: env.assignment(line, [[i], [env.convert(0.4)]], [v, w]),
         "Assignment operator receives the same index twice!\n"),
        (lambda: env.index([i, j], line), "Indexing Error: Number of indices does not match tensor dimensionality!\n"),
        (lambda: env.index([i], env.canvas([])), "Indexing Error: Cannot index a tensor without elements!\n"),
        (lambda: env.index([i], env.canvas(terms=[])), "Indexing Error: Cannot index a tensor without elements!\n"),
        (lambda: env.index([zentrivox.Term()], line), "Index vector is compromised\n"),
        (lambda: env.index([other.convert(0)], line),
         "Index operator on terms that do not share the same environment!\n"),
        (lambda: env.index([i], other.canvas([1])),
         "Index operator on a canvas that does not share the same environment!\n"),
    ]
    for call, text in cases:
        with pytest.raises(PyExp) as info:
            call()
        assert str(info.value) == text
    with pytest.raises(TypeError):
        env.assignment(line, [[0]], [v])
    with pytest.raises(TypeError):
        env.assignment(canvas=line, indices=[[i]], values=[v])
    # Empty values are dropped; two empty lists make a plain copy.
    copy = env.assignment(line, [[i]], [zentrivox.Term(), v])
    assert values(copy.to_1d()) == [5.0, 2.0, 3.0]
    assert values(env.assignment(line, [], []).to_1d()) == [1.0, 2.0, 3.0]
    ended = zentrivox.Env()
    stale = ended.canvas([1])
    ended.end()
    for call in [lambda: stale.to_1d(), lambda: stale.slice([], []), lambda: env.index([i], stale),
                 lambda: env.assignment(stale, [[i]], [v])]:
        with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
            call()
    other.end()


def test_refused_assignment_leaves_the_model_as_it_was(env):
    x = env.ordinal(0, 2)
    line = env.canvas([1, 2, 3])
    with pytest.raises(PyExp):
        env.assignment(line, [[x], [env.convert(0)]], [env.convert(7), env.convert(8)])
    assert env.get_number_variables() == 1
    out = env.assignment(line, [[x]], [env.convert(7)]).to_1d()
    assert env.minimize(env.sum(out), 1.0, 10) == 10 and x.get_value() == 2


def test_stochastic_canvases_give_one_element_per_scenario_slot():
    env = zentrivox.Env(True)
    noise = env.normal(0.0, 1.0)
    fixed = env.convert(2.0)
    canvas = env.canvas(terms=[noise, fixed])
    first, second = canvas.to_1d()
    assert not first.is_deterministic() and not second.is_deterministic()
    assert first.get_values() == noise.get_values()
    assert second.get_values() == [2.0] * len(noise.get_values())
    at = env.ordinal(0, 1)
    read = env.index([at], canvas)
    assert read.get_values() == noise.get_values()
    # An index on the layer of a scenario aggregate reads a copy of the
    # canvas on that layer; the canvas and the reads made before keep working.
    plain = env.canvas(terms=[env.convert(5.0), env.convert(6.0), env.convert(7.0)])
    early = env.index([at], plain)
    late = env.index([env.aggregate_mean(noise * 0.0 + 1.0)], plain)
    env.evaluate()
    assert (early.get_value(), late.get_value()) == (5.0, 6.0)
    assigned_canvas = env.assignment(canvas, [[at]], [env.convert(9.0)])
    picked = env.aggregate_mean(env.index([env.convert(1)], assigned_canvas))
    env.maximize(picked, 0.5, 9.0)
    assert at.get_value() == 1 and picked.get_value() == 9.0
    env.end()


@pytest.mark.parametrize("call, text", [
    ("env.canvas([x, zentrivox.Term()])", "Canvas contains Terms with no implementation!\n"),
    ("env.canvas(terms=[[x, foreign], [zentrivox.Term(), x]])",
     "Canvas has terms that do not share the same environment!\n"),
])
def test_bad_canvas_elements_end_the_process(call, text):
    assert_ends_the_process(call, text)