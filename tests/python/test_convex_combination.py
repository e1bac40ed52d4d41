import math

import pytest

import zentrivox
from zentrivox import PyExp
from structure_reports import reported_snapshots


def values(terms):
    return [t.get_value() for t in terms]


@pytest.mark.parametrize("init, weights, variables", [
    ([1], [1], 0),
    ([0.25, 0.75], [0.25, 0.75], 1),
    ([1, 0], [1, 0], 1),
    ([0.5, 0.4995], [0.5, 0.5], 1),
    ([0.5, 0.5, 0.000001], [0.5, 0.5, 0], 3),
    ([0.2, 0.3, 0.5], [0.2, 0.3, 0.5], 3),
    ((0.0, 0.0, 1.0, 0.0), [0, 0, 1, 0], 4),
])
def test_initial_weights(env, init, weights, variables):
    c = env.convex_combination(init)
    assert values(c.get_combination()) == pytest.approx(weights, abs=1e-12)
    assert [c.get_combination(i).get_value() for i in range(len(init))] == pytest.approx(weights, abs=1e-12)
    assert len(c.get_variables()) == variables == env.get_number_variables()


def test_size_forms(env):
    one = env.convex_combination(1)
    assert values(one.get_combination()) == [1] and one.get_variables() == []
    two = env.convex_combination(size=2)
    x = two.get_variable(0)
    assert values(two.get_combination()) == pytest.approx([x.get_value(), 1 - x.get_value()])
    five = env.convex_combination(5)
    w = values(five.get_combination())
    assert all(v >= 0 for v in w) and math.isclose(sum(w), 1)
    assert len(five.get_variables()) == 5


def test_accessors_return_the_stored_terms(env):
    c = env.convex_combination(3)
    a, b = c.get_combination(), c.get_combination()
    diff = a[0] - b[0]
    env.maximize(a[0], 0.05, 1)
    assert diff.get_value() == 0 and b[0].get_value() == pytest.approx(1)


@pytest.mark.parametrize("init, text, printed", [
    ([1.2, -0.2], "Initialization of convex combination fails as initialization vector contains values outisde of "
                  "[0,1]!\n", "convex init val -> 1.2\n"),
    ([0.5, float("nan")], "Initialization of convex combination fails as initialization vector contains values "
                          "outisde of [0,1]!\n", "convex init val -> nan\n"),
    ([0.5, 0.49], "Initialization of convex combination fails as initialization vector does not sum to 1!\n",
     "convex init sum -> 0.99\n"),
    ([], "Initialization of convex combination fails as initialization vector does not sum to 1!\n",
     "convex init sum -> 0\n"),
])
def test_refused_weights_build_nothing(env, capfd, init, text, printed):
    with pytest.raises(PyExp) as info:
        env.convex_combination(init)
    assert str(info.value) == text
    assert capfd.readouterr().out == printed
    assert env.get_number_variables() == 0


@pytest.mark.parametrize("size", [0, -2])
def test_sizes_below_one_are_refused(env, size):
    with pytest.raises(PyExp, match="size is below 1"):
        env.convex_combination(size)
    assert env.get_number_variables() == 0


@pytest.mark.parametrize("call", [
    lambda env: env.convex_combination(2.0),
    lambda env: env.convex_combination(["a"]),
    lambda env: env.convex_combination(2**31),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env)


def test_indices_and_ended_environments():
    env = zentrivox.Env()
    c = env.convex_combination(3)
    for accessor in (c.get_combination, c.get_variable):
        with pytest.raises(PyExp, match="Index out of range"):
            accessor(3)
    env.end()
    with pytest.raises(PyExp, match="Environment has been ended"):
        c.get_combination()


@pytest.mark.parametrize("stochastic", [False, True])
def test_weights_stay_a_convex_combination_during_and_after_a_solve(stochastic):
    """Fitting a mixture of four points to a target: every report has
    non-negative weights summing to 1."""
    env = zentrivox.Env(stochastic)
    c = env.convex_combination(4)
    w = c.get_combination()
    points = [(0.0, 0.0), (4.0, 0.0), (0.0, 4.0), (4.0, 4.0)]
    px = sum((wi * p[0] for wi, p in zip(w, points)), env.convert(0.0))
    py = sum((wi * p[1] for wi, p in zip(w, points)), env.convert(0.0))
    miss = env.sqr(px - 1.0) + env.sqr(py - 3.0)
    names = [f"w{i}" for i in range(4)]
    snapshots = reported_snapshots(env, lambda: env.minimize(miss, 0.3), w, names)
    assert snapshots
    for snap in snapshots:
        ws = [snap[n] for n in names]
        assert all(v >= 0 for v in ws)
        assert sum(ws) == pytest.approx(1, abs=1e-5)
    final = values(w)
    assert all(v >= 0 for v in final) and math.isclose(sum(final), 1)
    assert miss.get_value() < 1e-3
    env.end()
