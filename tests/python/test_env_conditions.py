import pytest

from zentrivox import Env, IntervalCondition, PyExp, SwitchCondition, Term
from conftest import assert_ends_the_process

TOO_LARGE = ("Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for "
             "that condition!\n")


def drive(env, terms_and_targets):
    """Solves until every term sits on its target; the indicators built
    before follow the moves of the search."""
    distance = sum((env.abs(term - target) for term, target in terms_and_targets), env.convert(0))
    assert env.minimize(distance, 1.0, 0) == 0


# Switch conditions whose terms lead the factory to each of its four classes:
# the decision variable, the selector made from it, the matches (a count or a
# list), the value of each match and the variable's targets. A selector
# computed from the variable leaves only the class that compares any values.
SWITCH_MODELS = {
    "constant": (lambda env: env.ordinal(0, 5), lambda x: x, lambda env: 6, [0, 1, 2, 3, 4, 5], [3, 0, 5, 3]),
    "mapped": (lambda env: env.ordinal(0, 5), lambda x: x, lambda env: [env.convert(3), env.convert(1)], [3, 1],
               [3, 1, 0, 3]),
    "integer": (lambda env: env.ordinal(0, 20000), lambda x: x,
                lambda env: [env.convert(-1), env.convert(20000), env.convert(3), env.convert(3)],
                [-1, 20000, 3, 3], [3, 20000, 7, 0]),
    "full": (lambda env: env.ordinal(-4, 10), lambda x: x * 0.5,
             lambda env: [env.convert(2.5), env.convert(1), env.convert(-1.5)], [2.5, 1, -1.5], [5, 2, -3, 9, 5]),
}


@pytest.mark.parametrize("stochastic", [False, True], ids=["plain", "stochastic"])
@pytest.mark.parametrize("kind", SWITCH_MODELS)
def test_switch_condition_indicators_follow_the_selector(kind, stochastic):
    env = Env(stochastic)
    make_variable, make_selector, make_matches, match_values, targets = SWITCH_MODELS[kind]
    x = make_variable(env)
    selector = make_selector(x)
    condition = env.switch_condition(selector, make_matches(env))
    assert type(condition) is SwitchCondition
    flags = [env.bool(condition, k) for k in range(len(match_values))]
    keyword = env.bool(switchCondition=condition, index=0)
    for target in targets:
        drive(env, [(x, target)])
        assert [f.get_value() for f in flags] == [float(v == selector.get_value()) for v in match_values]
        assert keyword.get_value() == flags[0].get_value()
    env.end()


def test_switch_condition_over_moving_matches(env):
    x, y, z = env.ordinal(0, 3), env.ordinal(0, 3), env.ordinal(0, 3)
    condition = env.switch_condition(condition=x, matches=[y, z])
    flags = [env.bool(condition, 0), env.bool(condition, 1)]
    for targets in ([2, 2, 1], [2, 0, 2], [3, 3, 3], [0, 1, 2]):
        drive(env, list(zip([x, y, z], targets)))
        assert [f.get_value() for f in flags] == [float(targets[0] == t) for t in targets[1:]]


def test_switch_condition_of_a_count_equals_integer_matches(env):
    x = env.ordinal(0, 4)
    counted = env.switch_condition(x, match_index=3)
    listed = env.switch_condition(x, [env.convert(0), env.convert(1), env.convert(2)])
    for target in (2, 4, 0):
        drive(env, [(x, target)])
        for k in range(3):
            assert env.bool(counted, k).get_value() == env.bool(listed, k).get_value() == float(k == target)


INTERVALS = [(2, 3), (2.5, 6), (7, 7), (0, 10), (3, 2), (float("nan"), 10)]


def test_interval_condition_indicators_follow_the_term(env):
    x = env.ordinal(0, 20)
    term = x * 0.5
    condition = env.interval_condition(term)
    assert type(condition) is IntervalCondition
    flags = [env.bool(condition, low, high) for low, high in INTERVALS]
    late = None
    for target in (9, 11, 20, 14, 19, 0, 5):
        drive(env, [(x, target)])
        value = term.get_value()
        assert [f.get_value() for f in flags] == [float(low <= value <= high) for low, high in INTERVALS]
        if late is None:
            # A row added after the condition has been evaluated joins the others.
            late = env.bool(intervalCondition=condition, low=4, high=8)
        assert late.get_value() == float(4 <= value <= 8)


