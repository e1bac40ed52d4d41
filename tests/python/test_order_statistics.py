import pytest

import zentrivox


@pytest.fixture
def env():
    environment = zentrivox.Env(False)
    yield environment
    environment.end()


@pytest.mark.parametrize(
    "index, largest, value, position",
    [(0, False, 1, 2), (0, True, 7, 1), (1, False, 5, 0), (9, False, 7, 1), (-3, True, 7, 1), (2, True, 5, 0)],
)
def test_integer_index_selects_the_place_and_its_position(env, index, largest, value, position):
    terms = [env.continuous(0, 10, v) for v in (5, 7, 1, 6)]
    method = env.ith_largest_value if largest else env.ith_smallest_value
    v, p = method(index, terms)
    assert (v.get_value(), p.get_value()) == (value, position)


@pytest.mark.parametrize("index, value", [(1.5, 6), (-0.4, 1), (2.49, 6), (2.5, 7)])
def test_term_index_is_rounded_half_away_from_zero(env, index, value):
    terms = [env.continuous(0, 10, v) for v in (5, 7, 1, 6)]
    v, _ = env.ith_smallest_value(env.continuous(-1, 5, index), terms)
    assert v.get_value() == value


def test_order_statistic_follows_the_variables_during_a_search(env):
    xs = [env.continuous(0, 10, 9.0) for _ in range(5)]
    second, position = env.ith_smallest_value(1, xs)
    env.enforce_geq(xs[0] + xs[1] + xs[2] + xs[3] + xs[4], 20)
    env.minimize(second, 0.3)
    values = [x.get_value() for x in xs]
    assert second.get_value() == pytest.approx(sorted(values)[1])
    assert values[int(position.get_value())] == second.get_value()
    assert second.get_value() < 1e-3


def test_an_empty_list_is_refused(env):
    for call in (lambda: env.ith_smallest_value(0, []), lambda: env.ith_largest_value(env.continuous(0, 1, 0), [])):
        with pytest.raises(zentrivox.PyExp, match="empty list"):
            call()


@pytest.mark.parametrize("make_index, largest, value", [
    (lambda env: 1, True, 6),
    (lambda env: env.convert(1), False, 5),
    (lambda env: 2, False, 6),
])
def test_index_and_terms_are_keywords(env, make_index, largest, value):
    terms = [env.continuous(0, 10, v) for v in (5, 7, 1, 6)]
    method = env.ith_largest_value if largest else env.ith_smallest_value
    v, _ = method(index=make_index(env), terms=terms)
    assert v.get_value() == value
    with pytest.raises(TypeError):
        method(position=1, terms=terms)
