import pytest

import zentrivox
from zentrivox import PyExp, Term

TRUTH_TEXT = (
    "You cannot use Vekton::Term in combination with 'and', 'or', and 'not'\n"
    "\t Please use the corresponding environment functions\n"
    "NOTE: This message may be the result of Python trying to convert a Term into a "
    "Boolean value implicitly, for example when using Env::convert on a list that contains Terms.\n")


def _truth_uses(t, u):
    return [
        lambda: bool(t),
        lambda: not t,
        lambda: t and u,
        lambda: t or u,
        lambda: 1 if t else 0,
        lambda: 1 < t < 3,
        lambda: t in [u],
        lambda: [u].index(t),
    ]


def test_every_truth_test_of_a_term_raises_pyexp(env):
    t, u = env.convert(2), env.convert(5)
    for use in _truth_uses(t, u):
        with pytest.raises(PyExp) as info:
            use()
        assert str(info.value) == TRUTH_TEXT


def test_term_is_unhashable_and_takes_no_attributes(env):
    t = env.convert(1)
    assert Term.__hash__ is None
    with pytest.raises(TypeError):
        hash(t)
    with pytest.raises(AttributeError):
        t.label = 1


def test_constructor_from_env_and_number_is_never_selected(env):
    with pytest.raises(TypeError) as info:
        Term(env, 5)
    assert "__init__(): incompatible constructor arguments" in str(info.value)
    assert "DataStructures::Value" in str(info.value)


@pytest.mark.parametrize("make", [Term, lambda: -Term(), lambda: Term().not_()])
def test_empty_terms_stay_empty(make):
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        make().get_value()


@pytest.mark.parametrize("data, negated, inverted", [
    (3, -3.0, 0.0),
    (2.5, -2.5, 0.0),
    (0, 0.0, 1.0),
])
def test_negation_and_not_build_new_terms(env, data, negated, inverted):
    t = env.convert(data)
    assert (-t).get_value() == negated
    assert t.not_().get_value() == inverted
    assert t.get_value() == float(data)


def test_value_queries_of_deterministic_terms(env):
    t = env.convert(3)
    assert t.get_value() == 3.0 and isinstance(t.get_value(), float)
    assert t.status_ok() is True
    assert t.is_deterministic() is True
    with pytest.raises(PyExp, match="^Cannot return distribution for a deterministic term!\n$"):
        t.get_values()


def test_undefined_value_is_reported_not_returned(env):
    q = env.convert(1) / 0
    assert q.status_ok() is False
    with pytest.raises(PyExp) as info:
        q.get_value()
    assert str(info.value) == ("Cannot return the value of this term at the current setting of decision "
                               "variables!\nTerm value is undefined\n")


def test_methods_take_no_arguments(env):
    with pytest.raises(TypeError):
        env.convert(1).get_value(1)


ENDED_USES = [
    lambda t: t.get_value(),
    lambda t: t.status_ok(),
    lambda t: t.is_deterministic(),
    lambda t: t.get_values(),
    lambda t: -t,
    lambda t: t.not_(),
    lambda t: t + 1,
    lambda t: 1 - t,
    lambda t: t * t,
    lambda t: t <= 2,
    lambda t: t == 2,
]


@pytest.mark.parametrize("use", ENDED_USES)
def test_terms_of_an_ended_environment_raise(use):
    env = zentrivox.Env()
    t = env.convert(4)
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        use(t)