def test_indicators_on_a_selector_moved_by_the_search_for_them(env):
    # The search sees the indicators in its objective: the best x is the one
    # case worth 5 that also lies in the interval.
    x = env.ordinal(0, 9)
    cases = env.switch_condition(x, 10)
    window = env.interval_condition(x)
    worth = sum((env.bool(cases, k) * v for k, v in [(2, 5), (6, 5), (7, 3)]), env.convert(0))
    best = env.maximize(worth + env.bool(window, 5.5, 9) * 2, 1.0, 7)
    assert best == 7 and x.get_value() == 6


@pytest.mark.parametrize("index", [3, 4, -1, -5])
def test_indicator_of_a_missing_case_is_refused(env, index):
    x = env.ordinal(0, 2)
    condition = env.switch_condition(x, 3)
    with pytest.raises(PyExp) as info:
        env.bool(condition, index)
    assert str(info.value) == TOO_LARGE
    # The refused indicator left nothing behind: the condition keeps working.
    flag = env.bool(condition, 2)
    drive(env, [(x, 2)])
    assert flag.get_value() == 1


@pytest.mark.parametrize("call, text", [
    (lambda env, x: env.switch_condition(Term(), 2), "Term is empty!\n"),
    (lambda env, x: env.switch_condition(x, [x, Term()]), "Term is empty!\n"),
    (lambda env, x: env.interval_condition(Term()), "Term is empty!\n"),
    (lambda env, x: env.switch_condition(Env().convert(1), 2), "Term belongs to another environment!\n"),
    (lambda env, x: env.switch_condition(x, [Env().convert(1)]), "Term belongs to another environment!\n"),
    (lambda env, x: env.interval_condition(Env().convert(1)), "Term belongs to another environment!\n"),
])
def test_refused_condition_terms(env, call, text):
    with pytest.raises(PyExp) as info:
        call(env, env.ordinal(0, 3))
    assert str(info.value) == text


def test_ended_environments(env):
    x = env.ordinal(0, 3)
    cases, window = env.switch_condition(x, 2), env.interval_condition(x)
    other = Env()
    foreign = other.switch_condition(other.ordinal(0, 1), 2)
    other.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.bool(foreign, 0)
    env.end()
    for call in (lambda: env.switch_condition(x, 2), lambda: env.switch_condition(x, [x]),
                 lambda: env.interval_condition(x)):
        with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
            call()
    # The indicators of an ended environment are empty terms.
    for flag in (env.bool(cases, 0), env.bool(window, 0, 1)):
        with pytest.raises(PyExp, match="^Term is empty!\n$"):
            flag.get_value()


@pytest.mark.parametrize("call", [
    lambda env, x, s, i: env.interval_condition(term=x),
    lambda env, x, s, i: env.switch_condition(x, 2.0),
    lambda env, x, s, i: env.switch_condition(x, 2**31),
    lambda env, x, s, i: env.switch_condition(x, None),
    lambda env, x, s, i: env.bool(s, 1.0),
    lambda env, x, s, i: env.bool(s, 0, 1),
    lambda env, x, s, i: env.bool(i, 0),
    lambda env, x, s, i: env.bool(x, 0),
    lambda env, x, s, i: SwitchCondition(),
    lambda env, x, s, i: IntervalCondition(),
])
def test_arguments_no_form_takes(env, call):
    x = env.ordinal(0, 3)
    with pytest.raises(TypeError):
        call(env, x, env.switch_condition(x, 2), env.interval_condition(x))


def test_integer_bounds_select_the_interval_form(env):
    x = env.ordinal(0, 3)
    assert env.bool(env.interval_condition(x), 0, 1).get_value() == 1


def test_condition_of_another_environment_ends_the_process():
    assert_ends_the_process("env.bool(other.switch_condition(other.ordinal(0, 2), 3), 1)",
                            "Bool operator on terms that do not share the same environment!\n")


def test_conditions_on_random_data_follow_every_future():
    env = Env(True)
    env.set_stochastic_parameters(200, 0)
    r = env.discrete_uniform(0, 3)
    x = env.ordinal(0, 3)
    cases = env.switch_condition(r, [env.convert(1), x])
    window = env.interval_condition(r * 0.5)
    flags = [env.bool(cases, 0), env.bool(cases, 1), env.bool(window, 0.5, 1)]
    chosen = env.if_(r >= 2, r * 10, x)
    for target in (2, 0):
        drive(env, [(x, target)])
        samples = r.get_values()
        assert sorted(set(samples)) == [0, 1, 2, 3]
        assert not flags[0].is_deterministic()
        assert flags[0].get_values() == [float(v == 1) for v in samples]
        assert flags[1].get_values() == [float(v == target) for v in samples]
        assert flags[2].get_values() == [float(1 <= v <= 2) for v in samples]
        assert chosen.get_values() == [10.0 * v if v >= 2 else target for v in samples]
    env.end()
